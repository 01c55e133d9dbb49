/*
 * Chooses file names for an order's photographs and scanned documents that collide neither with
 * files on disk nor with names other orders list. NameClaims keeps three sets: names other orders
 * claim, names only this order claims, and names placed during this run. PhotoNames learns claims
 * lazily, with one query of the Prehledy table's FOTKY column for each new stem. ScanNames reads
 * every SCAN_*.TXT list of the year directory once, in its constructor. Both try the preferred
 * name first in place, then numbered variants through firstFree, and reserve the result so later
 * calls in the same run skip it.
 */
#include "orders/OrderFileNames.h"

#include "orders/TransferTexts.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/SafeFiles.h"
#include "platform/TextFile.h"
#include "store/OrderRecords.h"
#include "store/Query.h"
#include "store/TableNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>


namespace vigilo::orders {

namespace OrderRecords = store::OrderRecords;

namespace {

// Enough for any directory a lot keeps; the loop must end.
constexpr int kMostCandidates = 9999;

QStringList companionsOf(const QString& entry)
{
    // A photo name counts only with its max and web companions, so all three are checked and
    // reserved together.
    return {entry, OrderRecords::maxCompanion(entry), OrderRecords::webCompanion(entry)};
}

void addKeys(QSet<QString>& keys, const QString& entry)
{
    for (const QString& file : companionsOf(entry))
        keys.insert(OrderRecords::photoKey(file));
}

// A name is taken by a file there, also by a link that leads nowhere.
bool present(const QString& directory, const QString& relative)
{
    return !platform::Paths::findExisting(directory, relative).isEmpty()
        || QFileInfo(platform::Paths::resolve(directory, relative)).isSymLink();
}

// A file at the name that is not already what would be written there.
bool occupiedOtherwise(const QString& directory, const QString& relative, const std::optional<QByteArray>& bytes)
{
    if (!present(directory, relative))
        return false;
    // Without bytes to compare, any file present occupies the name. With bytes, a file that
    // already holds exactly those bytes does not, so writing the same photo again keeps its name.
    if (!bytes)
        return true;
    const QString path = platform::Paths::findExisting(directory, relative);
    // An empty path means only a dangling link was found, which still occupies the name. A failed
    // read gives nullopt, which never equals the bytes.
    return path.isEmpty() || platform::SafeFiles::readPlainFile(path) != bytes;
}

// "124_24_1" for k = 1 and try 1, "124_24_1_2" for try 2.
QString numbered(const QString& fileForm, int k, int attempt)
{
    QString stem = fileForm + QLatin1Char('_') + QString::number(k);
    if (attempt > 1)
        stem += QLatin1Char('_') + QString::number(attempt);
    return stem;
}

template <typename Usable>
QString firstFree(const QString& preferred, const QString& fileForm, int k, const QString& prefix,
                  const QString& extension, Usable usable, environment::Language language)
{
    // Example: with fileForm "124_24", k 1, prefix "FOTO\" and ".JPG", a taken preferred name
    // leads to "FOTO\124_24_1.JPG", then "FOTO\124_24_1_2.JPG", and so on.
    if (usable(preferred))
        return preferred;
    for (int attempt = 1; attempt <= kMostCandidates; ++attempt) {
        const QString candidate = prefix + numbered(fileForm, k, attempt) + extension;
        if (usable(candidate))
            return candidate;
    }
    // All 9999 attempts were refused, so the placement fails rather than reusing a name.
    throw UserError(texts::kNoFreeFileName.in(language).arg(preferred));
}

// A text matched anywhere in a LIKE: its wildcards taken literally, and
// letters beyond ASCII matching any one character, as the engines upper-case
// those differently.
QString containing(const QString& text)
{
    QString pattern(QLatin1Char('%'));
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('!'))
            pattern += QLatin1Char('!');
        // Example: "A_É" becomes "%A!__%". The underscore is escaped with '!', which matches the
        // query's ESCAPE clause, and É becomes a one-character wildcard.
        pattern += c.unicode() > 0x7f ? QLatin1Char('_') : c;
    }
    return pattern + QLatin1Char('%');
}

} // namespace

