#pragma once

#include "imports/OfferMapping.h"
#include "imports/TipCarsTables.h"
#include "imports/TipCarsTransferFile.h"

#include <QDate>
#include <QString>

namespace vigilo::imports {

// The mapping rules of the TipCars transfer file and of the external file:
// one offer and its number become the values of the order's four rows
// (FOTKY is the photo pass's). An archived TipCars offer becomes a sold
// vehicle. The equipment codes are looked up in the TipCars code lists
// when given; the external file's equipment is taken as it stands.
// Throws ConversionError (Czech) for a date or price that cannot be
// converted; position is the offer's place in the file, for the message.
OrderRows mapTransferOffer(const OfferRecord& offer, TransferScheme scheme, const QString& number,
                           const ImportSettings& settings, const QDate& today, int position,
                           const TipCarsCodes* equipmentLists);

// The single rules, for tests.
QString kindFromLetter(const QString& letter, const QString& key); // DRUH_VOZIDLA
QString normaliseFuel(const QString& fuelName);                     // PALIVO
OfferAttributes transferAttributes(const OfferRecord& offer, TransferScheme scheme, const QString& doors,
                                   const QString& leasingPrice);

} // namespace vigilo::imports
