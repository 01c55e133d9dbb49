#include "tools/DemoData.h"

#include "imports/PhotoStore.h"
#include "platform/Dates.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/OrderLayouts.h"
#include "store/OrderRecords.h"
#include "store/Session.h"
#include "store/Table.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace vigilo::tools {

using platform::Dates::formatDate;
using platform::Dates::formatTime;
using platform::Paths::resolve;
using store::Table;
namespace OrderRecords = store::OrderRecords;

namespace {

const QString kAlias = QStringLiteral("DEMO");
const QString kSold = QStringLiteral("prodáno");
const QString kInvoiced = QStringLiteral("FAKTURA");
const QString kWithoutFee = QStringLiteral("BEZ_POPLATKU");
const QString kClerk = QStringLiteral("Marie Horáková");
const QString kTechnician = QStringLiteral("Pavel Kříž");
const int kSharedCounter = 55;

// --- the lot --------------------------------------------------------------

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

const Company kCompanies[] = {
    {"AUTO KOMFORT s.r.o.", "2691234", "Hradecká 44", "612 00", "Brno", "541 226 310", "info@autokomfort.cz", "www.autokomfort.cz"},
    {"STAVBY MORAVA a.s.", "2553342", "Heršpická 5", "639 00", "Brno", "543 118 200", "stavby@stavbymorava.cz", "www.stavbymorava.cz"},
    {"Zelená zahrada s.r.o.", "0487712", "Bystrcká 17", "635 00", "Brno", "546 210 873", "objednavky@zelenazahrada.cz", "www.zelenazahrada.cz"},
};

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

const char* const kEquipmentBasic = "ABS, 2x airbag, posilovač řízení, centrální zamykání, el. okna vpředu, rádio";
const char* const kEquipmentComfort =
    "ABS, ESP, 6x airbag, klimatizace, tempomat, el. okna, el. zrcátka, vyhřívaná sedadla, CD/MP3, tažné zařízení";
const char* const kEquipmentLuxury =
    "ABS, ESP, 8x airbag, automatická klimatizace, navigace, kožené čalounění, xenony, parkovací senzory, alu kola";
const char* const kEquipmentBike = "kufry, padací rámy, vyhřívané rukojeti";

// The lot. This year's mediation numbers run to 60 and buyout numbers to 61;
// only 55 exists in both series.
const std::vector<DemoOrder>& demoOrders()
{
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
    return orders;
}

// --- derived values --------------------------------------------------------

QString text(const char* utf8) { return QString::fromUtf8(utf8); }
QString number(qint64 n) { return QString::number(n); }

// The ninth digit's check of a birth number; those born before 1954 have none.
QString birthNumber(const Person& p)
{
    const int month = p.bornMonth + (p.female ? 50 : 0);
    const QString date = QStringLiteral("%1%2%3")
                             .arg(p.bornYear % 100, 2, 10, QLatin1Char('0'))
                             .arg(month, 2, 10, QLatin1Char('0'))
                             .arg(p.bornDay, 2, 10, QLatin1Char('0'));
    const QString suffix = QStringLiteral("%1").arg(p.suffix, 3, 10, QLatin1Char('0'));
    if (p.bornYear < 1954)
        return date + QLatin1Char('/') + suffix;
    const qint64 nine = (date + suffix).toLongLong();
    return date + QLatin1Char('/') + suffix + number(nine % 11 % 10);
}

QString identityCardNumber(int index)
{
    return number(200000000 + (index * 7919 * 131 + 4711) % 99999999);
}

QString ico(const char* base)
{
    const QString digits = QString::fromLatin1(base);
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += digits[i].digitValue() * (8 - i);
    const int a = sum % 11;
    const int check = a == 0 ? 1 : a == 1 ? 0 : 11 - a;
    return digits + number(check);
}

QString personName(const Person& p)
{
    QString name = text(p.firstName) + QLatin1Char(' ') + text(p.surname);
    if (*p.title)
        name.prepend(text(p.title) + QLatin1Char(' '));
    return name;
}

QString partyName(const Party& party)
{
    return party.company >= 0 ? text(kCompanies[party.company].name) : personName(kPeople[party.person]);
}

// "Jan Novák, Kounicova 12, 602 00 Brno": the seller and buyer columns of the overview.
QString partyLine(const Party& party)
{
    if (party.company >= 0) {
        const Company& c = kCompanies[party.company];
        return QStringLiteral("%1, %2, %3 %4").arg(text(c.name), text(c.street), text(c.postcode), text(c.town));
    }
    const Person& p = kPeople[party.person];
    return QStringLiteral("%1, %2, %3 %4").arg(personName(p), text(p.street), text(p.postcode), text(p.town));
}

// VIN model-year letters repeat every 30 years from 1980.
QChar vinYear(int year)
{
    static const char codes[] = "ABCDEFGHJKLMNPRSTVWXY123456789";
    return QLatin1Char(codes[(year - 1980) % 30]);
}

QString vin(const DemoOrder& o)
{
    const int serial = 100000 + (o.counter * 7919 + o.vehicle.km) % 900000;
    QString v = text(o.vehicle.wmi) + QStringLiteral("ZZZ") + QStringLiteral("%1").arg(o.vehicle.ccm % 1000, 3, 10, QLatin1Char('0'))
                + QLatin1Char('0') + vinYear(o.vehicle.year) + QLatin1Char('X') + number(serial);
    return v.left(17);
}

QDate clampToYear(const QDate& date, int year)
{
    if (date.year() > year)
        return QDate(year, 12, 31);
    if (date.year() < year)
        return QDate(year, 1, 1);
    return date;
}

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

QString contractType(const DemoOrder& o)
{
    return o.buyout ? store::ContractType::Buyout : store::ContractType::Mediation;
}

int commissionOf(int price)
{
    return std::max(5000, price / 20 / 100 * 100);
}

QString stkText(const QDate& today, int months)
{
    const QDate month = QDate(today.year(), today.month(), 1).addMonths(months);
    return QStringLiteral("%1/%2").arg(month.month(), 2, 10, QLatin1Char('0')).arg(month.year());
}

// The further vehicle data of the overview, "#"-separated; the fifteenth
// item is the end of the compulsory insurance.
QString vehicleItems(const DemoOrder& o, const QDate& today)
{
    if (o.noVehicleItems)
        return {};
    QStringList items(15);
    items[0] = text(o.vehicle.body);
    items[1] = o.vehicle.doors ? number(o.vehicle.doors) : QString();
    items[2] = o.vehicle.doors ? QStringLiteral("5") : QStringLiteral("2");
    items[3] = o.vehicle.automatic ? QStringLiteral("A") : QStringLiteral("M") + number(o.vehicle.gears);
    items[4] = number(o.vehicle.cylinders);
    items[5] = o.vehicle.year >= 2011 ? QStringLiteral("EURO 5") : QStringLiteral("EURO 4");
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
    return text(o.vehicle.colour) + (o.vehicle.metallic ? QStringLiteral(" metal.") : QString());
}

// Invoice numbers: year of the sale, then a running number of the lot.
QString invoiceNumber(const Prepared& order)
{
    const int running = order.plan->counter + (order.plan->buyout ? 500 : 0);
    return platform::Dates::twoDigitYear(order.closed) + QStringLiteral("%1").arg(running, 4, 10, QLatin1Char('0'));
}

// The discount history entry that applying a cut writes: price, date, "/".
QString discountHistory(int price, const QDate& day)
{
    return (number(price) + QLatin1Char(',') + formatDate(day) + QStringLiteral(",/")).left(20);
}

std::vector<Prepared> prepare(const QDate& today)
{
    std::vector<Prepared> list;
    for (const DemoOrder& o : demoOrders()) {
        Prepared p;
        p.plan = &o;
        p.intake = clampToYear(today.addDays(-o.intakeDaysAgo), today.year() - o.yearsBack);
        p.number = (o.buyout ? QStringLiteral("V") : QString()) + number(o.counter) + QLatin1Char('/')
                   + platform::Dates::twoDigitYear(p.intake);
        p.fileForm = OrderRecords::fileForm(p.number);
        p.year = OrderRecords::intakeYear(p.intake);
        p.closed = std::max(today.addDays(-o.soldDaysAgo), p.intake);
        p.currentPrice = o.settled == Settled::Yes ? o.discountPrice : o.price;
        for (int k = 1; k <= o.photos; ++k)
            p.photos << QStringLiteral("FOTO\\FOTO%1\\%2_%3.JPG").arg(p.year, p.fileForm).arg(k);
        list.push_back(p);
    }
    std::stable_sort(list.begin(), list.end(), [](const Prepared& a, const Prepared& b) { return a.intake < b.intake; });
    return list;
}

// --- pictures ----------------------------------------------------------------

QColor paintColour(const QString& colour)
{
    static const std::pair<const char*, QRgb> colours[] = {
        {"bílá", 0xf4f4f2},   {"černá", 0x1e1f22},   {"stříbrná", 0xb8bcc2}, {"šedá", 0x6d7278},
        {"modrá", 0x1f4e9a},  {"červená", 0xb81d24}, {"zelená", 0x2f6b3a},   {"žlutá", 0xe8c31c},
        {"oranžová", 0xe0701c}, {"hnědá", 0x6b4526},  {"béžová", 0xd8c8a4},
    };
    for (const auto& [name, rgb] : colours) {
        if (colour == text(name))
            return QColor(rgb);
    }
    return QColor(0x80, 0x80, 0x80);
}

void drawCar(QPainter& p, const QColor& paint)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(110, 300, 580, 105), 40, 40);
    QPainterPath cabin;
    cabin.moveTo(215, 305);
    cabin.lineTo(300, 215);
    cabin.lineTo(520, 215);
    cabin.lineTo(610, 305);
    cabin.closeSubpath();
    p.setPen(QPen(paint.darker(150), 4));
    p.setBrush(paint);
    p.drawPath(cabin.united(body));
    p.setBrush(QColor(0x9f, 0xb8, 0xc8));
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 3));
    p.drawPolygon(QPolygonF({QPointF(245, 298), QPointF(310, 228), QPointF(400, 228), QPointF(400, 298)}));
    p.drawPolygon(QPolygonF({QPointF(415, 298), QPointF(415, 228), QPointF(510, 228), QPointF(580, 298)}));
    p.setBrush(QColor(0xff, 0xe0, 0x70));
    p.drawRect(QRectF(668, 322, 20, 16));
    for (const double x : {235.0, 565.0}) {
        p.setBrush(QColor(0x1a, 0x1a, 0x1a));
        p.drawEllipse(QPointF(x, 405), 58, 58);
        p.setBrush(QColor(0xc8, 0xc8, 0xc8));
        p.drawEllipse(QPointF(x, 405), 26, 26);
    }
}

