#pragma once

#include "imports/OrderRows.h"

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

// The intake row (Prijeti) of a mediation order from an offer.
RowValues offerIntakeRow(const OfferOrderValues& values);
// The overview row (Prehledy) up to the power; today is the intake day when
// the offer has no date.
RowValues offerOverviewRow(const OfferOrderValues& values, const QDate& today);
// The two technical-state rows: the doors are left out for a truck.
RowValues offerTsVybRow(const OfferOrderValues& values);
RowValues offerTsCheckRow(const OfferOrderValues& values);

} // namespace vigilo::imports
