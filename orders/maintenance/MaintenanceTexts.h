/*
 * Holds the bilingual texts of the maintenance operations, each a pair of a Czech and a Slovak
 * string: mode titles, button captions, hints for the reason field, the not-found message, the
 * deletion questions, the done messages and the amount label of the log line. Texts with a %1 are
 * completed through filled, which puts the same value into both languages, so the language can
 * still be chosen afterwards from the returned Text.
 */
#pragma once

#include "environment/Settings.h"

// The texts of the order maintenance operations; the window shows the
// mode titles and captions as MaintenanceMode gives them.
namespace vigilo::maintenance::texts {

using environment::Text;

// A text with its %1 filled in both languages.
inline Text filled(const Text& text, const QString& value)
{
    // QString::arg replaces the lowest-numbered placeholder, so a text holding only %1 gets the
    // value in each language; kDeleted filled with "123" reads "Zakázka číslo  123  byla
    // vymazána." in Czech and the matching Slovak sentence.
    return {text.cs.arg(value), text.sk.arg(value)};
}

// Caption of the confirmation questions; both languages use the same word here.
inline const Text kQuestionCaption{QStringLiteral("Pozor"), QStringLiteral("Pozor")};

// Mode set-up.
inline const Text kTitleSmazat{QStringLiteral("Výmaz vozidla z evidence"), QStringLiteral("Výmaz vozidla z evidencie")};
inline const Text kTitleStorno{QStringLiteral("Storno prodeje vozidla"), QStringLiteral("Storno prodaja vozidla")};
inline const Text kTitleZprVyk{QStringLiteral("Převod zprostředkování na výkup vozidla"),
                               QStringLiteral("Prevod sprostredkovania na výkup vozidla")};
inline const Text kTitleVykZpr{QStringLiteral("Převod vykoupeného vozidla na zprostředkování"),
                               QStringLiteral("Prevod vykúpeného vozidla na sprostredkovanie.")};
// Exists in Czech only; a Slovak window shows it too (see docs/maintenance.md).
inline const Text kTitlePrecZak{QStringLiteral("Přečíslování zakázky"), QStringLiteral("Přečíslování zakázky")};
// Each mode has a confirming caption and a cancelling one; in Slovak both cancelling captions are
// the same word.
inline const Text kButtonSmazat{QStringLiteral("Smazat"), QStringLiteral("Smazať")};
inline const Text kButtonNemazat{QStringLiteral("Nemazat"), QStringLiteral("Zrušiť")};
inline const Text kButtonProvest{QStringLiteral("Provést"), QStringLiteral("Previesť")};
inline const Text kButtonNeprovadet{QStringLiteral("Neprovádět"), QStringLiteral("Zrušiť")};
// Hints for the free-text field where the reason of a deletion or storno is written for printing.
inline const Text kReasonSmazat{QStringLiteral("Zde můžete zapsat a po-té vytisknout důvod výmazu vozidla z evidence."),
                                QStringLiteral("Tu môžete zapísať a potom vytlačiť dôvod výmaza vozidla z evidencie.")};
inline const Text kReasonStorno{QStringLiteral("Zde můžete zapsat a po-té vytisknout důvod STORNA prodeje vozidla."),
                                QStringLiteral("Tu môžete zapísať a potom vytlačiť dôvod STORNA predaja vozidla.")};
// Lookup.
inline const Text kOrderNotFound{QStringLiteral("Zakázka pod uvedeným číslem neexistuje !"),
                                 QStringLiteral("Zákazka pod uvedeným číslom neexistuje!")};

// Deletion.
inline const Text kDeleted{QStringLiteral("Zakázka číslo  %1  byla vymazána."),
                           QStringLiteral("Zakázka číslo  %1  bola vymazaná.")};
// Asked during a deletion after the order itself is gone, one question for the cash-book rows and
// one for the wage rows.
inline const Text kCashBookQuestion{
    QStringLiteral("Chcete odstranit informace o této zakázce i z pokladní knihy?"),
    QStringLiteral("Chcete odstrániť informácie o tejto zákazke aj z pokladničnej knihy?")};
inline const Text kWagesQuestion{QStringLiteral("Chcete odstranit informace o této zakázce i z evidence mezd?"),
                                 QStringLiteral("Chcete odstrániť informácie o tejto zákazke aj z evidencie mezd?")};

// Storno.
inline const Text kStornoDone{QStringLiteral("Zakázka číslo  %1  byla převedena zpět do nabízených vozidel."),
                              QStringLiteral("Zakázka číslo  %1  bola prevedená späť do ponúkaných vozidiel.")};

// The operation log.
inline const QString kLogAmount = QStringLiteral("  částka: ");

} // namespace vigilo::maintenance::texts