void drawMotorcycle(QPainter& p, const QColor& paint)
{
    p.setBrush(Qt::NoBrush);
    for (const double x : {230.0, 570.0}) {
        p.setPen(QPen(QColor(0x1a, 0x1a, 0x1a), 16));
        p.drawEllipse(QPointF(x, 400), 75, 75);
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 2));
        for (int spoke = 0; spoke < 12; ++spoke) {
            const double angle = spoke * M_PI / 6;
            p.drawLine(QPointF(x, 400), QPointF(x + 70 * std::cos(angle), 400 + 70 * std::sin(angle)));
        }
    }
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 12));
    p.drawLine(QPointF(230, 400), QPointF(360, 300));
    p.drawLine(QPointF(360, 300), QPointF(520, 300));
    p.drawLine(QPointF(520, 300), QPointF(570, 400));
    p.drawLine(QPointF(520, 300), QPointF(500, 220));
    p.setPen(QPen(paint.darker(150), 3));
    p.setBrush(paint);
    p.drawEllipse(QRectF(380, 240, 140, 70));
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawRoundedRect(QRectF(270, 265, 120, 28), 12, 12);
}

// A photograph of the lot: the vehicle in its colour before a sky, with the
// order number on a sign, seen from alternating sides.
QImage vehiclePhoto(const Prepared& order, int index)
{
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 420);
    sky.setColorAt(0, QColor::fromHsv((200 + 12 * index) % 360, 120, 235));
    sky.setColorAt(1, QColor(0xee, 0xf2, 0xf6));
    p.fillRect(QRect(0, 0, 800, 420), sky);
    p.fillRect(QRect(0, 420, 800, 180), QColor(0x70, 0x72, 0x74));
    p.fillRect(QRect(0, 470, 800, 8), QColor(0xe8, 0xe8, 0xe8));

    p.save();
    if (index % 2 == 0) {
        p.translate(800, 0);
        p.scale(-1, 1);
    }
    const QColor paint = paintColour(text(order.plan->vehicle.colour));
    if (order.plan->vehicle.doors == 0)
        drawMotorcycle(p, paint);
    else
        drawCar(p, paint);
    p.restore();

    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    p.setBrush(QColor(0xff, 0xff, 0xff, 225));
    p.drawRoundedRect(QRectF(20, 20, 420, 110), 10, 10);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(36, 26, 400, 52), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("č. zak. ") + order.number);
    font.setPixelSize(22);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRectF(36, 78, 400, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1  (%2/%3)").arg(makeAndModel(*order.plan)).arg(index).arg(order.plan->photos));
    p.end();
    return image;
}