QString claimStem(const QString& key)
{
    // Both separator kinds are cut off. The last four characters are then dropped as the
    // extension, and one _MAX or _WEB suffix is removed in any case. So "FOTO\124_24_1_max.jpg"
    // and "124_24_1.JPG" both give "124_24_1".
    const qsizetype cut = std::max(key.lastIndexOf(QLatin1Char('\\')), key.lastIndexOf(QLatin1Char('/')));
    QString stem = key.mid(cut + 1);
    stem.chop(4); // the extension, as the companions are named
    for (const QLatin1String suffix : {QLatin1String("_MAX"), QLatin1String("_WEB")}) {
        if (stem.endsWith(suffix, Qt::CaseInsensitive)) {
            stem.chop(suffix.size());
            break;
        }
    }
    return stem.toUpper();
}

void openListsClaiming(store::Query& overview, const QString& key)
{
    openListsClaiming(overview, QStringList{key});
}

void openListsClaiming(store::Query& overview, const QStringList& keys)
{
    // One pass over the lot for all of them: the stems cannot be found
    // through an index, so each further query would read every row again.
    QStringList terms;
    QVariantList stems;
    for (const QString& key : keys) {
        const QString stem = containing(claimStem(key));
        // Keys that share a stem add only one term. For example, a photo and its companions cost a
        // single LIKE.
        if (stems.contains(stem))
            continue;
        terms << QStringLiteral("upper(FOTKY) LIKE ? ESCAPE '!'");
        stems << stem;
    }
    // With no stems the query is closed rather than opened on an empty condition, so callers
    // iterate no rows.
    if (stems.isEmpty())
        return overview.close();
    overview.open(terms.join(QStringLiteral(" OR ")), stems);
}

void NameClaims::settle(const QSet<QString>& mine)
{
    for (const QString& key : mine) {
        // A name listed both by this order and by another stays only in others, so it is never
        // treated as this order's own.
        if (!others.contains(key))
            own.insert(key);
    }
}

bool NameClaims::usable(const QString& key, const std::function<bool()>& occupied) const
{
    if (reserved.contains(key) || others.contains(key))
        return false;
    // Reserved and foreign names are refused first. An own name is usable without looking at the
    // disk; any other name is usable only when the lazy disk check finds it free.
    return own.contains(key) || !occupied();
}

// ---------------------------------------------------------------- photographs

PhotoNames::PhotoNames(store::Session& session, const QString& alias, QString dataDirectory,
                       const QString& orderNumber, environment::Language language)
    : m_session(session),
      m_alias(alias),
      m_orderNumber(orderNumber),
      m_directory(std::move(dataDirectory)),
      m_fileForm(OrderRecords::fileForm(orderNumber)),
      m_language(language)
{
}

void PhotoNames::learnClaims(const QString& key) const
{
    const QString stem = claimStem(key);
    // m_askedStems is checked from const methods, so each stem is queried at most once for each
    // PhotoNames.
    if (m_askedStems.contains(stem))
        return;
    m_askedStems.insert(stem);
    QSet<QString> mine;
    store::Query overview(m_session, m_alias, store::tableNames::kPrehledy);
    openListsClaiming(overview, key);
    for (overview.first(); !overview.eof(); overview.next()) {
        QSet<QString> keys;
        for (const QString& entry : OrderRecords::photoEntries(overview.text(QStringLiteral("FOTKY"))))
            addKeys(keys, entry);
        // Rows with this order's number feed mine; every other row feeds the claims of others.
        QSet<QString>& claims = overview.text(QStringLiteral("CIS_ZAK")) == m_orderNumber ? mine : m_claims.others;
        for (const QString& listed : keys) {
            // The LIKE matches non-ASCII letters loosely and matches the stem anywhere, so only
            // entries whose own stem equals this one are kept.
            if (claimStem(listed) == stem)
                claims.insert(listed);
        }
    }
    // settle runs after each stem's query, so own grows stem by stem and always leaves out names
    // another order lists.
    m_claims.settle(mine);
}

bool PhotoNames::exists(const QString& entry) const
{
    return present(m_directory, entry);
}

bool PhotoNames::owns(const QString& entry) const
{
    const QString key = OrderRecords::photoKey(entry);
    learnClaims(key);
    // True only when this order's own row lists the name and no other row does.
    return m_claims.own.contains(key);
}

bool PhotoNames::ownsExisting(const QString& entry) const
{
    return owns(entry) && exists(entry);
}

