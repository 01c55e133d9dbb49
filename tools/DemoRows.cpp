/*
 * Writes the demo lot's orders into the store: intake and overview rows, a condition row in either
 * the free-text or the checklist form, then the cash book and wages, and finally the numbering and
 * settings ini files. Each append function opens a row with append, sets columns by name and
 * closes it with post, so the caller passes a Table already open on the matching table. A Prepared
 * holds the computed order number, intake and closing dates, current price and photo names, and
 * its plan points at the DemoOrder that describes it. Dates that must look current, such as
 * discount days, STK, payout and the reservation deadline, are counted from the today argument.
 */
#include "tools/DemoRows.h"

#include "orders/OrderRecords.h"
#include "platform/Dates.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <algorithm>

namespace vigilo::tools::demo {

using platform::Dates::formatDate;
using platform::Dates::formatTime;
using platform::Paths::resolve;
using store::Table;

namespace {

// The intake row names the seller's and the buyer's fields differently.
struct PartyFields {
    // Each member is a column name in plain ASCII. kSellerFields and kBuyerFields fill the struct
    // by position, so their strings must keep this member order.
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

// Positional aggregate: the Nth string goes to the Nth member of PartyFields, so inserting a
// member means inserting a string in both tables at the same place.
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
    // Column names are converted from Latin-1. Each column name here is ASCII, so the conversion
    // is exact.
    const auto set = [&t](const char* field, const QString& value) { t.setText(QString::fromLatin1(field), value); };
    // The citizen flag is true exactly when the party has no company index. For example, company
    // -1 writes true and takes the person branch. Company 0 or higher writes false and fills the
    // company columns.
    t.setBoolean(QString::fromLatin1(f.citizen), party.company < 0);
    if (party.company >= 0) {
        const Company& c = kCompanies[party.company];
        // The DIC is the same identifier with "CZ" in front, so the two columns always agree.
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
    // Reached only when company < 0. party.person then indexes kPeople. The company columns of
    // this party are left unset, and only the person columns below are written.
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
    // The result tells setSeller whether a representative belongs in the row.
    return false;
}

void setSeller(Table& t, const Party& seller)
{
    // The representative's name is written only for a company seller. A private seller leaves
    // JMENO_ZASTUPCE empty.
    if (setParty(t, seller, kSellerFields))
        t.setText(QStringLiteral("JMENO_ZASTUPCE"), QStringLiteral("Jana Malá, jednatelka"));
}

void setBuyer(Table& t, const Party& buyer)
{
    // The result is ignored because the buyer side has no representative column.
    setParty(t, buyer, kBuyerFields);
}

// Fills the vehicle columns. The engine, TP and ORV numbers are derived from the mileage and the
// order counter, so one order always gets the same numbers while different orders differ.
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
    // The first letter of the WMI is followed by 310000 + counter·137 + km mod 1000. For example,
    // counter 3 and 84250 km give 310000 + 411 + 250 = 310661.
    t.setText(QStringLiteral("CIS_MOTORU"), QStringLiteral("%1%2").arg(text(v.wmi).left(1)).arg(310000 + o.counter * 137 + v.km % 1000));
    // For 84250 km this gives 589750 mod 500000 = 89750, then + 400000, so the result is "UE
    // 489750".
    t.setText(QStringLiteral("CIS_TP"), QStringLiteral("UE %1").arg(400000 + (v.km * 7) % 500000));
    // For 84250 km this gives 1095250 mod 800000 = 295250, then + 100000, so the result is "UAA
    // 395250".
    t.setText(QStringLiteral("CIS_OTP"), QStringLiteral("UAA %1").arg(100000 + (v.km * 13) % 800000));
    t.setText(QStringLiteral("OBSAH_MOTORU"), number(v.ccm));
    t.setText(QStringLiteral("STAV_TACHOM"), number(v.km));
    // The odometer reading doubles as the actual distance driven.
    t.setText(QStringLiteral("SKUTEC_NAJETO"), number(v.km));
    t.setText(QStringLiteral("BARVA_VOZIDLA"), text(v.colour));
    t.setBoolean(QStringLiteral("METALIZA"), v.metallic);
    // One owner per started six years of age, counted from the production year to today's year.
    // For example, a vehicle 11 years old gives 1 + 11/6 = 2.
    t.setText(QStringLiteral("POCET_MAJITELU"), number(1 + (today.year() - v.year) / 6));
    t.setText(QStringLiteral("PALIVO"), text(v.fuel));
    // STK_DO is written only when the plan gives a number of months. Otherwise the column stays
    // empty.
    if (o.stkMonths)
        t.setText(QStringLiteral("STK_DO"), stkText(today, *o.stkMonths));
    t.setText(QStringLiteral("REGISTR_ZNACKA"), text(v.plate));
    // Vehicles with a nonzero door count get the full list of handed-over items. Zero-door
    // vehicles get only keys and papers.
    t.setText(QStringLiteral("KVOZIDLU_PREDANO"),
              v.doors ? QStringLiteral("2 klíče, TP, ORV, servisní knížka, povinná výbava")
                      : QStringLiteral("2 klíče, TP, ORV"));
}

// Writes the discount columns, the current price and, when the order is closed, the invoice and
// payout columns. Each deal type stops at its own point.
void setDiscountAndSale(Table& t, const Prepared& order, const QDate& today)
{
    const DemoOrder& o = *order.plan;
    // SLEVA mirrors whether a discount offset exists. The discount date is today plus that many
    // days.
    t.setBoolean(QStringLiteral("SLEVA"), o.discountIn.has_value());
    if (o.discountIn) {
        t.setDate(QStringLiteral("DATUM_SLEVY"), today.addDays(*o.discountIn));
        t.setText(QStringLiteral("POSLEVE_CENA"), number(o.discountPrice));
    } else if (o.emptyDiscountDate) {
        // The plan can ask for an explicitly empty discount date instead of leaving the column
        // untouched.
        t.setDate(QStringLiteral("DATUM_SLEVY"), platform::Dates::emptyDate());
    }
    // A settled discount takes its day from discountIn, so Settled::Yes is used together with a
    // discount offset. The stamp is the formatted date followed by 08:05:00, cut to 20 characters,
    // with dots and colons removed, and then "1" is appended.
    if (o.settled == Settled::Yes) {
        const QDate applied = today.addDays(*o.discountIn);
        const QString stamp = (formatDate(applied) + formatTime(QTime(8, 5, 0))).left(20).remove(QLatin1Char('.')).remove(QLatin1Char(':'));
        t.setText(QStringLiteral("PRIJ_REZERVA2"), stamp + QStringLiteral("1"));
        t.setText(QStringLiteral("PROVEDENE_SLEVY"), discountHistory(o.discountPrice, applied));
    }
    // The current price is written for every deal, including orders still on offer.
    t.setText(QStringLiteral("AKTUAL_CENA"), number(order.currentPrice));
    // Orders still on offer carry no invoice columns.
    if (o.deal == Deal::OnOffer)
        return;
    // Sold orders are invoiced, and returned orders get the without-fee type. Both carry the
    // closing date and the clerk.
    t.setText(QStringLiteral("TYP_FAKTURY"), o.deal == Deal::Sold ? kInvoiced : kWithoutFee);
    t.setDate(QStringLiteral("DATUM_FAKTURACE"), order.closed);
    t.setText(QStringLiteral("FAKTURU_SEPSAL"), kClerk);
    // A return ends here with a note, with no invoice number, buyer or payout.
    if (o.deal == Deal::Returned) {
        t.setText(QStringLiteral("VR_BEZPOPLATKU_POZN"), QStringLiteral("Majitel si vozidlo odvezl, prodej si zajistí sám."));
        return;
    }
    t.setText(QStringLiteral("CIS_FAKTURY"), invoiceNumber(order));
    setBuyer(t, o.buyer);
    t.setText(QStringLiteral("KUPNI_CENA"), number(order.currentPrice));
    t.setDate(QStringLiteral("FAKTURACE_SPLATNOST"), order.closed);
    t.setText(QStringLiteral("FAKT_FORMA_UHRADY"), QStringLiteral("hotově"));
    // For a buyout the lot sells its own vehicle, so no commission or payout to a seller follows.
    if (o.buyout)
        return;
    // The commission rate and the VAT rate are written as fixed text. The amount itself comes from
    // commissionOf on the current price.
    const int commission = commissionOf(order.currentPrice);
    t.setText(QStringLiteral("PROVIZE_PROC_FAK"), QStringLiteral("5"));
    t.setText(QStringLiteral("PROVIZE_CELKEM"), number(commission));
    t.setText(QStringLiteral("DPH_PROC"), QStringLiteral("21"));
    // The owner is paid three days after closing. The payout columns are filled only once that day
    // is not after today, so a sale closed yesterday shows no payout yet.
    const QDate paidOut = order.closed.addDays(3);
    if (paidOut <= today) {
        t.setDate(QStringLiteral("VYPLACENO_DNE"), paidOut);
        t.setText(QStringLiteral("VYPLACENI_FORMA"), QStringLiteral("převodem na účet"));
        t.setText(QStringLiteral("VYPLACENO_KOMU"), partyName(o.seller));
        t.setBoolean(QStringLiteral("VYPLACENO_MAJITELI"), true);
        t.setText(QStringLiteral("VYPL_CENA_PRODEJNI"), number(order.currentPrice));
        t.setText(QStringLiteral("VYPL_CENA_PROVIZE"), number(commission));
        // The owner receives the sale price minus the commission. For example, 200000 with a
        // commission of 10000 gives 190000.
        t.setText(QStringLiteral("VYPL_CELKEM"), number(order.currentPrice - commission));
    }
}

// A zero amount is written as empty text, so each row shows only its income or its expense side.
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

} // namespace

// Appends one intake row. The steps are seller, vehicle, contract terms, then discount and sale
// columns, then photos and days on offer.
void appendIntake(Table& t, const Prepared& order, const QDate& today)
{
    const DemoOrder& o = *order.plan;
    t.append();
    t.setText(QStringLiteral("CIS_ZAK"), order.number);
    t.setText(QStringLiteral("TYP_SMLOUVY"), contractType(o));
    t.setDate(QStringLiteral("DATUM_PRIJETI"), order.intake);
    setSeller(t, o.seller);
    setVehicle(t, o, today);
    // A buyout row records the purchase price paid in cash on the intake day. A commission row
    // instead records the asking price, the commission rate, how the owner is paid and the
    // contract's validity.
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
    // The checklist choice is stored as the text "1" or "0", not as a boolean column.
    t.setText(QStringLiteral("VARIANTA_TS"), o.checklist ? QStringLiteral("1") : QStringLiteral("0"));
    setDiscountAndSale(t, order, today);
    // Photo file names are joined with CRLF into one text column. The overview row stores them the
    // same way.
    t.setText(QStringLiteral("FOTKY"), order.photos.join(QStringLiteral("\r\n")));
    // Days on offer are counted from intake to today while the order is open, otherwise to the
    // closing date. For example, a car closed 40 days after intake shows 40.
    t.setText(QStringLiteral("VNABIDCE_DNU"), number(order.intake.daysTo(o.deal == Deal::OnOffer ? today : order.closed)));
    t.post();
}

// Appends one overview row. poradi comes from the caller and is written unchanged as the row's
// sequence number.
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
        // JIZ_SLEVENO stays unset for Settled::Unset, so only an explicit plan answer writes true
        // or false.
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
    // The reservation column is written only when vehicleItems returns some text.
    const QString items = vehicleItems(o, today);
    if (!items.isEmpty())
        t.setText(QStringLiteral("REZ_PREHL5"), items);
    // A reserved order gets a fixed reserver with contact details, a deadline five days after
    // today and a 10000 deposit.
    if (o.reserved) {
        t.setText(QStringLiteral("REZ_JMENO"), QStringLiteral("Radek Sýkora"));
        t.setText(QStringLiteral("REZ_TEL"), QStringLiteral("721 445 908"));
        t.setText(QStringLiteral("REZ_ADRESA"), QStringLiteral("Žabovřeská 21, 616 00 Brno"));
        t.setDate(QStringLiteral("REZ_DOKDY"), today.addDays(5));
        t.setText(QStringLiteral("REZ_ZALOHA"), QStringLiteral("10000"));
        t.setText(QStringLiteral("REZ_POZN"), QStringLiteral("Přijede s financováním, záloha v hotovosti."));
    }
    // The state column follows the deal. Returned and sold orders also carry the invoice type and
    // sale date, and only sold orders carry the price, invoice number, buyer and commission.
    switch (o.deal) {
    case Deal::OnOffer:
        t.setText(QStringLiteral("STAV_ZAKAZKY"), orders::OrderState::OnOffer);
        break;
    case Deal::Returned:
        t.setText(QStringLiteral("STAV_ZAKAZKY"), orders::OrderState::ReturnedWithoutFee);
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
            // The VAT contained in the commission is taken at 21 % of a gross amount, using
            // integer division. For example, 10000·21/121 = 1735.
            t.setText(QStringLiteral("CASTKADPH"), number(commission * 21 / 121));
            // The same three-day payout rule as the intake row applies, so both tables agree on
            // whether the owner has been paid.
            if (order.closed.addDays(3) <= today)
                t.setDate(QStringLiteral("DAT_VYPLACENI"), order.closed.addDays(3));
        }
        break;
    }
    }
    t.post();
}