// A scanned document: a white page with its title.
QImage documentScan(const Prepared& order, const QString& title)
{
    QImage image(600, 840, QImage::Format_RGB32);
    image.fill(QColor(0xfb, 0xfb, 0xf8));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x20, 0x20, 0x40));
    p.drawText(QRectF(40, 40, 520, 50), Qt::AlignCenter, title);
    font.setPixelSize(20);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRectF(40, 100, 520, 40), Qt::AlignCenter, makeAndModel(*order.plan) + QStringLiteral(", ") + order.number);
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 2));
    for (int y = 180; y < 780; y += 36)
        p.drawLine(60, y, 60 + 480 - (y * 37 % 160), y);
    p.end();
    return image;
}

void saveJpeg(const QImage& image, const QString& path, int quality)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "JPG", quality))
        throw UserError(QStringLiteral("Cannot write the picture %1").arg(path));
}

// Stored as an import stores a photograph: the large picture as "_MAX" and
// "_WEB", the base image reduced to 270 pixels wide at quality 65.
void writePhotos(const QString& dataDir, const Prepared& order)
{
    const imports::PhotoStore store(dataDir, order.year);
    for (int k = 1; k <= order.photos.size(); ++k) {
        QByteArray large;
        QBuffer buffer(&large);
        buffer.open(QIODevice::WriteOnly);
        if (!vehiclePhoto(order, k).save(&buffer, "JPG", 85))
            throw UserError(QStringLiteral("Cannot make the picture %1").arg(order.photos[k - 1]));
        store.store(large, order.number, k);
    }
}

void writeNoteAndScans(const QString& dataDir, const Prepared& order)
{
    const DemoOrder& o = *order.plan;
    if (o.note) {
        const QString path = resolve(dataDir, OrderRecords::notePath(order.number, order.year));
        QDir().mkpath(QFileInfo(path).absolutePath());
        platform::TextFile::writeLines(path, text(o.note).split(QLatin1Char('\n')));
    }
    if (o.scans == 0)
        return;
    static const char* const titles[] = {"Technický průkaz", "Osvědčení o registraci vozidla", "Kupní smlouva"};
    QStringList list;
    for (int k = 1; k <= o.scans; ++k) {
        const QString name = QStringLiteral("%1_sken%2.jpg").arg(order.fileForm).arg(k);
        const QString title = text(titles[(k - 1) % 3]);
        saveJpeg(documentScan(order, title), resolve(dataDir, QStringLiteral("Info\\%1\\%2").arg(order.year, name)), 75);
        list << name << title;
    }
    platform::TextFile::writeLines(resolve(dataDir, OrderRecords::scanListPath(order.number, order.year)), list);
}

// --- table rows ----------------------------------------------------------------

// The intake row names the seller's and the buyer's fields differently.
struct PartyFields {
    const char* citizen;
    const char* ico;
    const char* dic;
    const char* companyName;
    const char* companyStreet;
    const char* companyPostcode;
    const char* companyTown;
    const char* companyPhone;
    const char* companyEmail;
    const char* companyWww;
    const char* birthNumber;
    const char* identityCard;
    const char* title;
    const char* firstName;
    const char* surname;
    const char* street;
    const char* postcode;
    const char* town;
    const char* phone;
    const char* email;
    const char* born;
};

