/*
 * Resolves relative paths, written with either separator, against a directory, taking each
 * component as it exists on disk without regard to case. walk keeps a stack of Steps so ".."
 * undoes a component; resolve answers the path it built, findExisting only one that exists. The
 * rest tests containment, adds or strips trailing separators and finds the program's and Windows'
 * directories, sharing the program directory set by setProgramDirectory.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

namespace vigilo::platform::Paths {
namespace {

// Empty until setProgramDirectory is called; programDirectory then falls back to Qt's application
// directory.
QString g_programDirectory;

QStringList components(const QString& relativePath)
{
    QString p = relativePath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Empty parts are dropped, so "a//b\\" gives "a" and "b".
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString join(const QString& dir, const QString& name)
{
    if (dir.isEmpty())
        return name;
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

// The entry of dir matching name without regard to case; exact match first.
QString matchEntry(const QString& dir, const QString& name)
{
    // The exact name is tried first and spares the directory listing; where two entries differ
    // only by case, the exact one wins.
    if (QFileInfo::exists(join(dir, name)))
        return name;
    const QStringList entries = QDir(dir.isEmpty() ? QStringLiteral(".") : dir)
                                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

// Each step of a walk remembers whether it exists, so ".." can step back
// over a component as the stored text means it, missing or not.
struct Step {
    QString path;
    bool exists;
};

Step walk(const QString& directory, const QString& relativePath)
{
    QString base = directory;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A lone "/" is kept as the root.
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // An empty base means the current directory, which matchEntry lists as ".".
    std::vector<Step> steps{{base, base.isEmpty() || QFileInfo(base).isDir()}};
    for (const QString& part : components(relativePath)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (steps.size() > 1) {
                steps.pop_back();
            } else {
                // Above the base ".." is kept as text: "/data" with "../x" gives "/data/../x".
                steps[0].path = join(steps[0].path, part);
                steps[0].exists = QFileInfo(steps[0].path).isDir();
            }
            continue;
        }
        const Step& current = steps.back();
        // Once a component is missing, the rest are taken as written without listing anything;
        // "/srv/Data" with "sub\\FILE.txt" holding "file.TXT" gives "/srv/Data/sub/file.TXT".
        QString entry = current.exists ? matchEntry(current.path, part) : QString();
        const bool exists = !entry.isEmpty();
        steps.push_back({join(current.path, exists ? entry : part), exists});
    }
    return steps.back();
}

} // namespace

QString resolve(const QString& directory, const QString& relativePath)
{
    return walk(directory, relativePath).path;
}

QString findExisting(const QString& directory, const QString& relativePath)
{
    const Step step = walk(directory, relativePath);
    // exists says every component was found; the final check confirms the entry is still there.
    return (step.exists && !step.path.isEmpty() && QFileInfo::exists(step.path)) ? step.path : QString();
}

bool isContainedRelative(const QString& relativePath)
{
    // Rejects empty, rooted and drive-letter paths and any ".." component, even one like "a/../b"
    // that would stay inside.
    if (relativePath.isEmpty())
        return false;
    if (relativePath.startsWith(QLatin1Char('\\')) || relativePath.startsWith(QLatin1Char('/')))
        return false;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(relativePath).hasMatch())
        return false;
    for (const QString& part : components(relativePath)) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

QString withTrailingSeparator(const QString& directory)
{
    if (directory.isEmpty() || directory.endsWith(QLatin1Char('\\')) || directory.endsWith(QLatin1Char('/')))
        return directory;
    // A directory holding any backslash gets a backslash, else a slash.
    const QChar sep = directory.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
    return directory + sep;
}

// Finds the second separator from the end, so it expects a trailing separator: "C:\\A\\B\\" gives
// "C:\\A\\", but "/a/b" gives "/"; fewer than two separators give an empty string.
QString parentOfDirectory(const QString& directory)
{
    int seen = 0;
    for (qsizetype i = directory.size() - 1; i >= 0; --i) {
        const QChar c = directory[i];
        if (c == QLatin1Char('\\') || c == QLatin1Char('/')) {
            if (++seen == 2)
                return directory.left(i + 1);
        }
    }
    return {};
}

QString directoryOfProgram(const QString& argv0)
{
    // As Qt finds it on Linux, but with no application object yet.
    if (!argv0.contains(QLatin1Char('/')))
        return withTrailingSeparator(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    // A path in argv0 is taken against the current directory.
    return withTrailingSeparator(QFileInfo(QDir::current().absoluteFilePath(argv0)).absolutePath());
}

void setProgramDirectory(const QString& directory)
{
    g_programDirectory = withTrailingSeparator(directory);
}

QString programDirectory()
{
    // Before setProgramDirectory, the application object's directory is used if one exists; with
    // neither, the answer is empty.
    if (g_programDirectory.isEmpty() && QCoreApplication::instance())
        return withTrailingSeparator(QCoreApplication::applicationDirPath());
    return g_programDirectory;
}

QString windowsDirectory()
{
    const QString windir = qEnvironmentVariable("WINDIR");
    // An unset or empty WINDIR falls back to the program directory.
    return windir.isEmpty() ? programDirectory() : withTrailingSeparator(windir);
}

} // namespace vigilo::platform::Paths
