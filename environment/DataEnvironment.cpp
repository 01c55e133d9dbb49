#include "environment/DataEnvironment.h"

#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace vigilo::environment {

using namespace platform;

DataEnvironment::DataEnvironment(QString dataDirectory, QString alias, QString displayName)
    : m_dataDirectory(std::move(dataDirectory)), m_alias(std::move(alias)), m_displayName(std::move(displayName))
{
}

DataEnvironment DataEnvironment::read(const QString& programDirectory)
{
    auto reader = LineReader::open(Paths::resolve(programDirectory, QStringLiteral("Route.ddd")));
    if (!reader)
        return {};
    QString dataDirectory = reader->next(150);
    QString alias = reader->next(15);
    QString displayName = reader->next(50);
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

} // namespace vigilo::environment
