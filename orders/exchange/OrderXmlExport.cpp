/*
 * Builds an XML description of one order and writes it as poj.xml. OrderRow loads an order's row
 * from PRIJETI, PREHLEDY and the two technical tables into texts keyed by upper-case field name.
 * Which technical table is used depends on VARIANTA_TS. XmlLines appends each line with an indent
 * chosen by the caller, and its party method writes the seller's and the buyer's blocks from the
 * field names in kSeller and kBuyer. document produces lines even for a missing order, with every
 * value empty. write refuses an order that PRIJETI lacks, and can copy the file to a directory
 * named in the ini file.
 */
#include "orders/exchange/OrderXmlExport.h"

#include "orders/OrderRecords.h"
#include "orders/TableNames.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace vigilo {

namespace {

// Compared with PREHLEDY's STAV_ZAKAZKY, and written as stav_zakazky when they match.
const QString kOnOffer = orders::OrderState::OnOffer;

// One row of the order as texts by field name; empty when the order is not in the table.
class OrderRow {
public:
    // When the number is not found, the map stays empty and every text() lookup gives an empty
    // string.
    OrderRow(store::Session& session, const QString& alias, const QString& tableName, const QString& number)
    {
        store::Table table(session, alias, tableName);
        if (!orders::OrderRecords::find(table, number))
            return;
        m_found = true;
        const auto& fields = table.fields();
        for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
            const store::FieldDef& def = fields[static_cast<size_t>(i)];
            // Logical fields become "1" or empty text, so flag() reads true only for "1".
            if (def.type == store::FieldType::Logical)
                m_values.insert(def.name.toUpper(), table.boolean(def.name) ? QStringLiteral("1") : QString());
            else if (def.type == store::FieldType::Date)
                m_values.insert(def.name.toUpper(), platform::Dates::isEmptyDate(table.date(def.name))
                                                        ? QString()
                                                        : platform::Dates::formatDate(table.date(def.name)));
            else
                m_values.insert(def.name.toUpper(), table.text(i));
        }
    }

    bool found() const { return m_found; }
    // Keys are upper-cased when loaded, so callers must pass names in upper case. An unknown name
    // gives an empty string.
    QString text(const char* field) const { return m_values.value(QString::fromLatin1(field)); }
    bool flag(const char* field) const { return !text(field).isEmpty(); }

private:
    bool m_found = false;
    QHash<QString, QString> m_values;
};

QString birthNumber(const QString& value)
{
    // The bare input mask becomes empty. Any other value loses only its underscores, so
    // "123456/78__" gives "123456/78".
    if (value == QLatin1String("______/____"))
        return {};
    QString out = value;
    return out.remove(QLatin1Char('_'));
}

QString postcode(const QString& value)
{
    // Only the fully empty mask is cleared. A partly filled one such as "123 4_" is written as it
    // is.
    return value == QLatin1String("___ __") ? QString() : value;
}

// The parties' extra data kept in VYKUP_REZERVA6: seller part "|" buyer part,
// each "citizenship#place of birth#sex".
struct PartyExtras {
    QString citizenship, placeOfBirth, sex;
};

PartyExtras partyExtras(const QString& part, bool privatePerson, int width)
{
    // Companies get no extras at all. For a person, "CZ#Brno#M" with width 60 gives "CZ", "Brno"
    // and "M", each cut to the width.
    if (!privatePerson)
        return {};
    return {OrderXmlExport::packedValue(part, QLatin1Char('#'), 0, width),
            OrderXmlExport::packedValue(part, QLatin1Char('#'), 1, width),
            OrderXmlExport::packedValue(part, QLatin1Char('#'), 2, width)};
}

// The fields of one party of the contract. The seller's and the buyer's
// blocks have one shape; they differ in their fields and in where a filled
// birth number of the statutory representative stands.
struct RepresentativeFields {
    const char* birthNumber;
    const char* idCard;
    const char* name;
    const char* address;
};

