/*
 * Prints the protocol of a cancelled sale or of an order deleted from the records. print first
 * builds the order number to look up. fillRow then recreates the scratch table and writes one row
 * into it: the order's overview row, its further costs from the wages table and the company block.
 * Finally the print program is started with the parameter for the mode. Through Opened, a table is
 * open only for the step that needs it and is closed on any exit.
 */
#include "print/ProtocolPrint.h"

#include "orders/OrderRecords.h"
#include "platform/Paths.h"
#include "print/PrintJob.h"

namespace vigilo::print {

using store::alpha;
using store::date;
using store::memo;

namespace {

// The longest order number looked up; the buyout prefix counts towards it.
constexpr int kMaxNumber = 20;

// Opened for one step and closed after it.
class Opened {
public:
    explicit Opened(store::Table& table) : m_table(table) { m_table.open(); }
    ~Opened() { m_table.close(); }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

private:
    store::Table& m_table;
};

} // namespace

ProtocolPrint::ProtocolPrint(orders::TData& data, const environment::InstallationIdentity& identity,
                             const environment::StartupSettings& settings, const platform::Clock& clock,
                             QString programDirectory, ui::Dialogs& dialogs)
    : m_data(data), m_identity(identity), m_settings(settings), m_clock(clock),
      m_programDirectory(std::move(programDirectory)), m_dialogs(dialogs)
{
}

// The company fields come first, then the protocol's own; scratchTableLayout also folds this list
// into the server's shared table.
std::vector<store::FieldDef> ProtocolPrint::layout()
{
    std::vector<store::FieldDef> fields = companyFields();
    const std::vector<store::FieldDef> order{
        alpha("CIS_ZAK", 10),          date("DAT_PRIJETI"),          alpha("ZNACKA_TYP", 30),
        alpha("ROKVYR", 10),           alpha("V_PROVOZU_OD", 18),    alpha("TACH_KM", 12),
        alpha("PUVODNI_CENA", 15),     alpha("SLEVA_CENA", 15),      date("DAT_SLEVY"),
        alpha("BARVA", 20),            alpha("SPZ", 12),             alpha("PALIVO", 20),
        alpha("VIN", 17),              alpha("PRODAVAJICI", 60),     alpha("DNESNI_DATUM", 15),
        alpha("CISLO_FAKTURY", 10),    alpha("DATUM_PRODEJE", 15),   alpha("FAKTUROVANA_CENA", 15),
        alpha("KUPUJICI", 60),         memo("DUVOD_STORNO_VYMAZ"),   alpha("DOPROVODNE_NAKLADY", 15)};
    fields.insert(fields.end(), order.begin(), order.end());
    return fields;
}

// Each text has seven fields separated by '#', with the scratch table's name first; any other mode
// gives an empty text and nothing is started.
QString ProtocolPrint::parameterFor(environment::Mode mode)
{
    switch (mode) {
    case environment::Mode::Storno:
        return kScratchTableName + QStringLiteral("#Stor*.pts#M#StornoProd#1##");
    case environment::Mode::Smazat:
        return kScratchTableName + QStringLiteral("#Smaz*.pts#M#VymazZak#1##");
    default:
        return {};
    }
}

QString ProtocolPrint::furtherCosts(const QString& number)
{
    // A lot that keeps no wages has no Mzdy.DB; the protocol then has no costs.
    if (number.isEmpty() || !m_data.TableMzdy.exists())
        return {};
    // Open only for this lookup, and closed again before the scratch table is made.
    const Opened use(m_data.TableMzdy);
    if (!orders::OrderRecords::find(m_data.TableMzdy, number))
        return {};
    return m_data.TableMzdy.text(QStringLiteral("DALSI_NAKLADY"));
}

void ProtocolPrint::fillRow(const QString& number, const ProtocolRequest& request)
{
    const QString costs = furtherCosts(number);
    store::Table scratch(m_data.session());
    // The table is made before the order is looked up, so a missing order leaves it empty rather
    // than holding an earlier printout's rows.
    createScratchTable(scratch, layout());
    store::Table& overview = m_data.TablePrehledy;
    const Opened use(overview);
    // An empty number would find rows without a number.
    if (number.isEmpty() || !orders::OrderRecords::find(overview, number))
        return; // the print program gets an empty table
    const QString currency = m_settings.menaAktualni;
    // 125000 becomes "125 000", then a space and the current currency.
    auto amount = [&currency](qint64 value) { return groupedAmount(value) + QLatin1Char(' ') + currency; };
    auto copy = [&](const char* to, const char* from) {
        scratch.setText(QString::fromLatin1(to), overview.text(QString::fromLatin1(from)));
    };

    scratch.append();
    fillCompanyFields(scratch, m_identity, m_settings.firma);
    // The number as typed, without the buyout prefix that was used for the lookup.
    scratch.setText(QStringLiteral("CIS_ZAK"), request.typedNumber);
    scratch.setDate(QStringLiteral("DAT_PRIJETI"), overview.date(QStringLiteral("DAT_PRIJETI")));
    copy("ZNACKA_TYP", "ZNACKA_TYP");
    copy("ROKVYR", "ROKVYR");
    copy("V_PROVOZU_OD", "PROVOZ_OD");
    const QString km = overview.text(QStringLiteral("TACH_KM"));
    scratch.setText(QStringLiteral("TACH_KM"), km.isEmpty() ? QString() : km + QStringLiteral(" km"));
    const qint64 price = overview.integer(QStringLiteral("PRODEJ_CENA"));
    // A zero price prints blank, while the discount price below prints even when it is zero.
    scratch.setText(QStringLiteral("PUVODNI_CENA"), price == 0 ? QString() : amount(price));
    scratch.setText(QStringLiteral("SLEVA_CENA"), amount(overview.integer(QStringLiteral("SLEVA_CENA"))));
    scratch.setDate(QStringLiteral("DAT_SLEVY"), overview.date(QStringLiteral("DAT_SLEVY")));
    copy("BARVA", "BARVA");
    copy("SPZ", "SPZ");
    copy("PALIVO", "PALIVO");
    copy("VIN", "VIN");
    copy("PRODAVAJICI", "PRODAVAJICI");
    scratch.setText(QStringLiteral("DNESNI_DATUM"), platform::Dates::formatDate(m_clock.today()));
    copy("CISLO_FAKTURY", "CIS_FAKTURY");
    scratch.setText(QStringLiteral("DATUM_PRODEJE"),
                    platform::Dates::formatDate(overview.date(QStringLiteral("DAT_PRODEJE"))));
    copy("FAKTUROVANA_CENA", "FAKTUROVANA_CENA");
    copy("KUPUJICI", "KUPUJICI");
    scratch.setText(QStringLiteral("DUVOD_STORNO_VYMAZ"), request.reason);
    scratch.setText(QStringLiteral("DOPROVODNE_NAKLADY"), costs);
    scratch.post();
}

bool ProtocolPrint::print(const ProtocolRequest& request)
{
    // A buyout puts "V" before the typed number, so "1234" is looked up as "V1234", then cut to
    // kMaxNumber characters.
    const QString number = ((request.buyoutChosen ? QStringLiteral("V") : QString()) + request.typedNumber).left(kMaxNumber);
    fillRow(number, request);
    // The row is written before the mode is checked, so a mode without a parameter still leaves a
    // filled table behind.
    const QString parameter = parameterFor(environment::modeOf(request.mode));
    if (parameter.isEmpty())
        return false;
    return startPrintProgram(m_programDirectory, parameter, m_dialogs, m_settings.language());
}

} // namespace vigilo::print
