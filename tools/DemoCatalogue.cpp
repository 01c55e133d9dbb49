/*
 * Holds the fixed demo lot and the helpers that turn it into the values written to the tables:
 * names, birth, identity-card and company numbers, VINs, commissions, STK and insurance texts,
 * invoice numbers and discount-history entries. The lot itself is a static list of orders whose
 * dates are given as offsets from a day. prepare() resolves those offsets against the chosen day
 * into Prepared records, each keeping a pointer back into that static list. The same day therefore
 * always yields the same records. The list comes back sorted by intake date.
 */
#include "tools/DemoCatalogue.h"

#include "orders/OrderRecords.h"
#include "platform/Dates.h"

#include <algorithm>

namespace vigilo::tools::demo {

using platform::Dates::formatDate;
namespace OrderRecords = orders::OrderRecords;

// Eleven people; the orders refer to them through person() with indices 0 to 10, and the fields
// follow the order of Person, ending with the birth date, the female flag and the birth-number
// suffix.
const Person kPeople[] = {
    {"", "Jan", "Novák", "Kounicova 12", "602 00", "Brno", "603 412 118", "jan.novak@seznam.cz", 1975, 3, 12, false, 412},
    {"", "Petra", "Svobodová", "Lidická 45", "602 00", "Brno", "737 220 941", "petra.svobodova@email.cz", 1982, 11, 4, true, 127},
    {"Ing.", "Tomáš", "Dvořák", "Palackého 8", "664 34", "Kuřim", "604 887 302", "t.dvorak@centrum.cz", 1969, 6, 27, false, 215},
    {"", "Marie", "Černá", "Masarykova 101", "664 51", "Šlapanice", "776 105 664", "", 1958, 1, 19, true, 33},
    {"", "Josef", "Procházka", "Nádražní 3", "680 01", "Boskovice", "608 451 290", "jprochazka@volny.cz", 1964, 9, 2, false, 318},
    {"Mgr.", "Lucie", "Kučerová", "Hlavní 27", "664 42", "Modřice", "722 918 477", "lucie.kucerova@gmail.com", 1990, 4, 30, true, 521},
    {"", "Martin", "Veselý", "Okružní 14", "638 00", "Brno", "775 332 019", "martin.vesely@seznam.cz", 1987, 8, 15, false, 644},
    {"", "Jiří", "Horák", "Zahradní 6", "679 04", "Adamov", "602 774 153", "", 1952, 12, 8, false, 107},
    {"", "Eva", "Němcová", "Vranovská 55", "614 00", "Brno", "739 640 228", "eva.nemcova@post.cz", 1979, 2, 23, true, 289},
    {"", "Pavel", "Marek", "Slovákova 2", "602 00", "Brno", "605 219 876", "pavel.marek@email.cz", 1971, 5, 9, false, 370},
    {"Bc.", "Zdeněk", "Pokorný", "Štefánikova 30", "612 00", "Brno", "731 058 447", "zdenek.pokorny@centrum.cz", 1995, 10, 17, false, 852},
};

// Three companies, used through company() with indices 0 to 2; the second field is the seven-digit
// base that ico() completes with its check digit.
const Company kCompanies[] = {
    {"AUTO KOMFORT s.r.o.", "2691234", "Hradecká 44", "612 00", "Brno", "541 226 310", "info@autokomfort.cz", "www.autokomfort.cz"},
    {"STAVBY MORAVA a.s.", "2553342", "Heršpická 5", "639 00", "Brno", "543 118 200", "stavby@stavbymorava.cz", "www.stavbymorava.cz"},
    {"Zelená zahrada s.r.o.", "0487712", "Bystrcká 17", "635 00", "Brno", "546 210 873", "objednavky@zelenazahrada.cz", "www.zelenazahrada.cz"},
};

namespace {

// Equipment lists shared by several orders; the vehicle's last field points at one of them, and
// the bike list goes only to motorcycles.
const char* const kEquipmentBasic = "ABS, 2x airbag, posilovač řízení, centrální zamykání, el. okna vpředu, rádio";
const char* const kEquipmentComfort =
    "ABS, ESP, 6x airbag, klimatizace, tempomat, el. okna, el. zrcátka, vyhřívaná sedadla, CD/MP3, tažné zařízení";
const char* const kEquipmentLuxury =
    "ABS, ESP, 8x airbag, automatická klimatizace, navigace, kožené čalounění, xenony, parkovací senzory, alu kola";
const char* const kEquipmentBike = "kufry, padací rámy, vyhřívané rukojeti";

// Builds the display name as first name, space, surname, with an academic title placed in front
// only when the title string is not empty.
QString personName(const Person& p)
{
    QString name = text(p.firstName) + QLatin1Char(' ') + text(p.surname);
    // Tests the first character, so an empty title adds nothing and no stray leading space
    // appears.
    if (*p.title)
        name.prepend(text(p.title) + QLatin1Char(' '));
    return name;
}

// VIN model-year letters repeat every 30 years from 1980.
QChar vinYear(int year)
{
    // For example, 1980 gives 'A' and 2010 gives 'A' again.
    static const char codes[] = "ABCDEFGHJKLMNPRSTVWXY123456789";
    return QLatin1Char(codes[(year - 1980) % 30]);
}

// Moves a date into the given year: a later year gives 31 December of that year, an earlier one
// gives 1 January, and a date already in that year is returned unchanged.
QDate clampToYear(const QDate& date, int year)
{
    if (date.year() > year)
        return QDate(year, 12, 31);
    if (date.year() < year)
        return QDate(year, 1, 1);
    return date;
}

} // namespace

// Built once on the first call and kept for the program's life. Prepared::plan points into this
// vector, so those pointers stay valid as long as nothing replaces the vector.
const std::vector<DemoOrder>& demoOrders()
{
    // Fields left out keep the defaults of DemoOrder. Counters are unique within each series
    // (mediation or buyout), and only kSharedCounter appears in both. Orders with yearsBack 1 are
    // numbered in the previous year.
    static const std::vector<DemoOrder> orders = {
        {.counter = 198, .yearsBack = 1, .intakeDaysAgo = 430,
         .vehicle = {"osobní", "Škoda", "Roomster 1.4 16V", 2008, 2, 187000, "béžová", true, "benzin", 1390, 63, 5, 4, 5,
                     false, "MPV", "3B9 1875", "TMB", kEquipmentBasic},
         .price = 89000, .discountIn = -300, .discountPrice = 84000, .settled = Settled::Yes,
         .stkMonths = 10, .insuranceIn = 190, .deal = Deal::Sold, .soldDaysAgo = 280,
         .seller = person(4), .buyer = person(9), .photos = 2},
        {.counter = 87, .buyout = true, .yearsBack = 1, .intakeDaysAgo = 420,
         .vehicle = {"osobní", "Škoda", "Citigo 1.0 MPI", 2013, 7, 69800, "bílá", false, "benzin", 999, 44, 3, 3, 5,
                     false, "hatchback", "2BL 6004", "TMB", kEquipmentBasic},
         .price = 139000, .boughtFor = 110000, .emptyDiscountDate = true, .stkMonths = 16, .insuranceIn = 75,
         .deal = Deal::Sold, .soldDaysAgo = 300, .seller = person(8), .buyer = person(2), .photos = 1},
        {.counter = 212, .yearsBack = 1, .intakeDaysAgo = 400,
         .vehicle = {"osobní", "Volkswagen", "Passat Variant 2.0 TDI", 2009, 11, 298700, "šedá", true, "nafta", 1968,
                     103, 5, 4, 6, false, "kombi", "6B2 9921", "WVW", kEquipmentComfort},
         .price = 119000, .discountIn = -45, .discountPrice = 109000, .stkMonths = 2, .insuranceIn = 15,
         .seller = person(6), .photos = 2,
         .note = "Vozidlo je v nabídce dlouho, majitel souhlasí s další slevou.", .remark = "dohoda o ceně možná"},
        {.counter = 31, .intakeDaysAgo = 70,
         .vehicle = {"osobní", "Škoda", "Octavia Combi 1.9 TDI", 2007, 4, 214350, "stříbrná", true, "nafta", 1896, 77,
                     5, 4, 5, false, "kombi", "6B4 2817", "TMB", kEquipmentComfort},
         .price = 129000, .discountIn = 0, .discountPrice = 119000, .stkMonths = 5, .insuranceIn = 150,
         .seller = person(0), .photos = 3,
         .note = "Vozidlo po výměně rozvodů (2023), nové pneumatiky.\nMajitel spěchá s prodejem, cena dohodou.",
         .scans = 2, .remark = "servisní knížka, 2 klíče"},
        {.counter = 34, .intakeDaysAgo = 62,
         .vehicle = {"osobní", "Volkswagen", "Golf 1.4 TSI Highline", 2012, 9, 98400, "černá", true, "benzin", 1390, 90,
                     5, 4, 6, false, "hatchback", "2BK 7730", "WVW", kEquipmentComfort},
         .price = 219000, .discountIn = 0, .discountPrice = 209000, .settled = Settled::Unset, .stkMonths = 0,
         .insuranceIn = 12, .seller = person(1), .photos = 2},
        {.counter = 45, .buyout = true, .intakeDaysAgo = 47,
         .vehicle = {"osobní", "Ford", "Focus 1.6 Ti-VCT Kombi", 2010, 4, 156300, "modrá", true, "benzin", 1596, 74, 5, 4,
                     5, false, "kombi", "3B6 2974", "WF0", kEquipmentComfort},
         .price = 119000, .boughtFor = 95000, .discountIn = 0, .discountPrice = 112000, .stkMonths = 14,
         .insuranceIn = 220, .seller = person(1), .photos = 2},
        {.counter = 38, .intakeDaysAgo = 55,
         .vehicle = {"osobní", "Hyundai", "i30 1.6 CRDi", 2015, 3, 121800, "bílá", false, "nafta", 1582, 81, 5, 4, 6,
                     false, "hatchback", "4BJ 1093", "TMA", kEquipmentComfort},
         .price = 239000, .discountIn = -3, .discountPrice = 229000, .stkMonths = 1, .insuranceIn = 25,
         .seller = person(2), .photos = 2},
        {.counter = 40, .intakeDaysAgo = 50,
         .vehicle = {"osobní", "Škoda", "Fabia 1.2 HTP", 2006, 6, 167200, "červená", false, "benzin", 1198, 47, 5, 3, 5,
                     false, "hatchback", "1BT 5546", "TMB", kEquipmentBasic},
         .price = 59000, .discountIn = -10, .discountPrice = 52000, .stkMonths = -1, .seller = person(3), .photos = 1,
         .note = "Drobná promáčklina na zadních dveřích, viz foto.\nServisní knížka chybí."},
        {.counter = 44, .intakeDaysAgo = 44,
         .vehicle = {"osobní", "Renault", "Mégane Grandtour 1.5 dCi", 2011, 11, 187600, "šedá", true, "nafta", 1461, 81,
                     5, 4, 6, false, "kombi", "5B8 3321", "VF1", kEquipmentComfort},
         .price = 109000, .discountIn = 30, .discountPrice = 99000, .stkMonths = 2, .insuranceIn = 45,
         .seller = person(4), .photos = 2, .checklist = true},
        {.counter = 46, .intakeDaysAgo = 40,
         .vehicle = {"osobní", "Toyota", "Yaris 1.33 VVT-i", 2013, 5, 76300, "bílá", false, "benzin", 1329, 73, 5, 4, 6,
                     false, "hatchback", "3BE 9012", "VNK", kEquipmentBasic},
         .price = 179000, .discountIn = -20, .discountPrice = 169000, .settled = Settled::Yes, .stkMonths = 8,
         .insuranceIn = 90, .seller = person(5), .photos = 2},
        {.counter = 47, .intakeDaysAgo = 33,
         .vehicle = {"osobní", "Škoda", "Superb 2.0 TDI Elegance", 2014, 2, 232100, "černá", true, "nafta", 1968, 125, 5,
                     4, 6, true, "liftback", "7B2 4455", "TMB", kEquipmentLuxury},
         .price = 289000, .emptyDiscountDate = true, .stkMonths = 0, .insuranceIn = -5, .seller = company(0),
         .photos = 3, .remark = "firemní vozidlo, odpočet DPH"},
        {.counter = 48, .buyout = true, .intakeDaysAgo = 31,
         .vehicle = {"osobní", "Dacia", "Duster 1.5 dCi 4x4", 2016, 6, 88200, "oranžová", true, "nafta", 1461, 80, 5, 4,
                     6, false, "SUV", "7B4 6690", "UU1", kEquipmentComfort},
         .price = 279000, .boughtFor = 235000, .discountIn = 7, .discountPrice = 265000, .stkMonths = 20,
         .insuranceIn = 300, .seller = person(2), .photos = 3},
        {.counter = 49, .intakeDaysAgo = 28,
         .vehicle = {"osobní", "Peugeot", "308 SW 1.6 HDi", 2012, 7, 165400, "hnědá", true, "nafta", 1560, 82, 5, 4, 6,
                     false, "kombi", "8B1 6620", "VF3", kEquipmentComfort},
         .price = 139000, .insuranceIn = 200, .seller = person(6), .photos = 1, .checklist = true},
        {.counter = 50, .intakeDaysAgo = 26,
         .vehicle = {"osobní", "Kia", "Ceed 1.4 CVVT", 2014, 10, 102900, "stříbrná", true, "benzin", 1396, 73, 5, 4, 6,
                     false, "hatchback", "3BH 2278", "U5Y", kEquipmentComfort},
         .price = 199000, .discountIn = -2, .discountPrice = 189000, .stkMonths = 11, .insuranceIn = 130,
         .deal = Deal::Sold, .soldDaysAgo = 5, .seller = person(7), .buyer = person(8), .photos = 2},
        {.counter = 52, .intakeDaysAgo = 24,
         .vehicle = {"osobní", "Opel", "Astra 1.7 CDTI", 2010, 1, 198700, "modrá", false, "nafta", 1686, 81, 5, 4, 6,
                     false, "hatchback", "9B3 1184", "W0L", kEquipmentBasic},
         .price = 99000, .emptyDiscountDate = true, .stkMonths = 3, .insuranceIn = 70, .deal = Deal::Sold,
         .soldDaysAgo = 12, .seller = person(9), .buyer = person(10), .photos = 2},
        {.counter = 51, .buyout = true, .intakeDaysAgo = 23,
         .vehicle = {"osobní", "Audi", "A4 Avant 2.0 TDI", 2011, 12, 245100, "černá", true, "nafta", 1968, 105, 5, 4, 6,
                     false, "kombi", "5B1 7712", "WAU", kEquipmentLuxury},
         .price = 229000, .boughtFor = 185000, .stkMonths = 7, .insuranceIn = 160, .deal = Deal::Sold,
         .soldDaysAgo = 3, .seller = company(0), .buyer = person(0), .photos = 3, .scans = 2},
        {.counter = 53, .intakeDaysAgo = 21,
         .vehicle = {"osobní", "Citroën", "C3 1.4i", 2005, 8, 143500, "žlutá", false, "benzin", 1360, 54, 5, 4, 5, false,
                     "hatchback", "BMK 21-45", "VF7", kEquipmentBasic},
         .price = 49000, .emptyDiscountDate = true, .stkMonths = 6, .insuranceIn = 100, .deal = Deal::Returned,
         .soldDaysAgo = 6, .seller = person(10), .photos = 1},
        {.counter = kSharedCounter, .intakeDaysAgo = 10,
         .vehicle = {"osobní", "Škoda", "Octavia 1.6 MPI Tour", 2004, 5, 201300, "zelená", true, "benzin", 1595, 75, 5, 4,
                     5, false, "liftback", "BSC 77-12", "TMB", kEquipmentBasic},
         .price = 69000, .discountIn = 14, .discountPrice = 62000, .stkMonths = 6, .insuranceIn = 20,
         .seller = person(6), .photos = 2, .note = "Tažné zařízení, zimní pneumatiky na discích v ceně.",
         .remark = "zimní pneu v ceně"},
        {.counter = 56, .intakeDaysAgo = 9,
         .vehicle = {"osobní", "BMW", "320d Touring", 2009, 3, 265400, "modrá", true, "nafta", 1995, 130, 5, 4, 6, true,
                     "kombi", "6B9 8831", "WBA", kEquipmentLuxury},
         .price = 169000, .discountIn = -1, .discountPrice = 159000, .stkMonths = 4, .insuranceIn = 3,
         .seller = company(1), .photos = 3, .checklist = true},
        {.counter = kSharedCounter, .buyout = true, .intakeDaysAgo = 8,
         .vehicle = {"osobní", "Škoda", "Felicia Combi 1.3 MPI", 1999, 10, 178400, "bílá", false, "benzin", 1289, 50, 5,
                     4, 5, false, "kombi", "BMA 43-11", "TMB", kEquipmentBasic},
         .price = 29000, .boughtFor = 18000, .emptyDiscountDate = true, .stkMonths = 0, .noVehicleItems = true,
         .seller = person(5), .photos = 1, .remark = "na náhradní díly nebo do začátku"},
        {.counter = 57, .intakeDaysAgo = 6,
         .vehicle = {"osobní", "Mercedes-Benz", "C 200 CDI", 2008, 6, 278200, "stříbrná", true, "nafta", 2148, 100, 4, 4,
                     5, true, "sedan", "4B7 3390", "WDD", kEquipmentLuxury},
         .price = 159000, .emptyDiscountDate = true, .stkMonths = -3, .insuranceIn = 28, .seller = company(2),
         .photos = 2},
        {.counter = 54, .buyout = true, .intakeDaysAgo = 12,
         .vehicle = {"motocykl", "Jawa", "350/640 Style", 2003, 5, 23400, "černá", false, "benzin", 344, 17, 0, 2, 4,
                     false, "motocykl", "1B2 0345", "TKX", kEquipmentBike},
         .price = 39000, .boughtFor = 28000, .stkMonths = 24, .insuranceIn = 60, .seller = person(7), .photos = 2},
        {.counter = 58, .intakeDaysAgo = 4,
         .vehicle = {"osobní", "Škoda", "Kodiaq 2.0 TDI 4x4 Style", 2018, 4, 142300, "šedá", true, "nafta", 1968, 140, 5,
                     4, 7, true, "SUV", "1BX 5521", "TMB", kEquipmentLuxury},
         .price = 519000, .discountIn = 45, .discountPrice = 499000, .stkMonths = 15, .insuranceIn = 250,
         .seller = person(8), .photos = 3, .reserved = true},
        {.counter = 59, .intakeDaysAgo = 2,
         .vehicle = {"osobní", "Fiat", "Punto 1.2 8V", 2009, 9, 132600, "červená", false, "benzin", 1242, 48, 3, 4, 5,
                     false, "hatchback", "2BD 4417", "ZFA", kEquipmentBasic},
         .price = 59000, .seller = person(9)},
        {.counter = 61, .buyout = true, .intakeDaysAgo = 1,
         .vehicle = {"motocykl", "Honda", "CBF 600 S", 2008, 3, 41200, "stříbrná", false, "benzin", 599, 57, 0, 4, 6,
                     false, "motocykl", "2B7 1182", "JH2", kEquipmentBike},
         .price = 79000, .boughtFor = 62000, .stkMonths = 1, .insuranceIn = 10, .seller = person(10), .photos = 1},
        {.counter = 60, .intakeDaysAgo = 0,
         .vehicle = {"osobní", "Škoda", "Yeti 1.2 TSI", 2011, 8, 154800, "bílá", false, "benzin", 1197, 77, 5, 4, 6,
                     false, "SUV", "8B5 1290", "TMB", kEquipmentComfort},
         .price = 169000, .discountIn = 21, .discountPrice = 159000, .stkMonths = 9, .insuranceIn = 180,
         .seller = person(4), .photos = 2, .scans = 1},
    };
    // Returned by reference; callers must not copy the elements if they want Prepared::plan to
    // stay meaningful.
    return orders;
}

// Every literal in the catalogue is UTF-8, so all strings pass through here before reaching Qt.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }
QString number(qint64 n) { return QString::number(n); }

// The ninth digit's check of a birth number; those born before 1954 have none.
QString birthNumber(const Person& p)
{
    // Women's birth numbers add 50 to the month, so November becomes 61.
    const int month = p.bornMonth + (p.female ? 50 : 0);
    // The date part is YYMMDD, each field zero-padded to two digits.
    const QString date = QStringLiteral("%1%2%3")
                             .arg(p.bornYear % 100, 2, 10, QLatin1Char('0'))
                             .arg(month, 2, 10, QLatin1Char('0'))
                             .arg(p.bornDay, 2, 10, QLatin1Char('0'));
    // The suffix is padded to three digits, so 7 becomes "007".
    const QString suffix = QStringLiteral("%1").arg(p.suffix, 3, 10, QLatin1Char('0'));
    // Birth numbers from before 1954 keep only three digits after the slash and get no check
    // digit.
    if (p.bornYear < 1954)
        return date + QLatin1Char('/') + suffix;
    // The check digit is the nine-digit number mod 11, then mod 10, so a remainder of 10 becomes
    // 0. For 12 March 1975, male, suffix 412: 750312412 mod 11 = 3, giving "750312/4123".
    const qint64 nine = (date + suffix).toLongLong();
    return date + QLatin1Char('/') + suffix + number(nine % 11 % 10);
}

// Derives a nine-digit number from the index. Index 0 gives 200004711, and every result lies
// between 200000000 and 299999998.
QString identityCardNumber(int index)
{
    return number(200000000 + (index * 7919 * 131 + 4711) % 99999999);
}

// Completes a company number from the first seven digit characters of base, which must hold at
// least seven.
QString ico(const char* base)
{
    const QString digits = QString::fromLatin1(base);
    int sum = 0;
    // The digits are weighted 8 down to 2.
    for (int i = 0; i < 7; ++i)
        sum += digits[i].digitValue() * (8 - i);
    const int a = sum % 11;
    // Remainder 0 gives check digit 1, remainder 1 gives 0, and any other remainder a gives 11 −
    // a. For "1234567" the sum is 112, 112 mod 11 = 2, the check digit is 9, and the result is
    // "12345679".
    const int check = a == 0 ? 1 : a == 1 ? 0 : 11 - a;
    return digits + number(check);
}

// A company index of 0 or more takes precedence; otherwise the person index is used.
QString partyName(const Party& party)
{
    return party.company >= 0 ? text(kCompanies[party.company].name) : personName(kPeople[party.person]);
}

QString partyLine(const Party& party)
{
    // Companies and people give the same four-part line, name, street, postcode and town, taken
    // from their own tables.
    if (party.company >= 0) {
        const Company& c = kCompanies[party.company];
        return QStringLiteral("%1, %2, %3 %4").arg(text(c.name), text(c.street), text(c.postcode), text(c.town));
    }
    const Person& p = kPeople[party.person];
    return QStringLiteral("%1, %2, %3 %4").arg(personName(p), text(p.street), text(p.postcode), text(p.town));
}

QString vin(const DemoOrder& o)
{
    // The serial always has six digits (100000 to 999999) and varies with the counter and the
    // mileage.
    const int serial = 100000 + (o.counter * 7919 + o.vehicle.km) % 900000;
    // Built from WMI (3), "ZZZ" (3), the last three digits of the displacement (1968 gives "968"),
    // '0', the model-year letter, 'X' and the six-digit serial. That makes 18 characters.
    QString v = text(o.vehicle.wmi) + QStringLiteral("ZZZ") + QStringLiteral("%1").arg(o.vehicle.ccm % 1000, 3, 10, QLatin1Char('0'))
                + QLatin1Char('0') + vinYear(o.vehicle.year) + QLatin1Char('X') + number(serial);
    // Cutting to 17 drops the serial's last digit.
    return v.left(17);
}

QString contractType(const DemoOrder& o)
{
    return o.buyout ? orders::ContractType::Buyout : orders::ContractType::Mediation;
}

// Five percent of the price, rounded down to whole hundreds, with a floor of 5000. For example,
// 139000 gives 6950 and then 6900, while 89000 gives 4450, then 4400, then 5000.
int commissionOf(int price)
{
    return std::max(5000, price / 20 / 100 * 100);
}

QString stkText(const QDate& today, int months)
{
    // Counts whole months from the first of today's month, so the day of the month never moves the
    // result. Months −3 from March gives December of the previous year.
    const QDate month = QDate(today.year(), today.month(), 1).addMonths(months);
    // Written as two-digit month, slash, four-digit year.
    return QStringLiteral("%1/%2").arg(month.month(), 2, 10, QLatin1Char('0')).arg(month.year());
}

QString vehicleItems(const DemoOrder& o, const QDate& today)
{
    // The whole field stays empty for such orders, not even the separators are written.
    if (o.noVehicleItems)
        return {};
    // Fifteen slots, so the joined text always holds 14 '#' separators even where items 6 to 13
    // stay empty.
    QStringList items(15);
    items[0] = text(o.vehicle.body);
    // Motorcycles have 0 doors and get an empty item 1 and "2" in item 2; every other vehicle gets
    // "5" there.
    items[1] = o.vehicle.doors ? number(o.vehicle.doors) : QString();
    items[2] = o.vehicle.doors ? QStringLiteral("5") : QStringLiteral("2");
    // The conditional binds before the concatenation, so automatics give a bare "A" and manuals
    // give "M" plus the gear count, for example "M5".
    items[3] = o.vehicle.automatic ? QStringLiteral("A") : QStringLiteral("M") + number(o.vehicle.gears);
    items[4] = number(o.vehicle.cylinders);
    // Vehicles from 2011 on are written as EURO 5, older ones as EURO 4.
    items[5] = o.vehicle.year >= 2011 ? QStringLiteral("EURO 5") : QStringLiteral("EURO 4");
    // Tests whether the optional holds a value, so an offset of 0 still writes today's date, and
    // only an unset offset leaves item 14 empty.
    if (o.insuranceIn)
        items[14] = formatDate(today.addDays(*o.insuranceIn));
    return items.join(QLatin1Char('#'));
}

QString makeAndModel(const DemoOrder& o)
{
    return text(o.vehicle.make) + QLatin1Char(' ') + text(o.vehicle.model);
}

QString colourText(const DemoOrder& o)
{
    // Metallic paint appends " metal." to the colour name.
    return text(o.vehicle.colour) + (o.vehicle.metallic ? QStringLiteral(" metal.") : QString());
}

QString invoiceNumber(const Prepared& order)
{
    // Buyouts add 500 to the counter so they cannot share an invoice number with a mediation order
    // of the same counter. Counter 55 gives 0055 as mediation and 0555 as buyout.
    const int running = order.plan->counter + (order.plan->buyout ? 500 : 0);
    // The year comes from the closing date, not the intake, so an order taken in last year and
    // sold this year is invoiced under this year.
    return platform::Dates::twoDigitYear(order.closed) + QStringLiteral("%1").arg(running, 4, 10, QLatin1Char('0'));
}

QString discountHistory(int price, const QDate& day)
{
    // The text is truncated to at most 20 characters.
    return (number(price) + QLatin1Char(',') + formatDate(day) + QStringLiteral(",/")).left(20);
}

std::vector<Prepared> prepare(const QDate& today)
{
    std::vector<Prepared> list;
    for (const DemoOrder& o : demoOrders()) {
        Prepared p;
        p.plan = &o;
        // The intake is clamped into the year the order is numbered in. An order of this year
        // whose offset would fall into last year is taken in on 1 January instead.
        p.intake = clampToYear(today.addDays(-o.intakeDaysAgo), today.year() - o.yearsBack);
        // Buyout numbers carry a "V" prefix. The year part follows the clamped intake, so
        // yearsBack 1 orders get last year's digits.
        p.number = (o.buyout ? QStringLiteral("V") : QString()) + number(o.counter) + QLatin1Char('/')
                   + platform::Dates::twoDigitYear(p.intake);
        p.fileForm = OrderRecords::fileForm(p.number);
        p.year = OrderRecords::intakeYear(p.intake);
        // The closing day never precedes the intake. Orders still on offer have soldDaysAgo 0 and
        // so close on today.
        p.closed = std::max(today.addDays(-o.soldDaysAgo), p.intake);
        // Only an already settled discount makes the discounted price current; a planned or unset
        // one leaves the asking price.
        p.currentPrice = o.settled == Settled::Yes ? o.discountPrice : o.price;
        // Photo paths are numbered from 1 and use the intake year and the file form of the number,
        // with backslash separators.
        for (int k = 1; k <= o.photos; ++k)
            p.photos << QStringLiteral("FOTO\\FOTO%1\\%2_%3.JPG").arg(p.year, p.fileForm).arg(k);
        list.push_back(p);
    }
    // The sort is stable, so orders with the same intake date, such as those moved to 1 January,
    // keep their catalogue order.
    std::stable_sort(list.begin(), list.end(), [](const Prepared& a, const Prepared& b) { return a.intake < b.intake; });
    return list;
}

} // namespace vigilo::tools::demo
