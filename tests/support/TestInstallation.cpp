#include "TestInstallation.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "tools/Installation.h"

#include <QDir>
#include <QFileInfo>

namespace vigilo::test {

TestInstallation::TestInstallation(const QDate& today) : clock(today), context(session, dialogs, clock)
{
    tools::createInstallation(m_dir.path());
    context.programDirectory = programDirectory();
    session.loadAliases(context.programDirectory);
    session.setPasswordPrompt([this](const QString& table) { return dialogs.tablePassword(table); });
    data = std::make_unique<store::TData>(session, QStringLiteral("ZURUV1"));
    reloadContext();
}

QString TestInstallation::root() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TestInstallation::programDirectory() const
{
    return root() + QStringLiteral("PRG/");
}

QString TestInstallation::dataDirectory(const QString& environment) const
{
    return root() + environment + QLatin1Char('/');
}

void TestInstallation::reloadContext()
{
    context.environment = environment::DataEnvironment::read(context.programDirectory);
    context.settings = environment::StartupSettings::read(context.environment.dataDirectory());
    context.identity = environment::InstallationIdentity::read(context.programDirectory);
    data->setAlias(context.environment.alias());
}

void TestInstallation::setSetting(const QString& section, const QString& key, const QString& value,
                                  const QString& environment)
{
    platform::IniFile ini(dataDirectory(environment) + QStringLiteral("INI/parametry.ini"));
    ini.setText(section, key, value);
    ini.save();
    reloadContext();
}

void TestInstallation::writeFile(const QString& relativePath, const QStringList& lines)
{
    const QString path = platform::Paths::resolve(root(), relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    platform::TextFile::writeLines(path, lines);
}

} // namespace vigilo::test