struct PartyFields {
    // the party as a person
    const char* birthNumber;
    const char* idCard;
    const char* birthDate;
    const char* title;
    const char* firstName;
    const char* surname;
    const char* street;
    const char* town;
    const char* postcode;
    const char* phone;
    const char* email;
    // its representative, with power of attorney for a person, statutory for a company
    RepresentativeFields representative;
    // the party as a company
    const char* companyId;
    const char* taxId;
    const char* companyName;
    const char* companyStreet;
    const char* companyTown;
    const char* companyPostcode;
    const char* companyPhone;
    const char* companyEmail;
    // True only for the buyer. There, a filled birth number of the statutory representative is
    // indented by 11 rather than 8. The power-of-attorney block always passes true.
    bool statutoryBirthNumberMovesIn;
};

// Names the PRIJETI fields that hold the seller's data.
const PartyFields kSeller{
    .birthNumber = "RC_PRODAVAJICIHO",
    .idCard = "COP_PRODAVAJICIHO",
    .birthDate = "DATNAROZ_PRODAVAJICIHO",
    .title = "TITUL_PRODAVAJICIHO",
    .firstName = "JMENO_PRODAVAJICIHO",
    .surname = "PRIJM_PRODAVAJICIHO",
    .street = "ULICE_PRODAVAJICIHO",
    .town = "MESTO_PRODAVAJICIHO",
    .postcode = "PSC_PRODAVAJICIHO",
    .phone = "TEL_PRODAVAJICIHO",
    .email = "EMAIL_PRODAVAJICIHO",
    .representative = {"RC_ZASTUPCE", "COP_ZASTUPCE", "JMENO_ZASTUPCE", "ADRESA_ZASTUPCE"},
    .companyId = "ICO_FIRMY",
    .taxId = "DIC_FIRMY",
    .companyName = "NAZEV_FIRMY",
    .companyStreet = "ULICE_FIRMY",
    .companyTown = "MESTO_FIRMY",
    .companyPostcode = "PSC_FIRMY",
    .companyPhone = "TEL_FIRMY",
    .companyEmail = "EMAIL_FIRMY",
    .statutoryBirthNumberMovesIn = false,
};

// Names the PRIJETI fields that hold the buyer's data, written in the same shape as the seller's.
const PartyFields kBuyer{
    .birthNumber = "RC_KUPUJICI",
    .idCard = "COP_KUPUJICI",
    .birthDate = "DATNAROZ_KUPUJICI",
    .title = "TITUL_KUPUJICI",
    .firstName = "JMENO_KUPUJICI",
    .surname = "PRIJM_KUPUJICI",
    .street = "ULICE_KUPUJICI",
    .town = "MESTO_KUPUJICI",
    .postcode = "PSC_KUPUJICI",
    .phone = "TEL_KUPUJICI",
    .email = "EMAIL_KUPUJICI",
    .representative = {"RC_ZAST_KUPUJICI", "COP_ZAST_KUPUJICI", "JMENO_ZAST_KUPUJICI", "ADRESA_ZAST_KUPUJICI"},
    .companyId = "ICO_KUPUJICI_FIR",
    .taxId = "DIC_KUPUJICI_FIRMY",
    .companyName = "NAZEV_KUPUJICI_FIR",
    .companyStreet = "ULICE_KUPUJICI_FIR",
    .companyTown = "MESTO_KUPUJICI_FIR",
    .companyPostcode = "PSC_KUPUJICI_FIR",
    .companyPhone = "TEL_KUPUJICI_FIR",
    .companyEmail = "EMAIL_KUPUJICI_FIR",
    .statutoryBirthNumberMovesIn = true,
};

