#include "orders/maintenance/OrderLookup.h"

#include "orders/OrderRecords.h"
#include "orders/maintenance/MaintenanceTexts.h"
#include "orders/maintenance/TableUse.h"

#include <algorithm>
#include <vector>

namespace vigilo::maintenance {

namespace {

constexpr int kOrderNumberWidth = 10;

QString buyoutFormOf(const QString& typed)
{
    const QString form = QStringLiteral("V") + typed;
    return form.size() <= kOrderNumberWidth ? form : QString();
}

QString kept(const QString& text)
{
    return text.left(OrderLookup::kTextWidth);
}

} // namespace

IntakeFacts IntakeFacts::of(const store::Table& prijeti)
{
    return {prijeti.text(QStringLiteral("TYP_SMLOUVY")), prijeti.text(QStringLiteral("TYP_FAKTURY")),
            orders::OrderRecords::intakeYear(prijeti.date(QStringLiteral("DATUM_PRIJETI")))};
}

QStringList OrderLookup::formsOf(const QString& typedNumber)
{
    QStringList forms;
    if (typedNumber.isEmpty())
        return forms;
    forms << typedNumber;
    const QString buyout = buyoutFormOf(typedNumber);
    if (!buyout.isEmpty())
        forms << buyout;
    return forms;
}

OrderLookup::OrderLookup(orders::TData& data, ui::Dialogs& dialogs, environment::Language language, QString currency)
    : m_data(data), m_dialogs(dialogs), m_language(language), m_currency(std::move(currency))
{
}

QString OrderLookup::displayedPrice(const QString& price, const QString& currency)
{
    return price + QStringLiteral(",- ") + currency;
}

ui::VehicleChoice OrderLookup::vehicleFromIntake(const store::Table& prijeti) const
{
    QString colour = prijeti.text(QStringLiteral("BARVA_VOZIDLA"));
    if (prijeti.boolean(QStringLiteral("METALIZA")))
        colour += QStringLiteral(" metal.");
    ui::VehicleChoice v;
    v.makeAndModel = kept(prijeti.text(QStringLiteral("ZNACKA_VOZIDLA"))) + QLatin1Char(' ')
        + kept(prijeti.text(QStringLiteral("TYP_VOZIDLA")));
    v.plate = kept(prijeti.text(QStringLiteral("REGISTR_ZNACKA")));
    v.year = kept(prijeti.text(QStringLiteral("ROK_VYROBY")));
    v.colour = kept(colour);
    v.price = displayedPrice(kept(prijeti.text(QStringLiteral("AKTUAL_CENA"))), m_currency);
    return v;
}

ui::VehicleChoice OrderLookup::vehicleFromOverview(const store::Table& prehledy) const
{
    ui::VehicleChoice v;
    // The overview holds make and model in one text; the model part is empty.
    v.makeAndModel = kept(prehledy.text(QStringLiteral("ZNACKA_TYP"))) + QLatin1Char(' ');
    v.plate = kept(prehledy.text(QStringLiteral("SPZ")));
    v.year = kept(prehledy.text(QStringLiteral("ROKVYR")));
    v.colour = kept(prehledy.text(QStringLiteral("BARVA")));
    v.price = displayedPrice(kept(QString::number(prehledy.integer(QStringLiteral("PRODEJ_CENA")))), m_currency);
    return v;
}

std::optional<ChosenOrder> OrderLookup::find(const QString& typedNumber)
{
    // An empty number would match rows without a number.
    if (typedNumber.isEmpty())
        return std::nullopt;
    // What each form (as typed, its buyout form) has in the two tables,
    // each table read once: the lookup and the operation after it need no more.
    struct Form {
        QString number;
        std::optional<ui::VehicleChoice> fromIntake;
        std::optional<ui::VehicleChoice> fromOverview;
        std::optional<IntakeFacts> intake;
        QString photoList; // without an overview row there is no list; never another row's
    };
    std::vector<Form> forms;
    for (const QString& number : formsOf(typedNumber))
        forms.push_back({number, {}, {}, {}, {}});
    {
        const TableUse prijeti(m_data.TablePrijeti);
        for (Form& form : forms) {
            if (!orders::OrderRecords::find(*prijeti, form.number))
                continue;
            form.fromIntake = vehicleFromIntake(*prijeti);
            form.intake = IntakeFacts::of(*prijeti);
        }
    }
    {
        const TableUse prehledy(m_data.TablePrehledy);
        for (Form& form : forms) {
            if (!orders::OrderRecords::find(*prehledy, form.number))
                continue;
            form.fromOverview = vehicleFromOverview(*prehledy);
            form.photoList = prehledy->text(QStringLiteral("FOTKY"));
        }
    }
    const auto count = [&](std::optional<ui::VehicleChoice> Form::*found) {
        return std::count_if(forms.begin(), forms.end(), [&](const Form& form) { return (form.*found).has_value(); });
    };
    // The vehicle is shown from the table that holds more of the forms.
    const auto shown = count(&Form::fromOverview) > count(&Form::fromIntake) ? &Form::fromOverview : &Form::fromIntake;
    const Form* mediation = (forms[0].*shown) ? &forms[0] : nullptr;
    const Form* buyout = forms.size() > 1 && (forms[1].*shown) ? &forms[1] : nullptr;
    if (!mediation && !buyout) {
        m_dialogs.warning(texts::kOrderNotFound.in(m_language), environment::kWarningCaption.in(m_language));
        return std::nullopt;
    }

    ChosenOrder chosen;
    chosen.typedNumber = typedNumber;
    chosen.mediationFound = mediation != nullptr;
    if (mediation && buyout)
        chosen.buyoutChosen = m_dialogs.chooseVehicle(*(mediation->*shown), *(buyout->*shown)) == 2;
    else
        chosen.buyoutChosen = buyout != nullptr;
    const Form& form = chosen.buyoutChosen ? *buyout : *mediation;
    chosen.number = form.number;
    chosen.vehicle = *(form.*shown);
    chosen.photoList = form.photoList;
    chosen.intake = form.intake;
    return chosen;
}

} // namespace vigilo::maintenance
