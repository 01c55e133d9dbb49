#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vigilo::environment {

// The current data environment, as the records program left it in Route.ddd.
class DataEnvironment {
public:
    DataEnvironment() = default;
    DataEnvironment(QString dataDirectory, QString alias, QString displayName);

    // Reads "Route.ddd" of the program directory. A missing file gives empty
    // fields and no message; longer lines are cut to 150, 15 and 50.
    static DataEnvironment read(const QString& programDirectory);
    // The same from the lines of a Route.ddd already read (nullopt: none).
    static DataEnvironment fromLines(const std::optional<QStringList>& routeLines);

    const QString& dataDirectory() const { return m_dataDirectory; } // ends with a separator
    const QString& alias() const { return m_alias; }
    const QString& displayName() const { return m_displayName; }
    // The parent of the data directory: C:\LOT\DATA2\ -> C:\LOT\.
    QString installationRoot() const;
    // A file of the data directory named by a "\" path, found without regard to case.
    QString dataPath(const QString& relativePath) const;
    // True when the directory the engine resolves the alias to is the data
    // directory itself: tables, settings and photographs all from one place.
    bool isAliasDirectory(const QString& aliasDirectory) const;

private:
    QString m_dataDirectory;
    QString m_alias;
    QString m_displayName;
};

// The environments of one installation: directory under the root and alias.
struct KnownEnvironment {
    const char* directory;
    const char* alias;
};
inline constexpr KnownEnvironment kEnvironments[] = {
    {"DATA", "ZURUV1"},         {"DATA2", "ZURUV2"},          {"DATA3", "ZURUV3"},
    {"DATA4", "ZURUV4"},        {"DATA_DEMO", "ZURUV_DEMO"}, {"DATA_VYUKA", "ZURUV_VYUKA"},
};
inline const QString kPrintAlias = QStringLiteral("ZURUV1");
inline const QString kDemoAlias = QStringLiteral("ZURUV_DEMO");

} // namespace vigilo::environment