// Collects output lines. It does not track nesting: each call states its own indent, and the
// caller writes the opening and closing tags that frame the blocks.
class XmlLines {
public:
    void fixed(const QString& line) { m_lines << line; }
    void element(int indent, const char* name, const QString& value)
    {
        // The value is escaped and the name is not. element(5, "vin", "A&B") gives "
        // <vin>A&#38;B</vin>".
        m_lines << QString(indent, QLatin1Char(' ')) + QLatin1Char('<') + QLatin1String(name) + QLatin1Char('>')
                + OrderXmlExport::escape(value) + QStringLiteral("</") + QLatin1String(name) + QLatin1Char('>');
    }
    void tabbedElement(const char* name, const QString& value)
    {
        // Indented by one tab instead of spaces. Only obchodni_jmeno is written this way.
        m_lines << QStringLiteral("\t<") + QLatin1String(name) + QLatin1Char('>') + OrderXmlExport::escape(value)
                + QStringLiteral("</") + QLatin1String(name) + QLatin1Char('>');
    }
    void emptyRepresentative()
    {
        // All four elements are indented by 11, including rodne_cislo.
        for (const char* name : {"rodne_cislo", "cislo_op", "jmeno_prijmeni", "adresa"})
            element(11, name, {});
    }
    // The birth number moves in by three once it holds something, where the block says so.
    void representative(const OrderRow& row, const RepresentativeFields& f, bool filledBirthNumberMovesIn)
    {
        const QString number = birthNumber(row.text(f.birthNumber));
        // An empty birth number stays at indent 8 even where the block moves a filled one to 11.
        element(filledBirthNumberMovesIn && !number.isEmpty() ? 11 : 8, "rodne_cislo", number);
        element(11, "cislo_op", row.text(f.idCard));
        element(11, "jmeno_prijmeni", row.text(f.name));
        element(11, "adresa", row.text(f.address));
    }
    // From the person's birth number to the end of the company block; the
    // representative blocks switch between filled and empty with the kind of party.
    void party(const OrderRow& row, const PartyFields& f, bool person, const QString& idCardIssuer,
               const PartyExtras& extras)
    {
        // Starts inside an <obcan> the caller has opened, and ends after </firma>. The caller
        // closes the party's outer element.
        element(8, "rodne_cislo", birthNumber(row.text(f.birthNumber)));
        element(8, "cislo_op", row.text(f.idCard));
        element(8, "op_vydan_kym", idCardIssuer);
        element(8, "datum_narozeni", row.text(f.birthDate));
        element(8, "titul", row.text(f.title));
        element(8, "jmeno", row.text(f.firstName));
        element(8, "prijmeni", row.text(f.surname));
        element(8, "ulice_cp", row.text(f.street));
        element(8, "obec", row.text(f.town));
        element(8, "psc", postcode(row.text(f.postcode)));
        element(8, "telefon", row.text(f.phone));
        element(8, "email", row.text(f.email));
        element(8, "obcanstvi", extras.citizenship);
        element(8, "misto_narozeni", extras.placeOfBirth);
        element(8, "pohlavi", extras.sex);
        fixed(QStringLiteral("        <zastupce_plna_moc>"));
        // The power-of-attorney representative is filled for a person and the statutory one for a
        // company. The other block gets four empty elements.
        if (person)
            representative(row, f.representative, true);
        else
            emptyRepresentative();
        fixed(QStringLiteral("        </zastupce_plna_moc>"));
        fixed(QStringLiteral("     </obcan>"));
        fixed(QStringLiteral("     <firma>"));
        element(8, "ico", row.text(f.companyId));
        element(8, "dic", row.text(f.taxId));
        tabbedElement("obchodni_jmeno", row.text(f.companyName));
        element(8, "ulice_cp", row.text(f.companyStreet));
        element(8, "obec", row.text(f.companyTown));
        element(8, "psc", postcode(row.text(f.companyPostcode)));
        element(8, "telefon", row.text(f.companyPhone));
        element(8, "email", row.text(f.companyEmail));
        fixed(QStringLiteral("        <zastupce_statutarni>"));
        if (person)
            emptyRepresentative();
        else
            representative(row, f.representative, f.statutoryBirthNumberMovesIn);
        fixed(QStringLiteral("        </zastupce_statutarni>"));
        fixed(QStringLiteral("     </firma>"));
    }
    // Moves the lines out, leaving the builder empty.
    QStringList take() { return std::move(m_lines); }

private:
    QStringList m_lines;
};

} // namespace

