/*
 * Plans and carries out the file work that follows an order to a new file form: its note, its scan
 * list with the documents that list names, and its photographs. Paths are relative to the data
 * directory. freeTarget refuses a copy whose source is missing or whose target exists, so a copy
 * never replaces a file. noteAndScanRenames and noteAndScanMoves only build InfoStep lists for
 * later work, while copyNoteAndScans copies at once. renamedPhotoList only rewrites text and
 * returns the renames that the rewrite implies.
 */
#include "orders/maintenance/OrderFiles.h"

#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/OrderRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vigilo::maintenance {

using platform::Paths::isContainedRelative;

namespace {

QString infoFile(const QString& year, const QString& kind, const QString& fileForm)
{
    // For example, ("Y", "Scan", "F") gives "Info\Y\Scan_F.txt".
    return QStringLiteral("Info\\%1\\%2_%3.txt").arg(year, kind, fileForm);
}

// A name read from a list file names a file of the year directory, no more.
bool isPlainName(const QString& name)
{
    // "a.pdf" passes, while "sub\a.pdf" and "x/a.pdf" fail because of the separator. An empty
    // name, or one isContainedRelative rejects, fails too.
    return !name.isEmpty() && isContainedRelative(name) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1Char('/'));
}

} // namespace

QString OrderFiles::existing(const QString& relative) const
{
    return platform::Paths::findExisting(m_dataDirectory, relative);
}

// The source file and the target path, when the source exists and the
// target is free: nothing here replaces a file.
std::optional<std::pair<QString, QString>> OrderFiles::freeTarget(const QString& from, const QString& to) const
{
    const QString source = existing(from);
    const QString target = platform::Paths::resolve(m_dataDirectory, to);
    // A missing source ends the step, and so does a target found either at the resolved path or
    // through findExisting.
    if (source.isEmpty() || QFileInfo::exists(target) || !existing(to).isEmpty())
        return std::nullopt;
    return std::make_pair(source, target);
}

bool OrderFiles::copyNoReplace(const QString& from, const QString& to) const
{
    const auto paths = freeTarget(from, to);
    if (!paths)
        return false;
    // The target's directory is created first. The result is QFile::copy's, which is false when
    // the copy fails.
    QDir().mkpath(QFileInfo(paths->second).absolutePath());
    return QFile::copy(paths->first, paths->second);
}

std::vector<OrderFiles::InfoStep> OrderFiles::noteAndScanRenames(const QString& oldFileForm,
                                                                 const QString& newFileForm,
                                                                 const QString& intakeYear) const
{
    using orders::PendingFileWork::InfoStep;
    std::vector<OrderFiles::InfoStep> steps;
    // Two renames, Pozn and then Scan, both inside the intake year.
    for (const QString& kind : {QStringLiteral("Pozn"), QStringLiteral("Scan")})
        steps.push_back({InfoStep::Rename, infoFile(intakeYear, kind, oldFileForm), infoFile(intakeYear, kind, newFileForm)});
    return steps;
}

std::vector<OrderFiles::InfoStep> OrderFiles::noteAndScanMoves(const QString& oldFileForm, const QString& newFileForm,
                                                               const QString& intakeYear,
                                                               const QString& currentYear) const
{
    using orders::PendingFileWork::InfoStep;
    std::vector<OrderFiles::InfoStep> steps = noteAndScanRenames(oldFileForm, newFileForm, intakeYear);
    // When the year is the same there is nothing to copy, so only the renames are returned.
    if (currentYear == intakeYear)
        return steps;
    // These copies name the new file form on both sides. They find their sources only after the
    // renames earlier in the list have run, so the steps must run in list order.
    for (const QString& kind : {QStringLiteral("Pozn"), QStringLiteral("Scan")})
        steps.push_back({InfoStep::Copy, infoFile(intakeYear, kind, newFileForm), infoFile(currentYear, kind, newFileForm)});
    // The documents as the scan list names them now, under its old name.
    for (const QString& document : scannedDocuments(infoFile(intakeYear, QStringLiteral("Scan"), oldFileForm)))
        steps.push_back({InfoStep::Copy, QStringLiteral("Info\\%1\\%2").arg(intakeYear, document),
                         QStringLiteral("Info\\%1\\%2").arg(currentYear, document)});
    return steps;
}