const PartyFields kSellerFields{
    "OBCAN", "ICO_FIRMY", "DIC_FIRMY", "NAZEV_FIRMY", "ULICE_FIRMY", "PSC_FIRMY", "MESTO_FIRMY", "TEL_FIRMY",
    "EMAIL_FIRMY", "WWW_FIRMY", "RC_PRODAVAJICIHO", "COP_PRODAVAJICIHO", "TITUL_PRODAVAJICIHO",
    "JMENO_PRODAVAJICIHO", "PRIJM_PRODAVAJICIHO", "ULICE_PRODAVAJICIHO", "PSC_PRODAVAJICIHO", "MESTO_PRODAVAJICIHO",
    "TEL_PRODAVAJICIHO", "EMAIL_PRODAVAJICIHO", "DATNAROZ_PRODAVAJICIHO"};
const PartyFields kBuyerFields{
    "OBCAN_KUPUJICI", "ICO_KUPUJICI_FIR", "DIC_KUPUJICI_FIRMY", "NAZEV_KUPUJICI_FIR", "ULICE_KUPUJICI_FIR",
    "PSC_KUPUJICI_FIR", "MESTO_KUPUJICI_FIR", "TEL_KUPUJICI_FIR", "EMAIL_KUPUJICI_FIR", "WWW_KUPUJICI_FIR",
    "RC_KUPUJICI", "COP_KUPUJICI", "TITUL_KUPUJICI", "JMENO_KUPUJICI", "PRIJM_KUPUJICI", "ULICE_KUPUJICI",
    "PSC_KUPUJICI", "MESTO_KUPUJICI", "TEL_KUPUJICI", "EMAIL_KUPUJICI", "DATNAROZ_KUPUJICI"};

// Fills a party as a company or as a person; answers whether it was a company.
bool setParty(Table& t, const Party& party, const PartyFields& f)
{
    const auto set = [&t](const char* field, const QString& value) { t.setText(QString::fromLatin1(field), value); };
    t.setBoolean(QString::fromLatin1(f.citizen), party.company < 0);
    if (party.company >= 0) {
        const Company& c = kCompanies[party.company];
        const QString id = ico(c.icoBase);
        set(f.ico, id);
        set(f.dic, QStringLiteral("CZ") + id);
        set(f.companyName, text(c.name));
        set(f.companyStreet, text(c.street));
        set(f.companyPostcode, text(c.postcode));
        set(f.companyTown, text(c.town));
        set(f.companyPhone, text(c.phone));
        set(f.companyEmail, text(c.email));
        set(f.companyWww, text(c.www));
        return true;
    }
    const Person& p = kPeople[party.person];
    set(f.birthNumber, birthNumber(p));
    set(f.identityCard, identityCardNumber(party.person));
    set(f.title, text(p.title));
    set(f.firstName, text(p.firstName));
    set(f.surname, text(p.surname));
    set(f.street, text(p.street));
    set(f.postcode, text(p.postcode));
    set(f.town, text(p.town));
    set(f.phone, text(p.phone));
    set(f.email, text(p.email));
    set(f.born, formatDate(QDate(p.bornYear, p.bornMonth, p.bornDay)));
    return false;
}

void setSeller(Table& t, const Party& seller)
{
    if (setParty(t, seller, kSellerFields))
        t.setText(QStringLiteral("JMENO_ZASTUPCE"), QStringLiteral("Jana Malá, jednatelka"));
}

void setBuyer(Table& t, const Party& buyer)
{
    setParty(t, buyer, kBuyerFields);
}

void setVehicle(Table& t, const DemoOrder& o, const QDate& today)
{
    const Vehicle& v = o.vehicle;
    t.setText(QStringLiteral("VIN_VOZIDLA"), vin(o));
    t.setText(QStringLiteral("DRUH_VOZIDLA"), text(v.kind));
    t.setText(QStringLiteral("ZNACKA_VOZIDLA"), text(v.make));
    t.setText(QStringLiteral("TYP_VOZIDLA"), text(v.model));
    t.setText(QStringLiteral("MESIC_VYROBY"), number(v.month));
    t.setText(QStringLiteral("ROK_VYROBY"), number(v.year));
    t.setText(QStringLiteral("PROVOZ_OD"), QStringLiteral("%1/%2").arg(v.month).arg(v.year));
    t.setText(QStringLiteral("CIS_MOTORU"), QStringLiteral("%1%2").arg(text(v.wmi).left(1)).arg(310000 + o.counter * 137 + v.km % 1000));
    t.setText(QStringLiteral("CIS_TP"), QStringLiteral("UE %1").arg(400000 + (v.km * 7) % 500000));
    t.setText(QStringLiteral("CIS_OTP"), QStringLiteral("UAA %1").arg(100000 + (v.km * 13) % 800000));
    t.setText(QStringLiteral("OBSAH_MOTORU"), number(v.ccm));
    t.setText(QStringLiteral("STAV_TACHOM"), number(v.km));
    t.setText(QStringLiteral("SKUTEC_NAJETO"), number(v.km));
    t.setText(QStringLiteral("BARVA_VOZIDLA"), text(v.colour));
    t.setBoolean(QStringLiteral("METALIZA"), v.metallic);
    t.setText(QStringLiteral("POCET_MAJITELU"), number(1 + (today.year() - v.year) / 6));
    t.setText(QStringLiteral("PALIVO"), text(v.fuel));
    if (o.stkMonths)
        t.setText(QStringLiteral("STK_DO"), stkText(today, *o.stkMonths));
    t.setText(QStringLiteral("REGISTR_ZNACKA"), text(v.plate));
    t.setText(QStringLiteral("KVOZIDLU_PREDANO"),
              v.doors ? QStringLiteral("2 klíče, TP, ORV, servisní knížka, povinná výbava")
                      : QStringLiteral("2 klíče, TP, ORV"));
}