// Appends the free-text condition row. A vehicle with zero doors is treated as a bike: its body
// text is empty, it has no door count and its steering has no power assistance.
void appendFreeTextState(Table& t, const Prepared& order)
{
    const Vehicle& v = order.plan->vehicle;
    const bool bike = v.doors == 0;
    t.append();
    t.setText(QStringLiteral("CIS_ZAK"), order.number);
    t.setText(QStringLiteral("TSv_MOTOR"), QStringLiteral("Motor běží klidně, startuje bez problémů."));
    t.setText(QStringLiteral("VYKON"), number(v.kw));
    t.setText(QStringLiteral("POCET_VALCU"), number(v.cylinders));
    // Engines above 1500 ccm are given 6,5 l/100 km, and smaller ones 5,8. The decimal comma is
    // part of the text.
    t.setText(QStringLiteral("PALIVO_SPOTREBA"), QString::fromLatin1(v.ccm > 1500 ? "6,5" : "5,8"));
    t.setText(QStringLiteral("MOTOR_NETESNOST"), QStringLiteral("bez netěsností"));
    t.setText(QStringLiteral("MOTOR_OLEJ"), QStringLiteral("5W-30"));
    // The last oil change is dated to the intake year.
    t.setText(QStringLiteral("MOTOLEJ_VYMENA"), number(order.intake.year()));
    t.setText(QStringLiteral("MOTOLEJ_SPOTREBA"), QStringLiteral("minimální"));
    t.setText(QStringLiteral("VYFUK"), QStringLiteral("původní, bez závad"));
    t.setText(QStringLiteral("CHLAZENI"), QStringLiteral("v pořádku"));
    // Automatic gearboxes replace the clutch remark, so the clutch and gearbox columns never
    // contradict each other.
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

// Appends the checklist condition row. Twenty condition ticks are always set, and only the
// automatic-gearbox tick depends on the vehicle. Unlike the free-text form, the door count is
// written even when it is zero.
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
    // All four road wheels are given 70 and the spare 90.
    for (const char* wheel : {"KOLA_LP", "KOLA_PP", "KOLA_LZ", "KOLA_PZ"})
        t.setText(QString::fromLatin1(wheel), QStringLiteral("70"));
    t.setText(QStringLiteral("KOLA_REZERVO"), QStringLiteral("90"));
    t.setText(QStringLiteral("Vybava"), text(v.equipment));
    t.setText(QStringLiteral("TECHNIK_JMENO"), kTechnician);
    t.setText(QStringLiteral("SMLOUVU_SEPSAL"), kClerk);
    t.post();
}