// The session and clock are kept by reference and must outlive the exporter.
OrderXmlExport::OrderXmlExport(store::Session& session, QString alias, const platform::Clock& clock)
    : m_session(session), m_alias(std::move(alias)), m_clock(clock)
{
}

QString OrderXmlExport::escape(const QString& value)
{
    QString out = value;
    // Ampersands become the numeric reference &#38;, and angle brackets become spaces. Only
    // apostrophes become an entity, and the character 0x1A is removed.
    out.replace(QLatin1Char('&'), QLatin1String("&#38;"));
    out.replace(QLatin1Char('<'), QLatin1Char(' '));
    out.replace(QLatin1Char('>'), QLatin1Char(' '));
    out.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    out.remove(QChar(0x1A));
    return out;
}

QString OrderXmlExport::packedValue(const QString& packed, QChar separator, int position, int width)
{
    // "a*b*c" at position 1 with width 50 gives "b". Position 5 gives empty text, and an empty
    // packed string gives empty text at position 0.
    const QStringList parts = packed.split(separator);
    return position < parts.size() ? parts[position].left(width) : QString();
}

QStringList OrderXmlExport::document(const QString& number) const
{
    // With orderRequired false, documentOf always returns a value, so the dereference always finds
    // one.
    return *documentOf(number, false);
}

