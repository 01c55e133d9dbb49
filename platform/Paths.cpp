#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vigilo::platform::Paths {
namespace {

QString g_programDirectory;

QStringList components(const QString& relativePath)
{
    QString p = relativePath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The entry of dir matching name without regard to case; exact match first.
QString matchEntry(const QString& dir, const QString& name)
{
    if (QFileInfo::exists(dir + QLatin1Char('/') + name))
        return name;
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                    | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

QString walk(const QString& directory, const QString& relativePath, bool keepMissing)
{
    QString current = directory;
    current.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (current.size() > 1 && current.endsWith(QLatin1Char('/')))
        current.chop(1);
    bool exists = QFileInfo(current).isDir();
    for (const QString& part : components(relativePath)) {
        if (part == QLatin1String(".")) continue;
        QString entry = exists ? matchEntry(current, part) : QString();
        if (entry.isEmpty()) {
            if (!keepMissing)
                return {};
            exists = false;
            entry = part;
        }
        current += QLatin1Char('/') + entry;
    }
    return current;
}

} // namespace

QString resolve(const QString& directory, const QString& relativePath)
{
    return walk(directory, relativePath, true);
}

QString findExisting(const QString& directory, const QString& relativePath)
{
    const QString path = walk(directory, relativePath, false);
    return (!path.isEmpty() && QFileInfo::exists(path)) ? path : QString();
}

bool isContainedRelative(const QString& relativePath)
{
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
    const QChar sep = directory.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
    return directory + sep;
}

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

void setProgramDirectory(const QString& directory)
{
    g_programDirectory = withTrailingSeparator(directory);
}

QString programDirectory()
{
    if (g_programDirectory.isEmpty() && QCoreApplication::instance())
        return withTrailingSeparator(QCoreApplication::applicationDirPath());
    return g_programDirectory;
}

QString windowsDirectory()
{
    const QString windir = qEnvironmentVariable("WINDIR");
    return windir.isEmpty() ? programDirectory() : withTrailingSeparator(windir);
}

} // namespace vigilo::platform::Paths
