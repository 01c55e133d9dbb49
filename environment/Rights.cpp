/*
 * Decides whether the signed-in user category of the records program holds a named right, and
 * reports any refusal in a warning box. check reads the category code as the last character of the
 * first line of Volba.TXT and turns the right key into a column with positionOf. It then looks
 * that column up in the category's row of BIN.DDD, where '1' grants the right.
 */
#include "environment/Rights.h"

#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace vigilo::environment {

using platform::LineReader;
using platform::Paths::resolve;

namespace {

const Text kDamaged{QStringLiteral("Soubor BIN.DDD je porušen - kontaktujte autory programu !"),
                    QStringLiteral("Súbor BIN.DDD je porušený - kontaktujte autorov programu!")};
const Text kRefusedCaption{QStringLiteral(" Upozornění ..."), QStringLiteral(" Upozornenie ...")};

// The category name is placed in parentheses. It is empty when BIN.DDD could not be read or the
// code is not one of 'a' to 'd'.
QString refusal(Language language, const QString& category)
{
    if (language == Language::Slovak)
        return QStringLiteral("Na vstup do tejto časti programu nemáte oprávnenie - ste užívateľská kategória  (")
            + category + QStringLiteral("). ");
    return QStringLiteral("Pro vstup do této části programu nemáte oprávnění - jste uživatelská kategorie  (")
        + category + QStringLiteral("). ");
}

} // namespace

Rights::Rights(QString installationRoot, QString windowsDirectory, Language language, ui::Dialogs& dialogs)
    : m_installationRoot(std::move(installationRoot)),
      m_windowsDirectory(std::move(windowsDirectory)),
      m_language(language),
      m_dialogs(dialogs)
{
}

// The position is the array index plus one, so "SMAZ_DB" is 7. The null slot leaves position 15
// matched by no key.
int Rights::positionOf(const QString& rightKey)
{
    static const char* const keys[] = {"SMAZ_VOZ",     "ZM_HLAV",   "ZM_PARAM",    "NAST_CISZAK", "NAST_CISFAK",
                                       "UPR_TISKSABL", "SMAZ_DB",   "VYPL_PEN",    "PRENOS_DOS",  "TISK_PREH",
                                       "VSTUP_ARCHIV", "STORNO_PROD", "STORNO_VRAC", "SLEVY_VOZ",  nullptr,
                                       "OBN_ZAL",      "STATISTIKA", "UZIVATELE"};
    for (int i = 0; i < static_cast<int>(std::size(keys)); ++i) {
        if (keys[i] && rightKey == QLatin1String(keys[i]))
            return i + 1;
    }
    return 0;
}

// The names are Czech whatever the language.
QString Rights::categoryName(QChar code)
{
    switch (code.unicode()) {
    case 'a': return QStringLiteral("majitel");
    case 'b': return QStringLiteral("technik");
    case 'c': return QStringLiteral("administrativní pracovník");
    case 'd': return QStringLiteral("nepřihlášený uživatel");
    default: return {};
    }
}

bool Rights::check(const QString& rightKey) const
{
    // Without Volba.TXT, or with an empty first line, nobody is signed in and the right is
    // granted.
    auto volba = LineReader::open(resolve(m_windowsDirectory, QStringLiteral("Volba.TXT")));
    if (!volba)
        return true;
    const QString signedIn = volba->next(30);
    if (signedIn.isEmpty())
        return true;
    const QChar code = signedIn.back();
    const int position = positionOf(rightKey);

    auto bin = LineReader::open(resolve(m_installationRoot, QStringLiteral("Data\\DataMenu\\BIN.DDD")));
    QString category;
    if (!bin) {
        // An unreadable BIN.DDD is announced as damaged, and the right is then still refused with
        // no category name.
        m_dialogs.warning(kDamaged.in(m_language), kWarningCaption.in(m_language));
    } else {
        QString lines[4];
        for (QString& line : lines)
            line = bin->next(30);
        // Codes 'a' to 'd' select rows 0 to 3. For example, code 'b' with "ZM_PARAM" (position 3)
        // grants only when the third character of the second line is '1'.
        const int row = code.unicode() - 'a';
        // Another code, or a line too short for the right, holds no right.
        if (row >= 0 && row < 4 && position > 0 && lines[row].size() >= position
            && lines[row][position - 1] == QLatin1Char('1'))
            return true;
        category = categoryName(code);
    }
    m_dialogs.warning(refusal(m_language, category), kRefusedCaption.in(m_language));
    return false;
}

} // namespace vigilo::environment
