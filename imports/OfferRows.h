#pragma once

#include "imports/OfferMapping.h"
#include "imports/OrderRows.h"
#include "imports/PortalListFile.h"

#include <QDate>
#include <QString>

#include <optional>

namespace vigilo::imports {

// What every imported offer puts into the rows of its mediation order, the
// portal lists and the TipCars files alike. A value left empty (nullopt) is
// not set; each import adds its own fields to the rows afterwards.
struct OfferOrderValues {
    QString number;
    std::optional<QDate> offerDate;
    QString kind;
    QString brand;
    QString model;
    QString version;
    std::optional<QString> inService;    // PROVOZ_OD of the intake row
    std::optional<QString> yearMade;     // ROK_VYROBY
    std::optional<QString> month;        // MESIC_VYROBY
    QString engine;
    QString mileage;
    QString colour;
    bool metallic = false;
    QString fuel;
    std::optional<QString> inspection;   // STK_DO
    QString intakePrice;                 // PRODEJNI_CENA and AKTUAL_CENA
    QString variantaTs;
    QString attributes;                  // VYKUP_REZERVA1, composed
    QString note;                        // VYKUP_REZERVA2

    // The overview row's own forms of some of them.
    QString stockNumber;                 // REZ_PREHL3
    QString makeAndModel;                // ZNACKA_TYP, cut to its width
    std::optional<QString> overviewYear; // ROKVYR
    std::optional<QString> overviewInService;
    std::optional<qint64> amount;        // PRODEJ_CENA
    QString overviewColour;              // BARVA: colour and metallic word
    QString power;

    // The technical-state rows.
    QString doors;
    QString equipment;
};

// The values as far as every source reads an offer alike: the number and
// the offer's date, the price after the leasing and VAT rules with its whole
// amount, the doors of the kind, and the vehicle's lines that every offer
// file holds (their numbers checked by requireVehicleValues). Throws
// ConversionError in the language given; position is the offer's place,
// for the message. The source then sets what it reads its own way: the
// registration, year and month, colour, fuel, the intake price, the
// attributes, the note, the make and model and the equipment.
struct OfferReading {
    OfferOrderValues values;
    Price price; // the price's text and the leasing price of the attributes
};
OfferReading readOffer(const OfferRecord& offer, const QString& kind, const QString& number,
                       const ImportSettings& settings, environment::Language language, int position);

// The intake row (Prijeti) of a mediation order from an offer.
RowValues offerIntakeRow(const OfferOrderValues& values);
// The overview row (Prehledy) up to the power; today is the intake day when
// the offer has no date.
RowValues offerOverviewRow(const OfferOrderValues& values, const QDate& today);
// The two technical-state rows: the doors are left out for a truck.
RowValues offerTsVybRow(const OfferOrderValues& values);
RowValues offerTsCheckRow(const OfferOrderValues& values);

} // namespace vigilo::imports