void OrderFiles::copyNoteAndScans(const QString& sourceFileForm, const QString& targetFileForm,
                                  const QString& sourceYear, const QString& targetYear) const
{
    copyNoReplace(infoFile(sourceYear, QStringLiteral("Pozn"), sourceFileForm),
                  infoFile(targetYear, QStringLiteral("Pozn"), targetFileForm));
    const QString scanList = infoFile(sourceYear, QStringLiteral("Scan"), sourceFileForm);
    // Without a scan list nothing more is copied, but the note has already been copied above.
    if (existing(scanList).isEmpty())
        return;
    // The documents are copied before the scan list that names them.
    copyScannedDocuments(scanList, sourceYear, targetYear);
    copyNoReplace(scanList, infoFile(targetYear, QStringLiteral("Scan"), targetFileForm));
}

QStringList OrderFiles::scannedDocuments(const QString& scanListRelative) const
{
    QStringList documents;
    // A list that cannot be opened gives no documents.
    auto reader = platform::LineReader::open(existing(scanListRelative));
    if (!reader)
        return documents;
    while (!reader->atEnd()) {
        // Entries come in pairs, each read with next(50). Only the first of each pair, trimmed, is
        // kept, and only when isPlainName accepts it.
        const QString document = reader->next(50).trimmed();
        reader->next(50); // the further text of the pair
        if (isPlainName(document))
            documents << document;
    }
    return documents;
}

void OrderFiles::copyScannedDocuments(const QString& scanListRelative, const QString& fromYear,
                                      const QString& toYear) const
{
    // When both years are the same the documents already sit in the target directory.
    if (fromYear == toYear)
        return;
    for (const QString& document : scannedDocuments(scanListRelative))
        copyNoReplace(QStringLiteral("Info\\%1\\%2").arg(fromYear, document),
                      QStringLiteral("Info\\%1\\%2").arg(toYear, document));
}

OrderFiles::RenamedPhotos OrderFiles::renamedPhotoList(const QString& photoList, const QString& number,
                                                       const QString& prefix, const QString& newFileForm)
{
    // The list keeps its line ending: "\r\n" if it appears anywhere, otherwise "\n". Splitting on
    // '\n' and chopping a trailing '\r' handles both.
    const bool crlf = photoList.contains(QStringLiteral("\r\n"));
    QStringList lines = photoList.split(QLatin1Char('\n'));
    RenamedPhotos renamed;
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!store::OrderRecords::isPhotoEntry(line))
            continue;
        // slash is the last backslash or slash. It is -1 when there is none, which makes directory
        // empty and the whole line the file name.
        const qsizetype slash = std::max(line.lastIndexOf(QLatin1Char('\\')), line.lastIndexOf(QLatin1Char('/')));
        const QString directory = line.left(slash + 1);
        // chopped(4) drops the last four characters, the extension.
        const QString stem = line.mid(slash + 1).chopped(4);
        // For example, a line "P\N12_3.JPG" that isPhotoEntry accepts, with number "N12", prefix
        // "V" and newFileForm "F9": directory "P\", stem "N12_3", index part "_3", new entry
        // "P\VF9_3.JPG".
        const QString newEntry = directory + prefix + newFileForm + stem.mid(number.size()) + QStringLiteral(".JPG");
        renamed.moves.emplace_back(line, newEntry);
        line = newEntry;
    }
    // Lines that are not photo entries go back unchanged, apart from any '\r' that was chopped.
    renamed.list = lines.join(crlf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    return renamed;
}

} // namespace vigilo::maintenance