// One receipt counter runs across both prefixes in the order of the orders vector. For example, a
// sold buyout followed by a sold commission order yields V0001, P0002, P0003. Each number is
// padded to four digits with zeros.
void writeCashBookAndWages(Table& cashBook, Table& wages, const std::vector<Prepared>& orders)
{
    int receipt = 0;
    for (const Prepared& order : orders) {
        const DemoOrder& o = *order.plan;
        const QString title = makeAndModel(o);
        // A buyout is an expense on the intake day, for the price paid to the owner.
        if (o.buyout) {
            appendCashBookRow(cashBook, order.intake, order.number, QStringLiteral("V%1").arg(++receipt, 4, 10, QLatin1Char('0')),
                              QStringLiteral("Výkup vozidla ") + title, 0, o.boughtFor);
        }
        // A sale is income on the closing day, at the current price.
        if (o.deal == Deal::Sold) {
            appendCashBookRow(cashBook, order.closed, order.number, QStringLiteral("P%1").arg(++receipt, 4, 10, QLatin1Char('0')),
                              QStringLiteral("Prodej vozidla ") + title, order.currentPrice, 0);
        }
        // Buyouts and sales each get one wage row, dated the day after intake. Commission orders
        // that are still on offer or were returned get neither a cash book row nor a wage row.
        if (o.buyout || o.deal == Deal::Sold) {
            wages.append();
            wages.setText(QStringLiteral("CIS_ZAK"), order.number);
            wages.setDate(QStringLiteral("DATUM"), order.intake.addDays(1));
            wages.setText(QStringLiteral("PRACOVNIK"), kTechnician);
            wages.setText(QStringLiteral("PRACE"), QStringLiteral("Příprava vozidla k prodeji, mytí, technická kontrola"));
            wages.setText(QStringLiteral("CASTKA"), QStringLiteral("800"));
            // Extra preparation costs apply only to buyouts.
            wages.setText(QStringLiteral("DALSI_NAKLADY"), o.buyout ? QStringLiteral("1500") : QStringLiteral("0"));
            wages.post();
        }
    }
}

