/*
 * Resolves a typed order number by looking in the intake and overview tables under the number as
 * typed and under its buyout form, "V" followed by the number. Each table is opened through
 * TableUse only for its step. The table holding more of the two forms supplies the display texts.
 * When both forms are found there, the dialogs let the user pick one. The picked number's FOTKY
 * list is then read from the overview table.
 */
#include "orders/maintenance/OrderLookup.h"

#include "orders/maintenance/MaintenanceTexts.h"
#include "orders/maintenance/TableUse.h"
#include "store/OrderRecords.h"

namespace vigilo::maintenance {

namespace {

constexpr int kOrderNumberWidth = 10;

QString buyoutFormOf(const QString& typed)
{
    const QString form = QStringLiteral("V") + typed;
    // A typed number of 9 characters gives a 10-character form. One of 10 characters gives none,
    // and the lookup then uses the typed form alone.
    return form.size() <= kOrderNumberWidth ? form : QString();
}

QString kept(const QString& text)
{
    // Each display text is cut to its first kTextWidth (40) characters.
    return text.left(OrderLookup::kTextWidth);
}

} // namespace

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

OrderLookup::OrderLookup(store::TData& data, ui::Dialogs& dialogs, environment::Language language, QString currency)
    : m_data(data), m_dialogs(dialogs), m_language(language), m_currency(std::move(currency))
{
}

QString OrderLookup::displayedPrice(const QString& price, const QString& currency)
{
    return price + QStringLiteral(",- ") + currency;
}

int OrderLookup::countForms(store::Table& table, const QString& typed, const QString& buyoutForm)
{
    const TableUse use(table);
    // The count is 0, 1 or 2, one for each form that has a row.
    int count = store::OrderRecords::find(table, typed) ? 1 : 0;
    if (!buyoutForm.isEmpty() && store::OrderRecords::find(table, buyoutForm))
        ++count;
    return count;
}

ui::VehicleChoice OrderLookup::vehicleFromIntake(const store::Table& prijeti) const
{
    QString colour = prijeti.text(QStringLiteral("BARVA_VOZIDLA"));
    // " metal." is added before the colour is cut to width, so a colour of 40 characters loses the
    // suffix.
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
    // The integer price becomes text before the currency is added, so 1500 shows as "1500,- "
    // followed by the currency.
    v.price = displayedPrice(kept(QString::number(prehledy.integer(QStringLiteral("PRODEJ_CENA")))), m_currency);
    return v;
}

QString OrderLookup::photoListOf(const QString& number)
{
    const TableUse prehledy(m_data.TablePrehledy);
    // Without a row there is no list; never another row's.
    return store::OrderRecords::find(*prehledy, number) ? prehledy->text(QStringLiteral("FOTKY")) : QString();
}

std::optional<ChosenOrder> OrderLookup::find(const QString& typedNumber)
{
    // An empty number would match rows without a number.
    if (typedNumber.isEmpty())
        return std::nullopt;
    const QString buyoutForm = buyoutFormOf(typedNumber);
    const int inIntake = countForms(m_data.TablePrijeti, typedNumber, buyoutForm);
    const int inOverview = countForms(m_data.TablePrehledy, typedNumber, buyoutForm);
    // Ties go to the intake table: with one form in each table, the intake supplies the texts.
    const bool fromOverview = inOverview > inIntake;

    std::optional<ui::VehicleChoice> mediation;
    std::optional<ui::VehicleChoice> buyout;
    {
        store::Table& table = fromOverview ? m_data.TablePrehledy : m_data.TablePrijeti;
        const TableUse use(table);
        auto vehicle = [&] { return fromOverview ? vehicleFromOverview(table) : vehicleFromIntake(table); };
        // vehicle() reads the row that the preceding find positioned the table on, so it is called
        // right after each successful find.
        if (store::OrderRecords::find(table, typedNumber))
            mediation = vehicle();
        if (!buyoutForm.isEmpty() && store::OrderRecords::find(table, buyoutForm))
            buyout = vehicle();
    }
    // The chosen table holds the larger count, so finding nothing here means neither table holds
    // either form.
    if (!mediation && !buyout) {
        m_dialogs.warning(texts::kOrderNotFound.in(m_language), environment::kWarningCaption.in(m_language));
        return std::nullopt;
    }

    ChosenOrder chosen;
    chosen.typedNumber = typedNumber;
    chosen.mediationFound = mediation.has_value();
    if (mediation && buyout)
        chosen.buyoutChosen = m_dialogs.chooseVehicle(*mediation, *buyout) == 2;
    else
        chosen.buyoutChosen = buyout.has_value();
    chosen.number = chosen.buyoutChosen ? buyoutForm : typedNumber;
    chosen.vehicle = chosen.buyoutChosen ? *buyout : *mediation;
    // The photo list always comes from the overview table, whichever table supplied the vehicle
    // texts.
    chosen.photoList = photoListOf(chosen.number);
    return chosen;
}

} // namespace vigilo::maintenance