std::optional<QStringList> OrderXmlExport::documentOf(const QString& number, bool orderRequired) const
{
    // PRIJETI is read first, so a missing order returns before the other tables are opened.
    const OrderRow prijeti(m_session, m_alias, orders::tableNames::kPrijeti, number);
    if (orderRequired && !prijeti.found())
        return std::nullopt;
    const OrderRow prehledy(m_session, m_alias, orders::tableNames::kPrehledy, number);
    const OrderRow tsVyb(m_session, m_alias, orders::tableNames::kTSvyb, number);
    const OrderRow tsCheck(m_session, m_alias, orders::tableNames::kTScheck, number);
    // "0" selects TSvyb. Any other value, including the empty text of a missing order, selects
    // TScheck.
    const OrderRow& technical = prijeti.text("VARIANTA_TS") == QLatin1String("0") ? tsVyb : tsCheck;

    const bool sellerPerson = prijeti.flag("OBCAN");
    const bool buyerPerson = prijeti.flag("OBCAN_KUPUJICI");
    const bool onOffer = prehledy.text("STAV_ZAKAZKY") == kOnOffer;

    // A '#'-packed text: position 8 gives the vehicle category and position 7 the number of axles.
    const QString vehicleData = prehledy.found() ? prehledy.text("REZ_PREHL5") : QString();
    const QString tipCars = prijeti.text("VYKUP_REZERVA1");
    // Values shorter than three characters are not split, so model, provedeni, pocet_mist and
    // kod_TIPC stay empty.
    const bool tipCarsPacked = tipCars.size() >= 3;
    auto tipCarsValue = [&](int position, int width) {
        return tipCarsPacked ? packedValue(tipCars, QLatin1Char('*'), position, width) : QString();
    };

    // At most 255 characters. Without '|', neither party gets extras. For example,
    // "CZ#Praha#M|SK#Nitra#Z" gives both parties three values each when both are persons.
    const QString parties = prijeti.text("VYKUP_REZERVA6").left(255);
    const qsizetype bar = parties.indexOf(QLatin1Char('|'));
    const PartyExtras seller = partyExtras(bar < 0 ? QString() : parties.left(bar).left(150), sellerPerson, 60);
    // The seller's part is cut to 150 characters and its values to 60. The buyer's part is kept
    // whole, with its values cut to 150.
    const PartyExtras buyer = partyExtras(bar < 0 ? QString() : parties.mid(bar + 1), buyerPerson, 150);

    const QString issuers = prijeti.text("PRIJ_REZERVA3").left(80);
    const qsizetype star = issuers.indexOf(QLatin1Char('*'));
    // The first '*' divides the seller's issuer from the buyer's, and without one the whole text
    // is the seller's. "A*B*C" gives "A" and "BC".
    const QString sellerIssuer = star < 0 ? issuers : issuers.left(star);
    const QString buyerIssuer = star < 0 ? QString() : issuers.mid(star + 1).remove(QLatin1Char('*'));

    QString provozOd = prijeti.text("PROVOZ_OD");
    // The underscores of an unfilled mask are removed from the date the vehicle entered service.
    provozOd.remove(QLatin1Char('_'));
    const QString month = prijeti.text("MESIC_VYROBY");

    XmlLines x;
    x.fixed(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1250\" ?>"));
    x.fixed(QStringLiteral("<Velmora xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" >"));
    x.fixed(QStringLiteral("  <Velmora_export>"));
    // The generation date and time come from the injected clock, not from the system clock.
    x.element(2, "generovano_dne", platform::Dates::formatDate(m_clock.today()));
    x.element(2, "generovano_cas", platform::Dates::formatTime(m_clock.now().time()));
    x.element(2, "zakazka_cislo", number);

    x.fixed(QStringLiteral("  <prodavajici>"));
    x.fixed(QStringLiteral("     <obcan>"));
    // Anything other than on offer is written as sold ("prodáno").
    x.element(5, "stav_zakazky", onOffer ? kOnOffer : QStringLiteral("prodáno"));
    // The person and company flags are always complements. A missing order is written as a
    // company.
    x.element(5, "obcan_vlastnik", sellerPerson ? QStringLiteral("1") : QStringLiteral("0"));
    x.element(5, "firma_vlastnik", sellerPerson ? QStringLiteral("0") : QStringLiteral("1"));
    x.party(prijeti, kSeller, sellerPerson, sellerIssuer, seller);
    x.fixed(QStringLiteral("  </prodavajici>"));

    x.fixed(QStringLiteral("  <vozidlo>"));
    x.element(5, "kategorie_vozidla", packedValue(vehicleData, QLatin1Char('#'), 8, 20));
    x.element(5, "druh", prijeti.text("DRUH_VOZIDLA"));
    x.element(5, "znacka", prijeti.text("ZNACKA_VOZIDLA"));
    x.element(5, "model", tipCarsValue(1, 50));
    x.element(5, "provedeni", tipCarsValue(2, 50));
    x.element(5, "vin", prijeti.text("VIN_VOZIDLA"));
    x.element(5, "uvedeni_do_provozu", provozOd);
    x.element(5, "rok_vyroby", prijeti.text("ROK_VYROBY"));
    x.element(5, "mesic_vyroby", month == QLatin1String("0") ? QString() : month);
    x.element(5, "registr_znacka", prijeti.text("REGISTR_ZNACKA"));
    x.element(5, "cislo_tp", prijeti.text("CIS_TP"));
    x.element(5, "cislo_otp", prijeti.text("CIS_OTP"));
    x.element(5, "pocet_majitelu", prijeti.text("POCET_MAJITELU"));
    x.element(5, "obsah_ccm", prijeti.text("OBSAH_MOTORU"));
    x.element(5, "pocet_mist", tipCarsValue(19, 20));
    x.element(5, "pocet_naprav", packedValue(vehicleData, QLatin1Char('#'), 7, 20));
    x.element(5, "kod_TIPC", tipCarsValue(0, 20));
    x.element(5, "pocet_valcu", technical.text("POCET_VALCU"));
    x.element(5, "stav_pocitace_km", prijeti.text("STAV_TACHOM"));
    x.element(5, "skutecne_najeto_km", prijeti.text("SKUTEC_NAJETO"));
    x.element(5, "vykon_motoru_kw", technical.text("VYKON"));
    x.element(5, "cislo_motoru", prijeti.text("CIS_MOTORU"));
    x.element(5, "palivo", prijeti.text("PALIVO"));
    x.element(5, "stk_platnost", prijeti.text("STK_DO"));
    x.element(5, "celkova_hmotnost_kg", prijeti.text("NOSNOST"));
    x.element(5, "barva", prijeti.text("BARVA_VOZIDLA"));
    x.element(5, "metaliza", prijeti.flag("METALIZA") ? QStringLiteral("1") : QStringLiteral("0"));
    x.element(5, "vybava_text", technical.text("VYBAVA"));
    x.element(5, "vybava_kod_tipcars", prijeti.text("VYKUP_REZERVA5"));
    x.fixed(QStringLiteral("  </vozidlo>"));

    x.fixed(QStringLiteral("  <kupujici>"));
    x.element(5, "obcan_kupujici", buyerPerson ? QStringLiteral("1") : QStringLiteral("0"));
    x.element(5, "firma_kupujici", buyerPerson ? QStringLiteral("0") : QStringLiteral("1"));
    x.element(5, "cislo_kup_smlouvy", prijeti.text("CIS_FAKTURY"));
    // The currency is always written as CZK.
    x.fixed(QStringLiteral("     <mena>CZK</mena>"));
    x.element(5, "datum_prodeje", prijeti.text("DATUM_FAKTURACE"));
    x.element(5, "faktur_cena", prijeti.text("KUPNI_CENA"));
    x.element(5, "zaloha", prijeti.text("ZALOHA_CENA"));
    x.element(5, "celkem_uhrada", prijeti.text("DOPLATEK_CENA"));
    x.element(5, "rozepsat_dph", prijeti.flag("ROZPIS_DPH") ? QStringLiteral("1") : QStringLiteral("0"));
    x.element(5, "castka_bez_dph", prijeti.text("KUPNI_CENA_BEZDPH"));
    x.element(5, "sazba_dph", prijeti.text("DPH_PROC"));
    x.element(5, "castka_dph", prijeti.text("KUPNI_CENA_DPH"));
    // An order on offer takes its selling price from PREHLEDY. Otherwise it takes the purchase
    // price from PRIJETI.
    x.element(5, "castka_vcetne_dph", onOffer ? prehledy.text("PRODEJ_CENA") : prijeti.text("KUPNI_CENA"));
    x.element(5, "forma_uhrady", prijeti.text("FAKT_FORMA_UHRADY"));
    x.element(5, "datum_splatnosti", prijeti.text("FAKTURACE_SPLATNOST"));
    // The buyer's <obcan> is opened here because party does not open it.
    x.fixed(QStringLiteral("     <obcan>"));
    x.party(prijeti, kBuyer, buyerPerson, buyerIssuer, buyer);
    x.fixed(QStringLiteral("  </kupujici>"));
    x.fixed(QStringLiteral("  </Velmora_export>"));
    x.fixed(QStringLiteral("</Velmora>"));
    return x.take();
}

OrderXmlExport::Written OrderXmlExport::write(const QString& orderNumber, const QString& programDirectory,
                                              const QString& copyDirectory) const
{
    // Here the order must exist in PRIJETI.
    const std::optional<QStringList> lines = documentOf(orderNumber, true);
    if (!lines)
        return Written::NoOrder;
    const QString target = platform::Paths::resolve(programDirectory, QStringLiteral("poj.xml"));
    // A UserError from writing the file becomes Refused. Other exceptions reach the caller.
    try {
        platform::TextFile::writeLines(target, *lines);
    } catch (const UserError&) {
        return Written::Refused;
    }
    // The copy is made only into an existing directory. The old copy is removed first, because
    // QFile::copy does not replace an existing file. Results are not checked, so Yes is returned
    // even if the copy failed.
    if (!copyDirectory.isEmpty() && QFileInfo(copyDirectory).isDir()) {
        const QString copy = platform::Paths::resolve(copyDirectory, QStringLiteral("poj.xml"));
        QFile::remove(copy);
        QFile::copy(target, copy);
    }
    return Written::Yes;
}

QString OrderXmlExport::copyDirectory(const QString& programDirectory)
{
    // Reads AdresarKopie from the XML section of Vigilo.ini in the program directory. The temp
    // directory plus /TEMP_ZURUV is passed as the fallback.
    const platform::IniFile ini(platform::Paths::resolve(programDirectory, QStringLiteral("Vigilo.ini")));
    return ini.text(QStringLiteral("XML"), QStringLiteral("AdresarKopie"), QDir::tempPath() + QStringLiteral("/TEMP_ZURUV"));
}

} // namespace vigilo