void setDiscountAndSale(Table& t, const Prepared& order, const QDate& today)
{
    const DemoOrder& o = *order.plan;
    t.setBoolean(QStringLiteral("SLEVA"), o.discountIn.has_value());
    if (o.discountIn) {
        t.setDate(QStringLiteral("DATUM_SLEVY"), today.addDays(*o.discountIn));
        t.setText(QStringLiteral("POSLEVE_CENA"), number(o.discountPrice));
    } else if (o.emptyDiscountDate) {
        t.setDate(QStringLiteral("DATUM_SLEVY"), platform::Dates::emptyDate());
    }
    if (o.settled == Settled::Yes) {
        const QDate applied = today.addDays(*o.discountIn);
        const QString stamp = (formatDate(applied) + formatTime(QTime(8, 5, 0))).left(20).remove(QLatin1Char('.')).remove(QLatin1Char(':'));
        t.setText(QStringLiteral("PRIJ_REZERVA2"), stamp + QStringLiteral("1"));
        t.setText(QStringLiteral("PROVEDENE_SLEVY"), discountHistory(o.discountPrice, applied));
    }
    t.setText(QStringLiteral("AKTUAL_CENA"), number(order.currentPrice));
    if (o.deal == Deal::OnOffer)
        return;
    t.setText(QStringLiteral("TYP_FAKTURY"), o.deal == Deal::Sold ? kInvoiced : kWithoutFee);
    t.setDate(QStringLiteral("DATUM_FAKTURACE"), order.closed);
    t.setText(QStringLiteral("FAKTURU_SEPSAL"), kClerk);
    if (o.deal == Deal::Returned) {
        t.setText(QStringLiteral("VR_BEZPOPLATKU_POZN"), QStringLiteral("Majitel si vozidlo odvezl, prodej si zajistí sám."));
        return;
    }
    t.setText(QStringLiteral("CIS_FAKTURY"), invoiceNumber(order));
    setBuyer(t, o.buyer);
    t.setText(QStringLiteral("KUPNI_CENA"), number(order.currentPrice));
    t.setDate(QStringLiteral("FAKTURACE_SPLATNOST"), order.closed);
    t.setText(QStringLiteral("FAKT_FORMA_UHRADY"), QStringLiteral("hotově"));
    if (o.buyout)
        return;
    const int commission = commissionOf(order.currentPrice);
    t.setText(QStringLiteral("PROVIZE_PROC_FAK"), QStringLiteral("5"));
    t.setText(QStringLiteral("PROVIZE_CELKEM"), number(commission));
    t.setText(QStringLiteral("DPH_PROC"), QStringLiteral("21"));
    const QDate paidOut = order.closed.addDays(3);
    if (paidOut <= today) {
        t.setDate(QStringLiteral("VYPLACENO_DNE"), paidOut);
        t.setText(QStringLiteral("VYPLACENI_FORMA"), QStringLiteral("převodem na účet"));
        t.setText(QStringLiteral("VYPLACENO_KOMU"), partyName(o.seller));
        t.setBoolean(QStringLiteral("VYPLACENO_MAJITELI"), true);
        t.setText(QStringLiteral("VYPL_CENA_PRODEJNI"), number(order.currentPrice));
        t.setText(QStringLiteral("VYPL_CENA_PROVIZE"), number(commission));
        t.setText(QStringLiteral("VYPL_CELKEM"), number(order.currentPrice - commission));
    }
}

void appendIntake(Table& t, const Prepared& order, const QDate& today)
{
    const DemoOrder& o = *order.plan;
    t.append();
    t.setText(QStringLiteral("CIS_ZAK"), order.number);
    t.setText(QStringLiteral("TYP_SMLOUVY"), contractType(o));
    t.setDate(QStringLiteral("DATUM_PRIJETI"), order.intake);
    setSeller(t, o.seller);
    setVehicle(t, o, today);
    if (o.buyout) {
        t.setText(QStringLiteral("VYKUP_PRODEJNI_CENA"), number(o.boughtFor));
        t.setDate(QStringLiteral("VYKUP_DATUM_SPLATNOSTI"), order.intake);
        t.setText(QStringLiteral("VYKUP_FORMA_UHRADY"), QStringLiteral("hotově při převzetí vozidla"));
    } else {
        t.setText(QStringLiteral("PROVIZE_PROCENTY"), QStringLiteral("5"));
        t.setText(QStringLiteral("PRODEJNI_CENA"), number(o.price));
        t.setText(QStringLiteral("PENIZE_ZA_VOZIDLO"), QStringLiteral("převodem na účet majitele"));
        t.setText(QStringLiteral("PLATNOST_SMLOUVY"), QStringLiteral("6 měsíců"));
    }
    t.setText(QStringLiteral("VARIANTA_TS"), o.checklist ? QStringLiteral("1") : QStringLiteral("0"));
    setDiscountAndSale(t, order, today);
    t.setText(QStringLiteral("FOTKY"), order.photos.join(QStringLiteral("\r\n")));
    t.setText(QStringLiteral("VNABIDCE_DNU"), number(order.intake.daysTo(o.deal == Deal::OnOffer ? today : order.closed)));
    t.post();
}

