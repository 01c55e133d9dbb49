#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The demo lot: its people, companies and vehicles, and the values of each
// order that follow from the day the lot is made for.
namespace vigilo::tools::demo {

inline const QString kAlias = QStringLiteral("DEMO");
inline const QString kSold = QStringLiteral("prodáno");
inline const QString kInvoiced = QStringLiteral("FAKTURA");
inline const QString kWithoutFee = QStringLiteral("BEZ_POPLATKU");
inline const QString kClerk = QStringLiteral("Marie Horáková");
inline const QString kTechnician = QStringLiteral("Pavel Kříž");
inline constexpr int kSharedCounter = 55;

struct Person {
    const char* title;
    const char* firstName;
    const char* surname;
    const char* street;
    const char* postcode;
    const char* town;
    const char* phone;
    const char* email;
    int bornYear, bornMonth, bornDay;
    bool female;
    int suffix; // the digits after the slash of the birth number, without its check digit
};

extern const Person kPeople[];

struct Company {
    const char* name;
    const char* icoBase; // seven digits; the check digit is computed
    const char* street;
    const char* postcode;
    const char* town;
    const char* phone;
    const char* email;
    const char* www;
};

extern const Company kCompanies[];

// A party of a contract: a person (index into kPeople) or a company.
struct Party {
    int person = -1;
    int company = -1;
};
constexpr Party person(int i) { return Party{i, -1}; }
constexpr Party company(int i) { return Party{-1, i}; }

struct Vehicle {
    const char* kind;   // DRUH_VOZIDLA
    const char* make;
    const char* model;
    int year, month;
    int km;
    const char* colour;
    bool metallic;
    const char* fuel;
    int ccm, kw;
    int doors; // 0 for a motorcycle
    int cylinders;
    int gears;
    bool automatic;
    const char* body;
    const char* plate;
    const char* wmi; // maker's part of the VIN
    const char* equipment;
};

enum class Deal { OnOffer, Sold, Returned };
enum class Settled { No, Unset, Yes }; // JIZ_SLEVENO false, empty, true

struct DemoOrder {
    int counter;
    bool buyout = false;
    int yearsBack = 0; // 1: numbered and taken in last year
    int intakeDaysAgo = 0;
    Vehicle vehicle;
    int price = 0; // asking price when taken in
    int boughtFor = 0; // buyouts: what the lot paid
    // Planned discount: days from today and the price after it; none when unset.
    std::optional<int> discountIn = std::nullopt;
    int discountPrice = 0;
    Settled settled = Settled::No;
    bool emptyDiscountDate = false; // no discount written as 30.12.1899 rather than left empty
    std::optional<int> stkMonths = std::nullopt;    // STK valid until this month (from today's)
    std::optional<int> insuranceIn = std::nullopt; // insurance ends this many days from today
    bool noVehicleItems = false; // REZ_PREHL5 left empty altogether
    Deal deal = Deal::OnOffer;
    int soldDaysAgo = 0;
    Party seller = person(0);
    Party buyer = person(0);
    int photos = 0;
    const char* note = nullptr;
    int scans = 0;
    bool checklist = false; // technical state as a checklist (TScheck.DB)
    bool reserved = false;
    const char* remark = "";
};

// The lot. This year's mediation numbers run to 60 and buyout numbers to 61;
// only 55 exists in both series.
const std::vector<DemoOrder>& demoOrders();

// One demo order with the values that depend on today.
struct Prepared {
    const DemoOrder* plan;
    QString number;
    QString fileForm;
    QDate intake;
    QString year; // intake year, names the photo, note and scan directories
    QDate closed; // sold or returned
    int currentPrice;
    QStringList photos;
};

// The orders of the lot around the day, by intake date.
std::vector<Prepared> prepare(const QDate& today);

QString text(const char* utf8);
QString number(qint64 n);
QString birthNumber(const Person& p);
QString identityCardNumber(int index);
QString ico(const char* base);
QString partyName(const Party& party);
// "Jan Novák, Kounicova 12, 602 00 Brno": the seller and buyer columns of the overview.
QString partyLine(const Party& party);
QString vin(const DemoOrder& o);
QString contractType(const DemoOrder& o);
int commissionOf(int price);
QString stkText(const QDate& today, int months);
// The further vehicle data of the overview, "#"-separated; the fifteenth
// item is the end of the compulsory insurance.
QString vehicleItems(const DemoOrder& o, const QDate& today);
QString makeAndModel(const DemoOrder& o);
QString colourText(const DemoOrder& o);
// Invoice numbers: year of the sale, then a running number of the lot.
QString invoiceNumber(const Prepared& order);
// The discount history entry that applying a cut writes: price, date, "/".
QString discountHistory(int price, const QDate& day);

} // namespace vigilo::tools::demo
