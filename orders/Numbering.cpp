/*
 * Keeps the order-numbering series stored in "INI\cislovani.ini". readSeries loads one section and
 * applies the year restart; composeNumber turns a counter into the number text. NumberingSeries
 * either issues in one step (issue, or commit without a lock) or in two steps (preview without a
 * lock, then commit). Every write happens under a Lock: a server named lock when the alias is on a
 * server, otherwise a file lock on "cislovani.lck". advance checks that the number can be stored
 * before it writes Cislo, Predcisli and Poradi. runThenWriteBack serves passes that count by
 * themselves and must record where they stopped.
 */
#include "orders/Numbering.h"

#include "orders/OrderNumber.h"
#include "orders/OrderTexts.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "store/EngineError.h"

#include <QFileInfo>

namespace vigilo::orders {

using platform::IniFile;

namespace {

const QString kMediationSection = QStringLiteral("Zprostredkovani");
const QString kBuyoutSection = QStringLiteral("Odkoupeni");
// Prefix, counter and code are each cut to this many characters when read, whatever the file
// holds.
constexpr int kStoredWidth = 10;

QString sectionOf(const IniFile& ini, OrderKind kind)
{
    if (kind == OrderKind::Mediation)
        return kMediationSection;
    // Mediation never looks at the flag. A buyout uses the mediation section only when
    // "JakoZprostr" in "Odkoupeni" is set; when the key is missing the default is false.
    return ini.flag(kBuyoutSection, QStringLiteral("JakoZprostr"), false) ? kMediationSection : kBuyoutSection;
}

SeriesSettings readSeries(const IniFile& ini, OrderKind kind, const QString& twoDigitYear)
{
    SeriesSettings s;
    s.section = sectionOf(ini, kind);
    s.predcisli = ini.text(s.section, QStringLiteral("Predcisli")).left(kStoredWidth);
    s.poradi = ini.text(s.section, QStringLiteral("Poradi")).left(kStoredWidth);
    s.lomitko = ini.flag(s.section, QStringLiteral("Lomitko"), false);
    s.kod = ini.text(s.section, QStringLiteral("Kod")).left(kStoredWidth);
    s.rucne = ini.flag(s.section, QStringLiteral("Rucne"), false);
    // When "Doplnit_Rok" is absent it counts as set, so year completion is on by default.
    s.doplnitRok = ini.flag(s.section, QStringLiteral("Doplnit_Rok"), true);
    // A new year restarts the counter.
    if (s.doplnitRok && s.predcisli != twoDigitYear) {
        s.predcisli = twoDigitYear;
        s.poradi = QStringLiteral("1");
    }
    return s;
}

int paddingOf(const QString& kod, qsizetype digits)
{
    qsizetype width = 0;
    if (kod == QLatin1String("2"))
        width = 3;
    else if (kod == QLatin1String("3"))
        width = 4;
    // Example: with kod "2" and counter 7 (1 digit) this gives 2 zeros, so the number ends in
    // "007". With counter 1234 the result is max(0, 3 - 4) = 0, with no padding and no cut. Any
    // other kod pads nothing.
    return static_cast<int>(qMax<qsizetype>(0, width - digits));
}

} // namespace

QString composeNumber(const SeriesSettings& series, qint64 counter, const QString& twoDigitYear)
{
    const QString separator = series.lomitko ? QStringLiteral("/") : QString();
    const QString digits = QString::number(counter);
    QString number;
    // Examples: with year completion, a slash, counter 12 and year "25" the result is "12/25"; the
    // prefix and kod are ignored. Without year completion, with prefix "ZP", no slash, kod "3" and
    // counter 42 the result is "ZP0042".
    if (series.doplnitRok)
        number = digits + separator + twoDigitYear;
    else
        number = series.predcisli + separator + QString(paddingOf(series.kod, digits.size()), QLatin1Char('0')) + digits;
    return number.left(NumberingSeries::kMaxNumberLength);
}

QString manualEntryHeading(const QString& maintenanceMode)
{
    if (maintenanceMode == QLatin1String("ZPR-VYK"))
        return QStringLiteral("Výkup vozidla");
    if (maintenanceMode == QLatin1String("VYK-ZPR"))
        return QStringLiteral("Zprostředkování prodeje");
    // Any other word, the empty one included, gets the plain mediation heading.
    return QStringLiteral("Zprostředkování");
}

NumberingSeries::NumberingSeries(QString dataDirectory, const platform::Clock& clock, environment::Language language)
    : m_dataDirectory(std::move(dataDirectory)), m_clock(clock), m_language(language)
{
}

QString NumberingSeries::settingsPath() const
{
    return platform::Paths::resolve(m_dataDirectory, QStringLiteral("INI\\cislovani.ini"));
}

NumberingSeries::NumberingSeries(const store::Session& session, const QString& alias, const platform::Clock& clock,
                                 environment::Language language)
    : NumberingSeries(session.directoryOf(alias), clock, language)
{
    // m_session stays null for a local alias, so Lock then falls back to the plain file lock
    // alone.
    if (session.isOnServer(alias)) {
        m_session = &session;
        m_alias = alias;
    }
}

NumberingSeries::Lock NumberingSeries::lockSeries() const
{
    return Lock(settingsPath(), m_language, m_session, m_alias);
}

NumberingSeries::Lock::Lock(const QString& settingsPath, environment::Language language, const store::Session* session,
                            const QString& alias)
{
    // The lock file sits in the settings file's directory, so every program that uses the same
    // settings file locks the same path.
    const QString lockPath = QFileInfo(settingsPath).absolutePath() + QStringLiteral("/cislovani.lck");
    try {
        m_held = session ? session->lockNamed(alias, QStringLiteral("cislovani.ini"), lockPath)
                         : store::Session::lockFile(lockPath);
    } catch (const store::NamedLock::Refused& refused) {
        // Only a refused lock is turned into a UserError with its place and reason; any other
        // failure passes through unchanged.
        throw UserError(kSeriesNotLockable.in(language).arg(refused.where, refused.reason));
    }
}

SeriesSettings NumberingSeries::read(OrderKind kind) const
{
    // This takes no lock: it is a snapshot that another program may advance right afterwards.
    const IniFile ini(settingsPath());
    return readSeries(ini, kind, platform::Dates::twoDigitYear(m_clock.today()));
}

qint64 NumberingSeries::counterOf(const SeriesSettings& series) const
{
    const auto counter = IniFile::parseInteger(series.poradi);
    // Example: a Poradi of "12a" throws here, before anything is composed or written.
    if (!counter)
        throw UserError(kCounterNotANumber.in(m_language).arg(series.section, series.poradi));
    return *counter;
}

QString NumberingSeries::issue(OrderKind kind, ui::Dialogs& dialogs, const QString& manualHeading)
{
    {
        // The inner block ends the lock's life at its closing brace. So the manual-entry flag is
        // read under the lock, but the dialog below runs without it.
        const Lock lock = lockSeries();
        if (!read(kind).rucne)
            return advance(kind);
    }
    // Typed by hand: nothing is written, not even a year restart. The lock
    // is not held while the user types.
    const QString typed = dialogs.manualOrderNumber(manualHeading).left(kMaxNumberLength);
    // The typed text is first cut to 15 characters. It is then checked with the buyout "V" in
    // front, and a throw here returns no number at all.
    requireStorableNumber(storedNumber(typed, kind == OrderKind::Buyout), m_language);
    return typed;
}

NumberingSeries::Preview NumberingSeries::preview(OrderKind kind) const
{
    const SeriesSettings series = read(kind);
    // A hand-typed series has no number to show, so the number is left empty.
    if (series.rucne)
        return {QString(), true};
    // The previewed number may be issued elsewhere before commit; commit answers the one it
    // actually issued.
    return {composeNumber(series, counterOf(series), platform::Dates::twoDigitYear(m_clock.today())), false};
}

QString NumberingSeries::commit(OrderKind kind)
{
    const Lock lock = lockSeries();
    return advance(kind);
}

// The unnamed Lock parameter only makes the caller prove it holds the lock; it is not used.
QString NumberingSeries::commit(OrderKind kind, const Lock&)
{
    return advance(kind);
}

NumberingSeries::Lock NumberingSeries::lock() const
{
    return lockSeries();
}

void NumberingSeries::lockInto(std::optional<Lock>& place) const
{
    // Lock's copy is deleted, so it has no implicit move; emplace builds it inside the optional
    // directly.
    place.emplace(settingsPath(), m_language, m_session, m_alias);
}

void NumberingSeries::store(OrderKind kind, const QString& cislo, const QString& predcisli, const QString& poradi,
                            const Lock&)
{
    IniFile ini(settingsPath());
    // The series is read again under the caller's lock, only to learn its section and whether it
    // is typed by hand. The values given are written as they are, with no check.
    const SeriesSettings series = readSeries(ini, kind, platform::Dates::twoDigitYear(m_clock.today()));
    if (series.rucne)
        return;
    ini.setText(series.section, QStringLiteral("Cislo"), cislo);
    ini.setText(series.section, QStringLiteral("Predcisli"), predcisli);
    ini.setText(series.section, QStringLiteral("Poradi"), poradi);
    ini.save();
}

// The caller holds the lock.
QString NumberingSeries::advance(OrderKind kind)
{
    // The year is taken once, so the restart check and both composed numbers agree even across
    // midnight.
    const QString year = platform::Dates::twoDigitYear(m_clock.today());
    IniFile ini(settingsPath());
    const SeriesSettings series = readSeries(ini, kind, year);
    if (series.rucne)
        return {};
    const qint64 counter = counterOf(series);
    const QString number = composeNumber(series, counter, year);
    // A number the order tables cannot hold whole is never issued.
    requireStorableNumber(storedNumber(number, kind == OrderKind::Buyout), m_language);
    // Cislo holds the next number already composed. Example: counter 12 with year "25" and a slash
    // issues "12/25" and stores Cislo "13/25" and Poradi "13".
    ini.setText(series.section, QStringLiteral("Cislo"), composeNumber(series, counter + 1, year));
    // Writing Predcisli back makes a year restart applied in readSeries last in the file.
    ini.setText(series.section, QStringLiteral("Predcisli"), series.predcisli);
    ini.setText(series.section, QStringLiteral("Poradi"), QString::number(counter + 1));
    ini.save();
    return number;
}

void runThenWriteBack(const std::function<void()>& pass, const std::function<void()>& writeBack,
                      const std::function<void(const QString&)>& warn)
{
    try {
        pass();
    } catch (...) {
        try {
            writeBack();
        } catch (const UserError& error) {
            warn(error.message());
        }
        throw;
    }
    // On success writeBack runs outside the try, so its failure reaches the caller directly.
    writeBack();
}

} // namespace vigilo::orders