void appendOverview(Table& t, qint64 poradi, const Prepared& order, const QDate& today)
{
    const DemoOrder& o = *order.plan;
    t.append();
    t.setInteger(QStringLiteral("PORADI"), poradi);
    t.setText(QStringLiteral("CIS_ZAK"), order.number);
    t.setText(QStringLiteral("ZNACKA_TYP"), makeAndModel(o));
    t.setText(QStringLiteral("ROKVYR"), number(o.vehicle.year));
    t.setText(QStringLiteral("TACH_KM"), number(o.vehicle.km));
    t.setInteger(QStringLiteral("PRODEJ_CENA"), order.currentPrice);
    t.setDate(QStringLiteral("DAT_PRIJETI"), order.intake);
    t.setText(QStringLiteral("TYP_SMLOUVY"), contractType(o));
    if (o.discountIn) {
        t.setInteger(QStringLiteral("SLEVA_CENA"), o.discountPrice);
        t.setDate(QStringLiteral("DAT_SLEVY"), today.addDays(*o.discountIn));
        if (o.settled != Settled::Unset)
            t.setBoolean(QStringLiteral("JIZ_SLEVENO"), o.settled == Settled::Yes);
        if (o.settled == Settled::Yes)
            t.setText(QStringLiteral("SLEVY"), discountHistory(o.discountPrice, today.addDays(*o.discountIn)));
    } else if (o.emptyDiscountDate) {
        t.setInteger(QStringLiteral("SLEVA_CENA"), 0);
        t.setDate(QStringLiteral("DAT_SLEVY"), platform::Dates::emptyDate());
        t.setBoolean(QStringLiteral("JIZ_SLEVENO"), false);
    }
    t.setText(QStringLiteral("BARVA"), colourText(o));
    t.setText(QStringLiteral("SPZ"), text(o.vehicle.plate));
    t.setText(QStringLiteral("PALIVO"), text(o.vehicle.fuel));
    if (o.stkMonths)
        t.setText(QStringLiteral("STK_DO"), stkText(today, *o.stkMonths));
    t.setText(QStringLiteral("OBSAH"), number(o.vehicle.ccm));
    t.setText(QStringLiteral("VYKON"), number(o.vehicle.kw));
    t.setText(QStringLiteral("VIN"), vin(o));
    t.setText(QStringLiteral("PRODAVAJICI"), partyLine(o.seller));
    t.setText(QStringLiteral("POZNAMKA"), text(o.remark));
    t.setText(QStringLiteral("FOTKY"), order.photos.join(QStringLiteral("\r\n")));
    t.setText(QStringLiteral("PROVOZ_OD"), QStringLiteral("%1/%2").arg(o.vehicle.month).arg(o.vehicle.year));
    t.setText(QStringLiteral("PRIJEM_UZIVATEL"), kClerk);
    const QString items = vehicleItems(o, today);
    if (!items.isEmpty())
        t.setText(QStringLiteral("REZ_PREHL5"), items);
    if (o.reserved) {
        t.setText(QStringLiteral("REZ_JMENO"), QStringLiteral("Radek Sýkora"));
        t.setText(QStringLiteral("REZ_TEL"), QStringLiteral("721 445 908"));
        t.setText(QStringLiteral("REZ_ADRESA"), QStringLiteral("Žabovřeská 21, 616 00 Brno"));
        t.setDate(QStringLiteral("REZ_DOKDY"), today.addDays(5));
        t.setText(QStringLiteral("REZ_ZALOHA"), QStringLiteral("10000"));
        t.setText(QStringLiteral("REZ_POZN"), QStringLiteral("Přijede s financováním, záloha v hotovosti."));
    }
    switch (o.deal) {
    case Deal::OnOffer:
        t.setText(QStringLiteral("STAV_ZAKAZKY"), store::OrderState::OnOffer);
        break;
    case Deal::Returned:
        t.setText(QStringLiteral("STAV_ZAKAZKY"), store::OrderState::ReturnedWithoutFee);
        t.setText(QStringLiteral("TYP_FAKTURY"), kWithoutFee);
        t.setDate(QStringLiteral("DAT_PRODEJE"), order.closed);
        break;
    case Deal::Sold: {
        t.setText(QStringLiteral("STAV_ZAKAZKY"), kSold);
        t.setText(QStringLiteral("TYP_FAKTURY"), kInvoiced);
        t.setDate(QStringLiteral("DAT_PRODEJE"), order.closed);
        t.setText(QStringLiteral("FAKTUROVANA_CENA"), number(order.currentPrice));
        t.setText(QStringLiteral("CIS_FAKTURY"), invoiceNumber(order));
        t.setText(QStringLiteral("KUPUJICI"), partyLine(o.buyer));
        t.setText(QStringLiteral("FAKTURACE_UZIVATEL"), kClerk);
        if (!o.buyout) {
            const int commission = commissionOf(order.currentPrice);
            t.setText(QStringLiteral("PROVIZE_KC"), number(commission));
            t.setText(QStringLiteral("CASTKADPH"), number(commission * 21 / 121));
            if (order.closed.addDays(3) <= today)
                t.setDate(QStringLiteral("DAT_VYPLACENI"), order.closed.addDays(3));
        }
        break;
    }
    }
    t.post();
}

