/*
 * Cancels the sale of an order by writing fixed values over its intake and overview rows, in one
 * transaction spanning both tables. The intake row loses its invoice, buyer, representative,
 * leasing and invoice-amount fields, and a few flags and dates are set to fixed values. The
 * overview row goes back to the on-offer state, with its reservation, sale fields and dates
 * emptied. The closing message depends only on whether the overview change touched a row.
 */
#include "orders/maintenance/OrderStorno.h"

#include "orders/OrderRecords.h"
#include "orders/maintenance/MaintenanceTexts.h"
#include "platform/Dates.h"
#include "store/Transaction.h"

namespace vigilo::maintenance {

using platform::Dates::emptyDate;

const QStringList& OrderStorno::clearedIntakeFields()
{
    // The immediately invoked lambda builds the list once, on the first call, and later calls
    // share it.
    static const QStringList fields = [] {
        QStringList f{
            // invoice
            "CIS_FAKTURY", "TYP_FAKTURY",
            // buyer as a person
            "RC_KUPUJICI", "COP_KUPUJICI", "TITUL_KUPUJICI", "JMENO_KUPUJICI", "PRIJM_KUPUJICI", "ULICE_KUPUJICI",
            "PSC_KUPUJICI", "MESTO_KUPUJICI", "POVERENAOBEC_KUPUJICI", "TEL_KUPUJICI", "EMAIL_KUPUJICI",
            "DATNAROZ_KUPUJICI",
            // buyer as a company
            "ICO_KUPUJICI_FIR", "DIC_KUPUJICI_FIRMY", "NAZEV_KUPUJICI_FIR", "ULICE_KUPUJICI_FIR", "PSC_KUPUJICI_FIR",
            "MESTO_KUPUJICI_FIR", "POVOBEC_KUPUJICI_FIR", "TEL_KUPUJICI_FIR", "EMAIL_KUPUJICI_FIR", "WWW_KUPUJICI_FIR",
            // buyer's representative
            "JMENO_ZAST_KUPUJICI", "ADRESA_ZAST_KUPUJICI", "RC_ZAST_KUPUJICI", "COP_ZAST_KUPUJICI",
            // leasing company
            "ICO_LEAS_SPOL", "DIC_LEAS_SPOL", "NAZEV_LEAS_SPOL", "SIDLO_LEAS_SPOL",
            // invoice amounts and texts
            "PROVIZE_PROC_FAK", "PROVIZE_CASTKOU_FAK", "KUPNI_CENA", "VYPL_CENA_PRODEJNI", "VYPL_CENA_PROVIZE",
            "KUPNI_CENA_SLOVY", "ZALOHA_CENA", "DOPLATEK_CENA", "CISLO_ZALFAK", "DPH_PROC", "KUPNI_CENA_BEZDPH",
            "KUPNI_CENA_DPH", "FAKTURA_POZNAMKA", "FAKT_FORMA_UHRADY", "FAKTURU_SEPSAL", "PROVIZE_CELKEM",
            "VNABIDCE_DNU", "VR_BEZPOPLATKU_POZN", "PARKOVNE_DENNI", "PARKOVNE_PAUSALEM", "PARKOVNE_CELKEM",
            "PARKOVNE__SLOVY", "CIS_FAKT_VYPLATA", "VYPL_CELKEM", "NAHRAZUJE_TP_DO"};
        // Adds FAKTURA_REZERVA3 through FAKTURA_REZERVA10, eight fields in all. Numbers 1 and 2
        // are left untouched.
        for (int i = 3; i <= 10; ++i)
            f << QStringLiteral("FAKTURA_REZERVA%1").arg(i);
        return f;
    }();
    return fields;
}

// Neither row is read: the storno sets the same values whatever they held.
void OrderStorno::clearIntake(store::Table& prijeti, const QString& number)
{
    store::FieldValues cleared;
    for (const QString& field : clearedIntakeFields())
        cleared.text(field, QString());
    // Not every field ends empty: POZNAMKA_ZAST_KUPUJICI gets "_", OBCAN_KUPUJICI becomes true,
    // the three flags become false, and both invoice dates get the empty date.
    cleared.text(QStringLiteral("POZNAMKA_ZAST_KUPUJICI"), QStringLiteral("_"));
    cleared.boolean(QStringLiteral("OBCAN_KUPUJICI"), true);
    for (const char* flag : {"ROZPIS_DPH", "DPH_KOEFICIENTEM", "PROVIZE_BEZDPH"})
        cleared.boolean(QString::fromLatin1(flag), false);
    cleared.date(QStringLiteral("DATUM_FAKTURACE"), emptyDate());
    cleared.date(QStringLiteral("FAKTURACE_SPLATNOST"), emptyDate());
    // All collected values go to the rows of the number in one changeRows call. Its count of
    // changed rows is not used here.
    orders::OrderRecords::changeRows(prijeti, number, cleared);
}

bool OrderStorno::returnOverviewToOffer(store::Table& prehledy, const QString& number)
{
    store::FieldValues offered;
    offered.text(QStringLiteral("STAV_ZAKAZKY"), orders::OrderState::OnOffer);
    // clearReservation adds its fields to the same value set, so the reservation is emptied in the
    // same write as the state.
    orders::OrderRecords::clearReservation(offered);
    for (const char* field : {"TYP_FAKTURY", "FAKTUROVANA_CENA", "PROVIZE_KC", "CIS_FAKTURY", "CASTKADPH", "KUPUJICI",
                              "FAKTURACE_UZIVATEL"})
        offered.text(QString::fromLatin1(field), QString());
    offered.date(QStringLiteral("DAT_PRODEJE"), emptyDate());
    offered.date(QStringLiteral("DAT_VYPLACENI"), emptyDate());
    // True when at least one overview row of the number changed. run uses this to decide whether
    // to report.
    return orders::OrderRecords::changeRows(prehledy, number, offered) > 0;
}

void OrderStorno::run(const QString& number)
{
    // With an empty number, no transaction is opened and nothing changes.
    if (number.isEmpty())
        return;
    const QString alias = m_data.alias();
    bool listed = false;
    {
        // Both rows of the sale change together.
        store::Transaction transaction(m_context.session, {{alias, m_data.TablePrijeti.tableName()},
                                                           {alias, m_data.TablePrehledy.tableName()}});
        store::Table prijeti(transaction, alias, m_data.TablePrijeti.tableName());
        store::Table prehledy(transaction, alias, m_data.TablePrehledy.tableName());
        clearIntake(prijeti, number);
        listed = returnOverviewToOffer(prehledy, number);
        // The commit covers both tables. Without an overview row, the intake row may still have
        // been cleared, yet no message follows.
        transaction.commit();
    }
    if (listed)
        m_context.warn(texts::filled(texts::kStornoDone, number));
}

} // namespace vigilo::maintenance