bool PhotoNames::usable(const QString& entry, const PhotoBytes& bytes) const
{
    const QStringList files = companionsOf(entry);
    for (qsizetype i = 0; i < files.size(); ++i) {
        // The base name is compared with the base bytes, and both companions with the companion
        // bytes.
        const std::optional<QByteArray>& content = i == 0 ? bytes.base : bytes.companions;
        learnClaims(OrderRecords::photoKey(files[i]));
        if (!m_claims.usable(OrderRecords::photoKey(files[i]),
                             [&] { return occupiedOtherwise(m_directory, files[i], content); }))
            return false;
    }
    return true;
}

QString PhotoNames::place(const QString& preferred, int k, const PhotoBytes& bytes)
{
    const qsizetype cut = std::max(preferred.lastIndexOf(QLatin1Char('\\')), preferred.lastIndexOf(QLatin1Char('/')));
    // Candidates keep the preferred name's directory part and always end in ".JPG".
    const QString entry = firstFree(
        preferred, m_fileForm, k, preferred.left(cut + 1), QStringLiteral(".JPG"),
        [&](const QString& candidate) { return usable(candidate, bytes); }, m_language);
    // All three companion keys are reserved before anything is written, so a second placement in
    // the same run cannot pick them.
    addKeys(m_claims.reserved, entry);
    return entry;
}

// ---------------------------------------------------------------- scanned documents

QStringList scanListNames(const QStringList& lines)
{
    QStringList names;
    for (qsizetype i = 0; i < lines.size(); i += 2)
        names << lines[i].left(50);
    return names;
}

bool isNoteOrScanList(const QString& name)
{
    static const QRegularExpression shape(QStringLiteral("^(POZN|SCAN)_.*\\.TXT\\z"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Any case matches, and \z anchors the very end. So a scan can never be placed over, or owned
    // as, a note or a scan list.
    return shape.match(name).hasMatch();
}

ScanNames::ScanNames(QString yearDirectory, const QString& orderNumber, environment::Language language)
    : m_directory(std::move(yearDirectory)), m_fileForm(OrderRecords::fileForm(orderNumber)), m_language(language)
{
    const QString ownList = QStringLiteral("SCAN_") + m_fileForm.toUpper() + QStringLiteral(".TXT");
    QSet<QString> mine;
    // Hidden files are listed too. A list that cannot be read is skipped, so its names claim
    // nothing.
    for (const QString& file : QDir(m_directory).entryList(QDir::Files | QDir::Hidden)) {
        static const QRegularExpression list(QStringLiteral("^SCAN_.*\\.TXT\\z"),
                                             QRegularExpression::CaseInsensitiveOption);
        if (!list.match(file).hasMatch())
            continue;
        const auto lines = platform::TextFile::readLines(QDir(m_directory).filePath(file));
        if (!lines)
            continue;
        // Names are compared in upper case, so a list entry claims its name in any case.
        QSet<QString>& keys = file.toUpper() == ownList ? mine : m_claims.others;
        for (const QString& name : scanListNames(*lines))
            keys.insert(name.toUpper());
    }
    m_claims.settle(mine);
}

bool ScanNames::exists(const QString& name) const
{
    return present(m_directory, name);
}

bool ScanNames::owns(const QString& name) const
{
    return m_claims.own.contains(name.toUpper()) && !isNoteOrScanList(name);
}

bool ScanNames::ownsExisting(const QString& name) const
{
    return owns(name) && exists(name);
}

bool ScanNames::usable(const QString& name, const std::optional<QByteArray>& bytes) const
{
    return !isNoteOrScanList(name)
        && m_claims.usable(name.toUpper(), [&] { return occupiedOtherwise(m_directory, name, bytes); });
}

QString ScanNames::place(const QString& preferred, int k, const std::optional<QByteArray>& bytes)
{
    const qsizetype dot = preferred.lastIndexOf(QLatin1Char('.'));
    // An extension keeps the document's kind; an odd one is left off.
    QString extension = dot > 0 ? preferred.mid(dot) : QString();
    if (extension.size() > 10)
        extension.clear();
    const QString name = firstFree(
        preferred, m_fileForm, k, QString(), extension,
        [&](const QString& candidate) { return usable(candidate, bytes); }, m_language);
    // The name is reserved in upper case, matching how the claim sets are keyed.
    m_claims.reserved.insert(name.toUpper());
    return name;
}

} // namespace vigilo::orders