void appendFreeTextState(Table& t, const Prepared& order)
{
    const Vehicle& v = order.plan->vehicle;
    const bool bike = v.doors == 0;
    t.append();
    t.setText(QStringLiteral("CIS_ZAK"), order.number);
    t.setText(QStringLiteral("TSv_MOTOR"), QStringLiteral("Motor běží klidně, startuje bez problémů."));
    t.setText(QStringLiteral("VYKON"), number(v.kw));
    t.setText(QStringLiteral("POCET_VALCU"), number(v.cylinders));
    t.setText(QStringLiteral("PALIVO_SPOTREBA"), QString::fromLatin1(v.ccm > 1500 ? "6,5" : "5,8"));
    t.setText(QStringLiteral("MOTOR_NETESNOST"), QStringLiteral("bez netěsností"));
    t.setText(QStringLiteral("MOTOR_OLEJ"), QStringLiteral("5W-30"));
    t.setText(QStringLiteral("MOTOLEJ_VYMENA"), number(order.intake.year()));
    t.setText(QStringLiteral("MOTOLEJ_SPOTREBA"), QStringLiteral("minimální"));
    t.setText(QStringLiteral("VYFUK"), QStringLiteral("původní, bez závad"));
    t.setText(QStringLiteral("CHLAZENI"), QStringLiteral("v pořádku"));
    t.setText(QStringLiteral("SPOJKA"), v.automatic ? QStringLiteral("automatická převodovka") : QStringLiteral("bez závad"));
    t.setText(QStringLiteral("PREVODOVKA"), v.automatic ? QStringLiteral("automatická, řadí plynule")
                                                         : QStringLiteral("manuální, řadí bez problémů"));
    t.setText(QStringLiteral("POCET_PREVSTUPNU"), number(v.gears));
    t.setText(QStringLiteral("RIZENI"), bike ? QStringLiteral("bez vůlí") : QStringLiteral("posilovač, bez vůlí"));
    t.setText(QStringLiteral("BRZDY"), QStringLiteral("přední kotouče a destičky vyměněny"));
    t.setText(QStringLiteral("ELEKTRICKA_SOUSTAVA"), QStringLiteral("funkční"));
    t.setText(QStringLiteral("AKUMULATOR"), QStringLiteral("původní"));
    t.setText(QStringLiteral("AKUMULATOR_STARI"), QStringLiteral("3"));
    t.setText(QStringLiteral("KAROSERIE"), bike ? QString() : QStringLiteral("Bez koroze, drobné oděrky na předním nárazníku."));
    if (!bike)
        t.setText(QStringLiteral("POCET_DVERI"), number(v.doors));
    t.setText(QStringLiteral("LAK"), QStringLiteral("původní, zachovalý"));
    t.setText(QStringLiteral("INTERIER"), QStringLiteral("zachovalý, nekuřácké vozidlo"));
    t.setText(QStringLiteral("KOLA"), QStringLiteral("letní pneu 70 %"));
    t.setText(QStringLiteral("Vybava"), text(v.equipment));
    t.setText(QStringLiteral("TECHNIK_JMENO"), kTechnician);
    t.setText(QStringLiteral("SMLOUVU_SEPSAL"), kClerk);
    t.post();
}

void appendChecklistState(Table& t, const Prepared& order)
{
    const Vehicle& v = order.plan->vehicle;
    t.append();
    t.setText(QStringLiteral("CIS_ZAK"), order.number);
    for (const char* tick : {"MOTOR_PUVODNI", "VYFUK_PUVODNI", "VYFUK_KATALYZATOR", "VSTRIKOVANI", "SPOJKA_PUVODNI",
                             "PREVOD_PUVODNI", "ROZVODOV_PUVODNI", "PNAPR_PUVODNI", "ZNAPR_PUVODNI", "RIZENI_SERVO",
                             "BRZDY_PUVODNI", "BRZDY_ABS", "ELSOU_PUVODNI", "AKUM_PUVODNI", "KAROS_SAMONOSNA",
                             "KAROS_PUVODNI", "LAK_PUVODNI", "LAK_ZACHOVALY", "INTER_ZACHOVALY", "KOLA_LITA"})
        t.setBoolean(QString::fromLatin1(tick), true);
    t.setBoolean(QStringLiteral("PREVOD_AUTOMT"), v.automatic);
    t.setBoolean(QStringLiteral("EXTER_DROB_POSKOZ"), true);
    t.setText(QStringLiteral("VYKON"), number(v.kw));
    t.setText(QStringLiteral("POCET_VALCU"), number(v.cylinders));
    t.setText(QStringLiteral("MOTOR_OLEJ"), QStringLiteral("5W-30"));
    t.setText(QStringLiteral("MOTOLEJ_VYMENA"), number(order.intake.year()));
    t.setText(QStringLiteral("PALIVO_SPOTREBA"), QStringLiteral("6,2"));
    t.setText(QStringLiteral("CHLADICI_KAPALINA"), QStringLiteral("G12, -30 °C"));
    t.setText(QStringLiteral("POCET_PREVSTUPNU"), number(v.gears));
    t.setText(QStringLiteral("AKUM_STARI"), QStringLiteral("2"));
    t.setText(QStringLiteral("KAROS_POCET_DVERI"), number(v.doors));
    t.setText(QStringLiteral("EXTER_POZNAMKA"), QStringLiteral("drobné oděrky na zadním nárazníku"));
    for (const char* wheel : {"KOLA_LP", "KOLA_PP", "KOLA_LZ", "KOLA_PZ"})
        t.setText(QString::fromLatin1(wheel), QStringLiteral("70"));
    t.setText(QStringLiteral("KOLA_REZERVO"), QStringLiteral("90"));
    t.setText(QStringLiteral("Vybava"), text(v.equipment));
    t.setText(QStringLiteral("TECHNIK_JMENO"), kTechnician);
    t.setText(QStringLiteral("SMLOUVU_SEPSAL"), kClerk);
    t.post();
}

void appendCashBookRow(Table& t, const QDate& day, const QString& orderNumber, const QString& receipt,
                       const QString& what, int in, int out)
{
    t.append();
    t.setText(QStringLiteral("CIS_ZAK"), orderNumber);
    t.setDate(QStringLiteral("DATUM"), day);
    t.setText(QStringLiteral("DOKLAD"), receipt);
    t.setText(QStringLiteral("TEXT"), what);
    t.setText(QStringLiteral("PRIJEM"), in ? number(in) : QString());
    t.setText(QStringLiteral("VYDEJ"), out ? number(out) : QString());
    t.post();
}