// Each series, commission (false) and buyout (true), continues after the highest counter among the
// orders taken in today's two-digit year. If no order of that series falls in this year, the
// series restarts at 1.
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
        // For example, a highest counter of 7 gives Poradi 8, and Cislo becomes "8", then "/" if
        // Lomitko is set, then the two-digit year.
        const int next = highest + 1;
        // The separator follows the existing Lomitko flag, which defaults to false when it is
        // missing. The flag itself is not changed.
        const QString separator = ini.flag(section, QStringLiteral("Lomitko"), false) ? QStringLiteral("/") : QString();
        ini.setText(section, QStringLiteral("Predcisli"), yy);
        ini.setText(section, QStringLiteral("Poradi"), number(next));
        ini.setText(section, QStringLiteral("Cislo"), number(next) + separator + yy);
    }
    // The file is written once, after both sections are updated.
    ini.save();
}

// Switches on the cash book, the wages and the warning about unfilled dates. createEnvironment
// writes these same DALSI keys as 0 for a new data directory.
void enableDemoSettings(const QString& dataDir)
{
    platform::IniFile ini(resolve(dataDir, QStringLiteral("INI\\parametry.ini")));
    ini.setInteger(QStringLiteral("DALSI"), QStringLiteral("Evidovat_Pokladnu"), 1);
    ini.setInteger(QStringLiteral("DALSI"), QStringLiteral("Evidovat_Mzdy"), 1);
    ini.setInteger(QStringLiteral("DALSI"), QStringLiteral("Upozornit_pov_ruc_nevyplnene"), 1);
    ini.save();
}

} // namespace vigilo::tools::demo
