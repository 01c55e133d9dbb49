/*
 * Each layout below is built once, on the first call to its function, as a function-local static,
 * and every later call returns a reference to that same object. The four order tables get the
 * shared order indexes through build, while the cash book and wages assemble their TableLayout
 * directly with rowsOfAnOrder. orderTables lists the four order tables as engine members under one
 * alias. overviewWatchIndex describes an index over two overview fields, kept apart from the table
 * layouts. Because callers walk the fields in the order declared here, inserting, removing or
 * reordering a field changes what each of those walks sees.
 */
#include "orders/OrderLayouts.h"

#include "orders/TableNames.h"

// The records program's order tables, field by field in declared order.
// Table creation, the transfer file and every walk over an order's fields
// take the layouts from here.

namespace vigilo::orders::layouts {

using store::FieldDef;
using store::IndexDef;
using store::alpha;
using store::autoinc;
using store::date;
using store::integer;
using store::logical;
using store::memo;

namespace {

// The cash book's and the wages' indexes: rows in entry order, found by their order.
std::vector<IndexDef> rowsOfAnOrder()
{
    // Two indexes are defined: "Index" on PORADI with its first flag set, and "Index_CIS_ZAK" on
    // CIS_ZAK with its second flag set. Each call returns a fresh vector, so every layout owns its
    // own copy.
    return {IndexDef{QStringLiteral("Index"), QStringLiteral("PORADI"), true, false},
            IndexDef{QStringLiteral("Index_CIS_ZAK"), QStringLiteral("CIS_ZAK"), false, true}};
}

// The definitions match rowsOfAnOrder field for field and flag for flag. They are separate
// functions, so editing one changes only the tables that call it: the four order tables here, or
// the cash book and wages there.
std::vector<IndexDef> orderIndexes()
{
    return {IndexDef{QStringLiteral("Index"), QStringLiteral("PORADI"), true, false},
            IndexDef{QStringLiteral("Index_CIS_ZAK"), QStringLiteral("CIS_ZAK"), false, true}};
}

// Only prijeti, prehledy, tsVyb and tsCheck go through this helper. The fields vector is moved
// into the layout rather than copied.
TableLayout build(const QString& name, std::vector<FieldDef> fields)
{
    return TableLayout{name, std::move(fields), orderIndexes()};
}

} // namespace

// The C++ rules for function-local statics ensure the layout is built exactly once, even if the
// first calls come from several threads. The returned reference stays valid until the program
// exits.
const TableLayout& prijeti()
{
    // PORADI is autoinc here, unlike the overview. Most amounts are stored as text: prices,
    // commissions and VAT use alpha with width 15, and birth dates are text of width 10. FOTKY is
    // a memo, so a photo list of any length fits. CIS_ZAK has width 10, the same as
    // kOrderNumberWidth in OrderNumber.h, which numberFault uses to reject longer numbers. The two
    // values must change together, or stored numbers would be cut short.
    static const TableLayout layout = build(tableNames::kPrijeti, {
        autoinc("PORADI"), alpha("CIS_ZAK", 10), alpha("TYP_SMLOUVY", 20), logical("OBCAN"),
        date("DATUM_PRIJETI"), alpha("RC_PRODAVAJICIHO", 11), alpha("COP_PRODAVAJICIHO", 10),
        alpha("TITUL_PRODAVAJICIHO", 10), alpha("JMENO_PRODAVAJICIHO", 20), alpha("PRIJM_PRODAVAJICIHO", 40),
        alpha("ULICE_PRODAVAJICIHO", 50), alpha("PSC_PRODAVAJICIHO", 6), alpha("MESTO_PRODAVAJICIHO", 35),
        alpha("POVERENAOBEC_PRODAV", 35), alpha("TEL_PRODAVAJICIHO", 35), alpha("EMAIL_PRODAVAJICIHO", 35),
        alpha("DATNAROZ_PRODAVAJICIHO", 10), alpha("JMENO_ZASTUPCE", 40), alpha("ADRESA_ZASTUPCE", 60),
        alpha("RC_ZASTUPCE", 11), alpha("COP_ZASTUPCE", 12), alpha("POZNAMKA_ZASTUPCE", 80),
        alpha("ICO_FIRMY", 10), alpha("DIC_FIRMY", 15), alpha("NAZEV_FIRMY", 40), alpha("ULICE_FIRMY", 50),
        alpha("PSC_FIRMY", 6), alpha("MESTO_FIRMY", 35), alpha("POVERENAOBEC_FIRMY", 35),
        alpha("TEL_FIRMY", 35), alpha("EMAIL_FIRMY", 35), alpha("WWW_FIRMY", 40), alpha("VIN_VOZIDLA", 17),
        alpha("DRUH_VOZIDLA", 20), alpha("ZNACKA_VOZIDLA", 20), alpha("TYP_VOZIDLA", 30),
        alpha("MESIC_VYROBY", 2), alpha("ROK_VYROBY", 10), alpha("PROVOZ_OD", 15), alpha("CIS_MOTORU", 15),
        alpha("CIS_TP", 15), alpha("CIS_OTP", 15), alpha("OBSAH_MOTORU", 6), alpha("STAV_TACHOM", 10),
        alpha("SKUTEC_NAJETO", 10), alpha("BARVA_VOZIDLA", 15), logical("METALIZA"),
        alpha("POCET_MAJITELU", 2), alpha("PALIVO", 15), alpha("STK_DO", 10), alpha("NOSNOST", 7),
        alpha("REGISTR_ZNACKA", 12), alpha("KVOZIDLU_PREDANO", 90), alpha("KVOZIDLU_CHYBI", 90),
        alpha("PROVIZE_PROCENTY", 4), alpha("PROVIZE_CASTKOU", 7), alpha("PRODEJNI_CENA", 15),
        alpha("PODEJCENA_SLOVY", 70), logical("SLEVA"), date("DATUM_SLEVY"), alpha("POSLEVE_CENA", 15),
        alpha("POSLEVE_SLOVY", 70), alpha("PENIZE_ZA_VOZIDLO", 80), alpha("PLATNOST_SMLOUVY", 40),
        alpha("POZNAMKA_SMLOUVA", 90), alpha("VARIANTA_TS", 2), alpha("PRIJ_REZERVA1", 80),
        alpha("PRIJ_REZERVA2", 80), alpha("PRIJ_REZERVA3", 80), alpha("PRIJ_REZERVA4", 255),
        alpha("PRIJ_REZERVA5", 255), alpha("PRIJ_REZERVA6", 255), alpha("PRIJ_REZERVA7", 255),
        alpha("PRIJ_REZERVA8", 255), alpha("PRIJ_REZERVA9", 255), alpha("PRIJ_REZERVA10", 255),
        alpha("VYKUP_PRODEJNI_CENA", 15), alpha("VYKUP_PODEJCENA_SLOVY", 70), date("VYKUP_DATUM_SPLATNOSTI"),
        alpha("VYKUP_FORMA_UHRADY", 80), alpha("VYKUP_POZNAMKA_SMLOUVA", 90), alpha("VYKUP_REZERVA1", 255),
        alpha("VYKUP_REZERVA2", 255), alpha("VYKUP_REZERVA3", 255), alpha("VYKUP_REZERVA4", 255),
        alpha("VYKUP_REZERVA5", 255), alpha("VYKUP_REZERVA6", 255), alpha("VYKUP_REZERVA7", 255),
        alpha("VYKUP_REZERVA8", 255), alpha("VYKUP_REZERVA9", 255), alpha("VYKUP_REZERVA10", 255),
        alpha("CIS_FAKTURY", 10), alpha("TYP_FAKTURY", 20), logical("OBCAN_KUPUJICI"),
        date("DATUM_FAKTURACE"), alpha("RC_KUPUJICI", 11), alpha("COP_KUPUJICI", 10),
        alpha("TITUL_KUPUJICI", 10), alpha("JMENO_KUPUJICI", 40), alpha("PRIJM_KUPUJICI", 20),
        alpha("ULICE_KUPUJICI", 50), alpha("PSC_KUPUJICI", 6), alpha("MESTO_KUPUJICI", 35),
        alpha("POVERENAOBEC_KUPUJICI", 35), alpha("TEL_KUPUJICI", 35), alpha("EMAIL_KUPUJICI", 35),
        alpha("DATNAROZ_KUPUJICI", 10), alpha("JMENO_ZAST_KUPUJICI", 40), alpha("ADRESA_ZAST_KUPUJICI", 60),
        alpha("RC_ZAST_KUPUJICI", 11), alpha("COP_ZAST_KUPUJICI", 12), alpha("POZNAMKA_ZAST_KUPUJICI", 80),
        alpha("ICO_KUPUJICI_FIR", 10), alpha("DIC_KUPUJICI_FIRMY", 15), alpha("NAZEV_KUPUJICI_FIR", 40),
        alpha("ULICE_KUPUJICI_FIR", 50), alpha("PSC_KUPUJICI_FIR", 6), alpha("MESTO_KUPUJICI_FIR", 35),
        alpha("POVOBEC_KUPUJICI_FIR", 35), alpha("TEL_KUPUJICI_FIR", 35), alpha("EMAIL_KUPUJICI_FIR", 35),
        alpha("WWW_KUPUJICI_FIR", 40), alpha("ICO_LEAS_SPOL", 30), alpha("DIC_LEAS_SPOL", 15),
        alpha("NAZEV_LEAS_SPOL", 60), alpha("SIDLO_LEAS_SPOL", 80), alpha("PROVIZE_PROC_FAK", 4),
        alpha("PROVIZE_CASTKOU_FAK", 7), alpha("KUPNI_CENA", 15), alpha("KUPNI_CENA_SLOVY", 70),
        alpha("ZALOHA_CENA", 15), alpha("ZALOHA_SLOVY", 70), alpha("DOPLATEK_CENA", 15),
        alpha("CISLO_ZALFAK", 20), alpha("PARKOVNE_DENNI", 15), alpha("PARKOVNE_PAUSALEM", 15),
        alpha("PARKOVNE_CELKEM", 15), alpha("PARKOVNE__SLOVY", 70), logical("DPH_KOEFICIENTEM"),
        logical("ROZPIS_DPH"), alpha("DPH_PROC", 4), alpha("KUPNI_CENA_BEZDPH", 15),
        alpha("KUPNI_CENA_DPH", 15), alpha("NAHRAZUJE_TP_DO", 20), alpha("FAKTURA_POZNAMKA", 255),
        alpha("FAKTURU_SEPSAL", 40), date("FAKTURACE_SPLATNOST"), alpha("FAKT_FORMA_UHRADY", 80),
        memo("FOTKY"), alpha("PROVIZE_CELKEM", 15), logical("PROVIZE_BEZDPH"), alpha("VNABIDCE_DNU", 5),
        alpha("VR_BEZPOPLATKU_POZN", 80), alpha("PROVEDENE_SLEVY", 80), date("VYPLACENO_DNE"),
        alpha("VYPLACENI_FORMA", 80), alpha("VYPLACENO_KOMU", 80), logical("VYPLACENO_MAJITELI"),
        alpha("VYPLACENI_POZNAMKA", 80), alpha("VYPL_CENA_PRODEJNI", 15), alpha("VYPL_CENA_PROVIZE", 15),
        alpha("VYPL_CENA_POSTOVNE", 15), alpha("VYPL_CELKEM", 15), date("DOKL_ODESL_DNE1"),
        date("DOKL_ODESL_DNE2"), date("DOKL_ODESL_DNE3"), alpha("DOKL_ODESL_KAM1", 40),
        alpha("DOKL_ODESL_KAM2", 40), alpha("DOKL_ODESL_KAM3", 40), alpha("DOKL_ODESL_POZN1", 40),
        alpha("DOKL_ODESL_POZN2", 40), alpha("DOKL_ODESL_POZN3", 40), alpha("CIS_FAKT_VYPLATA", 30),
        alpha("AKTUAL_CENA", 15), alpha("VYPL_POPLAT1_TEXT", 30), alpha("VYPL_POPLAT1_KC", 15),
        alpha("VYPL_POPLAT2_TEXT", 30), alpha("VYPL_POPLAT2_KC", 15), alpha("VYPL_POPLAT3_TEXT", 30),
        alpha("VYPL_POPLAT3_KC", 15), alpha("FAKTURA_REZERVA3", 80), alpha("FAKTURA_REZERVA4", 80),
        alpha("FAKTURA_REZERVA5", 255), alpha("FAKTURA_REZERVA6", 255), alpha("FAKTURA_REZERVA7", 80),
        alpha("FAKTURA_REZERVA8", 80), alpha("FAKTURA_REZERVA9", 80), alpha("FAKTURA_REZERVA10", 80)
    });
    // The same object is returned every time, so no caller may expect a private copy.
    return layout;
}

// In this table PORADI is a plain integer, not autoinc. New rows get their value from
// OrderRecords::nextPoradi, which takes the last row's PORADI plus one, or 1 in an empty table.
const TableLayout& prehledy()
{
    // The eight REZ_ fields, from REZ_JMENO to REZ_POZN, are the ones named in kReservationFields
    // in OrderRecords.cpp. REZ_DOKDY is the only date among them, so clearing it stores a null
    // rather than empty text. PRODEJ_CENA and SLEVA_CENA are integers here, while the intake table
    // keeps prices as text.
    static const TableLayout layout = build(tableNames::kPrehledy, {
        integer("PORADI"), alpha("CIS_ZAK", 10), alpha("ZNACKA_TYP", 30), alpha("ROKVYR", 10),
        alpha("TACH_KM", 8), integer("PRODEJ_CENA"), date("DAT_PRIJETI"), alpha("TYP_SMLOUVY", 25),
        integer("SLEVA_CENA"), date("DAT_SLEVY"), logical("JIZ_SLEVENO"), alpha("BARVA", 20),
        alpha("SPZ", 12), alpha("PALIVO", 20), alpha("STK_DO", 10), alpha("OBSAH", 8), alpha("VYKON", 5),
        alpha("VIN", 17), alpha("PRODAVAJICI", 60), alpha("STAV_ZAKAZKY", 20), alpha("REZ_JMENO", 25),
        alpha("REZ_TEL", 20), alpha("REZ_ADRESA", 40), alpha("REZ_RC_ICO", 20), alpha("REZ_EMAIL", 40),
        date("REZ_DOKDY"), alpha("REZ_ZALOHA", 15), alpha("REZ_POZN", 70), alpha("TYP_FAKTURY", 20),
        date("DAT_PRODEJE"), alpha("FAKTUROVANA_CENA", 18), alpha("PROVIZE_KC", 15), alpha("CASTKADPH", 15),
        date("DAT_VYPLACENI"), alpha("KUPUJICI", 60), alpha("POZNAMKA", 70), memo("FOTKY"),
        alpha("SLEVY", 250), alpha("ARCHIV", 150), alpha("REZ_PREHL2", 70), alpha("CIS_FAKTURY", 15),
        alpha("PROVOZ_OD", 15), alpha("PRIJEM_UZIVATEL", 20), alpha("FAKTURACE_UZIVATEL", 20),
        alpha("REZ_PREHL3", 70), alpha("REZ_PREHL4", 70), alpha("REZ_PREHL5", 70), alpha("REZ_PREHL6", 70),
        alpha("REZ_PREHL7", 70), alpha("REZ_PREHL8", 70), alpha("REZ_PREHL9", 70), alpha("REZ_PREHL10", 70)
    });
    return layout;
}

// Free descriptions of each part are held in text fields of width 50 to 110. TSv_MOTOR, KAROSERIE
// and Vybava are memos.
const TableLayout& tsVyb()
{
    static const TableLayout layout = build(tableNames::kTSvyb, {
        autoinc("PORADI"), alpha("CIS_ZAK", 10), memo("TSv_MOTOR"), alpha("VYKON", 6),
        alpha("POCET_VALCU", 2), alpha("PALIVO_SPOTREBA", 4), alpha("MOTOR_NETESNOST", 50),
        alpha("MOTOR_OLEJ", 50), alpha("MOTOLEJ_VYMENA", 6), alpha("MOTOLEJ_SPOTREBA", 30),
        alpha("VYFUK", 90), alpha("CHLAZENI", 90), alpha("SPOJKA", 110), alpha("PREVODOVKA", 110),
        alpha("POCET_PREVSTUPNU", 2), alpha("PREVODOVY_OLEJ", 50), alpha("PREVODOVKA_NETESN", 30),
        alpha("RIZENI", 110), alpha("ZADNI_NAPRAVA", 110), alpha("ROZVODOVKA", 110), alpha("BRZDY", 110),
        alpha("ELEKTRICKA_SOUSTAVA", 110), alpha("AKUMULATOR", 60), alpha("AKUMULATOR_STARI", 2),
        memo("KAROSERIE"), alpha("POCET_DVERI", 2), alpha("LAK", 100), alpha("INTERIER", 100),
        alpha("EXTERIER", 80), alpha("KOLA", 100), memo("Vybava"), alpha("TSTAV_POZNAMKA", 255),
        alpha("TECHNIK_JMENO", 40), alpha("SMLOUVU_SEPSAL", 40), alpha("TSV_REZERVA1", 70),
        alpha("TSV_REZERVA2", 70), alpha("TSV_REZERVA3", 70), alpha("TSV_REZERVA4", 70),
        alpha("TSV_REZERVA5", 70), alpha("TSV_REZERVA6", 70), alpha("TSV_REZERVA7", 70),
        alpha("TSV_REZERVA8", 70), alpha("TSV_REZERVA9", 70), alpha("TSV_REZERVA10", 70)
    });
    return layout;
}

// Most of the checklist is logical fields, one per finding. The four KOLA_ fields of width 2 and
// KOLA_REZERVO of width 3 are text, as is AKUM_STARI.
const TableLayout& tsCheck()
{
    static const TableLayout layout = build(tableNames::kTScheck, {
        autoinc("PORADI"), alpha("CIS_ZAK", 10), logical("MOTOR_PUVODNI"), logical("MOTOR_VYMENENY"),
        logical("MOTOR_HLUCNY"), logical("MOTOR_VYZAD_SERIZ"), logical("MOTOR_VYZAD_OPRAVU"),
        logical("MOTOR_UNIK_OLEJE"), alpha("VYKON", 7), alpha("POCET_VALCU", 2), alpha("MOTOR_OLEJ", 30),
        alpha("MOTOLEJ_VYMENA", 8), logical("MOTOLEJ_NUTNAVYMENA"), alpha("PALIVO_SPOTREBA", 4),
        logical("VYFUK_PUVODNI"), logical("VYFUK_NUTNAVYM"), logical("VYFUK_VYMENENY"),
        logical("VYFUK_NETESNOST"), logical("VYFUK_KATALYZATOR"), logical("KARBURATOR"),
        logical("VSTRIKOVANI"), alpha("CHLADICI_KAPALINA", 20), logical("CHLAZENI_NETESNOST"),
        logical("CHL_KONTR_HUSTOTY"), alpha("MOTOR_POZNAMKA", 90), logical("SPOJKA_PUVODNI"),
        logical("SPOJKA_VYMENENA"), logical("SPOJKA_PROKLUZUJE"), logical("SPOJKA_HLUC_LOZISKO"),
        logical("SPOJKA_VYZAD_SERIZ"), logical("SPOJKA_VYZAD_OPRAVU"), alpha("SPOJKA_POZNAMKA", 90),
        logical("PREVOD_PUVODNI"), logical("PREVOD_VYMENENA"), logical("PREVOD_HLUCNA"),
        logical("PREVOD_ZAVADA"), logical("PREVOD_NETESNOST"), logical("PREVOD_KONTROLEJE"),
        logical("PREVOD_VYZAD_OPRAVU"), logical("PREVOD_AUTOMT"), alpha("POCET_PREVSTUPNU", 2),
        alpha("PREVOD_POZNAMKA", 80), logical("ROZVODOV_PUVODNI"), logical("ROZVODOV_NETESNOST"),
        logical("ROZVODOV_VYZAD_OPRAVU"), alpha("ROZVODOV_POZNAMKA", 70), logical("PNAPR_PUVODNI"),
        logical("PNAPR_VULE_ULOZ"), logical("PNAPR_VULE_LOZIS"), logical("PNAPR_VADNE_TLUM"),
        logical("PNAPR_VYZAD_OPRAVU"), logical("PNAPR_VYMEN_CEPY"), logical("ZNAPR_PUVODNI"),
        logical("ZNAPR_VULE_ULOZ"), logical("ZNAPR_VULE_LOZIS"), logical("ZNAPR_VADNE_TLUM"),
        logical("ZNAPR_VYZAD_OPRAVU"), logical("RIZENI_SERVO"), alpha("NAPR_POZNAMKA", 80),
        logical("BRZDY_PUVODNI"), logical("BRZDY_SNIZ_UCINN"), logical("BRZDY_PR_DESTICKY"),
        logical("BRZDY_ZAD_OBLOZ"), logical("BRZDY_RUC_NEUCINNA"), logical("BRZDY_VYZAD_OPRAVU"),
        logical("BRZDY_ABS"), logical("BRZDY_KOROZE"), alpha("BRZDY_POZNAMKA", 80), logical("ELSOU_PUVODNI"),
        logical("ELSOU_DROBNE_ZAVADY"), logical("ELSOU_VYZAD_OPRAVU"), logical("AKUM_PUVODNI"),
        logical("AKUM_VYMENENY"), logical("AKUM_NEDRZI_KAPAC"), alpha("AKUM_STARI", 2),
        alpha("ELSOU_POZNAMKA", 80), logical("KAROS_SAMONOSNA"), logical("KAROS_RAM"),
        logical("KAROS_PUVODNI"), logical("KAROS_VYMENENA"), logical("KAROS_POOPRAVE"),
        logical("KAROS_VYZAD_OPRAVU"), logical("KAROS_DEFORMACE"), logical("KAROS_KOROZE"),
        alpha("KAROS_POCET_DVERI", 2), alpha("KAROS_POZNAMKA", 80), logical("LAK_PUVODNI"),
        logical("LAK_NOVY"), logical("LAK_OPRAVOVANY"), logical("LAK_ODERKY"), logical("LAK_PUCHYRE"),
        logical("LAK_ZASLY"), logical("LAK_ZACHOVALY"), logical("INTER_ZACHOVALY"),
        logical("INTER_DROB_POSKOZ"), logical("INTER_ZNACNE_POSKOZ"), logical("INTER_ZNECISTENY"),
        logical("INTER_POTAHY"), logical("INTER_VYZAD_OPRAVU"), logical("EXTER_DROB_POSKOZ"),
        logical("EXTER_POSK_NARAZN"), logical("EXTER_POSKR_SKLO"), alpha("EXTER_POZNAMKA", 80),
        logical("KOLA_DISKOVA"), logical("KOLA_LITA"), logical("KOLA_SDUSI"), logical("KOLA_NEODPOVID_TP"),
        alpha("KOLA_LP", 2), alpha("KOLA_PP", 2), alpha("KOLA_LZ", 2), alpha("KOLA_PZ", 2),
        alpha("KOLA_REZERVO", 3), memo("Vybava"), alpha("TSTAV_POZNAMKA", 255), alpha("TECHNIK_JMENO", 40),
        alpha("SMLOUVU_SEPSAL", 40), alpha("TSX_REZERVA1", 70), alpha("TSX_REZERVA2", 70),
        alpha("TSX_REZERVA3", 70), alpha("TSX_REZERVA4", 70), alpha("TSX_REZERVA5", 70),
        alpha("TSX_REZERVA6", 70), alpha("TSX_REZERVA7", 70), alpha("TSX_REZERVA8", 70),
        alpha("TSX_REZERVA9", 70), alpha("TSX_REZERVA10", 70)
    });
    return layout;
}

// Cash book rows: the order's rows are picked by CIS_ZAK, which OrderRecords::deleteAllRows uses
// to remove all of them at once. The amounts PRIJEM and VYDEJ are text of width 15.
const TableLayout& pokladna()
{
    static const TableLayout layout{tableNames::kPokladna,
        {autoinc("PORADI"), alpha("CIS_ZAK", 10), date("DATUM"), alpha("DOKLAD", 20), alpha("TEXT", 80),
         alpha("PRIJEM", 15), alpha("VYDEJ", 15)},
        rowsOfAnOrder()};
    return layout;
}

// Wages rows follow the same shape as the cash book: PORADI, CIS_ZAK and DATUM, then the worker,
// the work and two amounts as text.
const TableLayout& mzdy()
{
    static const TableLayout layout{tableNames::kMzdy,
        {autoinc("PORADI"), alpha("CIS_ZAK", 10), date("DATUM"), alpha("PRACOVNIK", 40), alpha("PRACE", 80),
         alpha("CASTKA", 15), alpha("DALSI_NAKLADY", 15)},
        rowsOfAnOrder()};
    return layout;
}

// The index is named "vigilo_watch" and covers STAV_ZAKAZKY and then DAT_SLEVY, both fields of the
// overview layout. It is built once and lives as long as the program.
const QueryIndex& overviewWatchIndex()
{
    static const QueryIndex index{QStringLiteral("vigilo_watch"),
                                  {QStringLiteral("STAV_ZAKAZKY"), QStringLiteral("DAT_SLEVY")}};
    return index;
}

} // namespace vigilo::orders::layouts

namespace vigilo::orders {

// Only the four per-order tables are listed, in the order prijeti, prehledy, tsVyb, tsCheck; the
// cash book and wages are not included. Each member pairs the given alias with a table name.
std::vector<store::Engine::Member> orderTables(const QString& alias)
{
    std::vector<store::Engine::Member> members;
    // Calling each layout function here also builds that layout, if this is its first use.
    for (const store::TableLayout* layout : {&layouts::prijeti(), &layouts::prehledy(), &layouts::tsVyb(), &layouts::tsCheck()})
        members.push_back({alias, layout->tableName});
    return members;
}

} // namespace vigilo::orders