// The cash book holds the buyout payments and the takings of sales; wages
// hold the preparation of a few vehicles.
void writeCashBookAndWages(Table& cashBook, Table& wages, const std::vector<Prepared>& orders)
{
    int receipt = 0;
    for (const Prepared& order : orders) {
        const DemoOrder& o = *order.plan;
        const QString title = makeAndModel(o);
        if (o.buyout) {
            appendCashBookRow(cashBook, order.intake, order.number, QStringLiteral("V%1").arg(++receipt, 4, 10, QLatin1Char('0')),
                              QStringLiteral("Výkup vozidla ") + title, 0, o.boughtFor);
        }
        if (o.deal == Deal::Sold) {
            appendCashBookRow(cashBook, order.closed, order.number, QStringLiteral("P%1").arg(++receipt, 4, 10, QLatin1Char('0')),
                              QStringLiteral("Prodej vozidla ") + title, order.currentPrice, 0);
        }
        if (o.buyout || o.deal == Deal::Sold) {
            wages.append();
            wages.setText(QStringLiteral("CIS_ZAK"), order.number);
            wages.setDate(QStringLiteral("DATUM"), order.intake.addDays(1));
            wages.setText(QStringLiteral("PRACOVNIK"), kTechnician);
            wages.setText(QStringLiteral("PRACE"), QStringLiteral("Příprava vozidla k prodeji, mytí, technická kontrola"));
            wages.setText(QStringLiteral("CASTKA"), QStringLiteral("800"));
            wages.setText(QStringLiteral("DALSI_NAKLADY"), o.buyout ? QStringLiteral("1500") : QStringLiteral("0"));
            wages.post();
        }
    }
}

// Both series continue after the highest number this year, so the next
// order issued here or by the records program gets a number of its own.
void advanceNumbering(const QString& dataDir, const std::vector<Prepared>& orders, const QDate& today)
{
    const QString yy = platform::Dates::twoDigitYear(today);
    platform::IniFile ini(resolve(dataDir, QStringLiteral("INI\\cislovani.ini")));
    for (const bool buyout : {false, true}) {
        const QString section = buyout ? QStringLiteral("Odkoupeni") : QStringLiteral("Zprostredkovani");
        int highest = 0;
        for (const Prepared& order : orders) {
            if (order.plan->buyout == buyout && platform::Dates::twoDigitYear(order.intake) == yy)
                highest = std::max(highest, order.plan->counter);
        }
        const int next = highest + 1;
        const QString separator = ini.flag(section, QStringLiteral("Lomitko"), false) ? QStringLiteral("/") : QString();
        ini.setText(section, QStringLiteral("Predcisli"), yy);
        ini.setText(section, QStringLiteral("Poradi"), number(next));
        ini.setText(section, QStringLiteral("Cislo"), number(next) + separator + yy);
    }
    ini.save();
}

// The demo lot keeps a cash book and wages and wants to hear about missing
// inspection and insurance dates.
void enableDemoSettings(const QString& dataDir)
{
    platform::IniFile ini(resolve(dataDir, QStringLiteral("INI\\parametry.ini")));
    ini.setInteger(QStringLiteral("DALSI"), QStringLiteral("Evidovat_Pokladnu"), 1);
    ini.setInteger(QStringLiteral("DALSI"), QStringLiteral("Evidovat_Mzdy"), 1);
    ini.setInteger(QStringLiteral("DALSI"), QStringLiteral("Upozornit_pov_ruc_nevyplnene"), 1);
    ini.save();
}

} // namespace

QString demoSharedNumber(const QDate& today)
{
    return number(kSharedCounter) + QLatin1Char('/') + platform::Dates::twoDigitYear(today);
}

void fillDemoData(const QString& dataDirectory, const QDate& today)
{
    const QString dataDir = platform::Paths::withTrailingSeparator(QDir(dataDirectory).absolutePath());
    store::Session session;
    session.setAlias(kAlias, dataDir);
    Table prijeti(session, kAlias, store::layouts::prijeti().tableName);
    Table prehledy(session, kAlias, store::layouts::prehledy().tableName);
    Table tsVyb(session, kAlias, store::layouts::tsVyb().tableName);
    Table tsCheck(session, kAlias, store::layouts::tsCheck().tableName);
    Table pokladna(session, kAlias, store::layouts::pokladna().tableName);
    Table mzdy(session, kAlias, store::layouts::mzdy().tableName);
    for (Table* table : {&prijeti, &prehledy, &tsVyb, &tsCheck, &pokladna, &mzdy})
        table->open();
    if (!prijeti.isEmpty() || !prehledy.isEmpty())
        throw UserError(QStringLiteral("%1 already holds orders; the demo lot goes only into an empty environment.").arg(dataDir));

    QDir().mkpath(resolve(dataDir, QStringLiteral("FOTO\\FOTO%1").arg(today.year())));
    const std::vector<Prepared> orders = prepare(today);
    for (const Prepared& order : orders) {
        writePhotos(dataDir, order);
        writeNoteAndScans(dataDir, order);
        appendIntake(prijeti, order, today);
        appendOverview(prehledy, OrderRecords::nextPoradi(prehledy), order, today);
        if (order.plan->checklist)
            appendChecklistState(tsCheck, order);
        else
            appendFreeTextState(tsVyb, order);
    }
    writeCashBookAndWages(pokladna, mzdy, orders);
    advanceNumbering(dataDir, orders, today);
    enableDemoSettings(dataDir);
}

} // namespace vigilo::tools
