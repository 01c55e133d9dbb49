/*
 * Holds the data directory, alias and display name read from Route.ddd, and derives the
 * installation root, data file paths and the alias check from the data directory.
 */
#include "environment/DataEnvironment.h"

#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace vigilo::environment {

using namespace platform;

DataEnvironment::DataEnvironment(QString dataDirectory, QString alias, QString displayName)
    : m_dataDirectory(std::move(dataDirectory)), m_alias(std::move(alias)), m_displayName(std::move(displayName))
{
}

DataEnvironment DataEnvironment::read(const QString& programDirectory)
{
    return fromLines(TextFile::readLines(Paths::resolve(programDirectory, QStringLiteral("Route.ddd"))));
}

DataEnvironment DataEnvironment::fromLines(const std::optional<QStringList>& routeLines)
{
    // Nothing was read: a default environment with all three fields empty.
    if (!routeLines)
        return {};
    LineReader reader(*routeLines);
    // The lines are taken in this order: data directory, then alias, then display name.
    QString dataDirectory = reader.next(150);
    QString alias = reader.next(15);
    QString displayName = reader.next(50);
    return DataEnvironment(dataDirectory, alias, displayName);
}

QString DataEnvironment::installationRoot() const
{
    return Paths::parentOfDirectory(m_dataDirectory);
}

QString DataEnvironment::dataPath(const QString& relativePath) const
{
    return Paths::resolve(m_dataDirectory, relativePath);
}

bool DataEnvironment::isAliasDirectory(const QString& aliasDirectory) const
{
    const auto canonical = [](const QString& directory) {
        // Backslashes become slashes so a Windows-style path compares equal to the same path
        // written natively.
        const QFileInfo info(QString(directory).replace(QLatin1Char('\\'), QLatin1Char('/')));
        const QString resolved = info.canonicalFilePath();
        // canonicalFilePath is empty for a path that does not exist, so the cleaned absolute path
        // is used; either way a trailing separator is dropped, so "DATA2\" and "DATA2" compare
        // equal.
        return resolved.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : resolved;
    };
    return canonical(aliasDirectory) == canonical(m_dataDirectory);
}

} // namespace vigilo::environment
