/*
 * Builds a new installation tree under a root directory. Every check runs before anything is
 * created: the width of the data paths, existing installation entries and program executability.
 * After that, PRG is created with the linked or copied programs, along with one data directory per
 * environment, each with its ini files and empty order tables. Then the route lists, Vigilo.ini
 * and the rights file are written. createEnvironment prepares a single data directory, and
 * createOrderTables creates the six order tables in a directory or through an existing session
 * alias.
 */
#include "tools/Installation.h"

#include "environment/DataEnvironment.h"
#include "orders/OrderLayouts.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/Session.h"
#include "store/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vigilo::tools {

using platform::IniFile;
using platform::TextFile;

namespace {

// Returns an absolute, cleaned path with a trailing slash, so callers can append names directly.
// For example, "a/b/../c" becomes the absolute form of "a/c/".
QString dirWithSlash(const QString& dir)
{
    return QDir::cleanPath(QDir(dir).absolutePath()) + QLatin1Char('/');
}

// mkpath also creates missing parents and succeeds when the directory already exists.
void makeDir(const QString& path)
{
    if (!QDir().mkpath(path))
        throw UserError(QStringLiteral("Cannot create directory %1").arg(path));
}

// The known directory names get fixed captions. Any other name gets "Firma " plus everything after
// its fourth character, so "DATA2" becomes "Firma 2".
QString captionOf(const QString& directory)
{
    if (directory == QLatin1String("DATA_DEMO"))
        return QStringLiteral("Demonstrační data");
    if (directory == QLatin1String("DATA_VYUKA"))
        return QStringLiteral("Výuková data");
    if (directory == QLatin1String("DATA"))
        return QStringLiteral("Firma 1");
    return QStringLiteral("Firma ") + directory.mid(4);
}

// Everything an installation consists of at its root; finding any of them
// means the directory is taken and must not be overwritten.
QStringList installationEntries()
{
    // The program and shared data directories plus one directory per environment.
    QStringList entries{QStringLiteral("PRG"), QStringLiteral("Data")};
    for (const auto& env : environment::kEnvironments)
        entries << QString::fromLatin1(env.directory);
    return entries;
}

// Route.ddd and Route_Seznam.ddd keep 150 characters of a data directory;
// a longer one would silently point the program somewhere else.
void refuseLongDataDirectories(const QString& base)
{
    constexpr int kRouteWidth = 150;
    for (const auto& env : environment::kEnvironments) {
        // The length is measured with the trailing slash, as the route files store it. For
        // example, a 146-character base plus "DATA_DEMO/" (10 characters) gives 156 and is
        // refused.
        const QString dataDir = base + QString::fromLatin1(env.directory) + QLatin1Char('/');
        if (dataDir.size() > kRouteWidth)
            throw UserError(QStringLiteral("%1 is longer than the %2 characters Route.ddd holds; choose a shorter "
                                           "directory. Nothing was changed.")
                                .arg(dataDir)
                                .arg(kRouteWidth));
    }
}

void refuseExistingInstallation(const QString& base)
{
    for (const QString& entry : installationEntries()) {
        // Any non-empty result stops the installation before anything is created.
        const QString found = platform::Paths::findExisting(base, entry);
        if (!found.isEmpty())
            throw UserError(QStringLiteral("%1 already holds an installation (%2 exists); nothing was changed.")
                                .arg(QDir::toNativeSeparators(base), QFileInfo(found).fileName()));
    }
}

void refuseNonExecutable(const QString& program, const QString& what)
{
    // An empty path means that program is not installed, so it passes the check.
    if (!program.isEmpty() && !QFileInfo(program).isExecutable())
        throw UserError(QStringLiteral("%1 is not an executable %2; nothing was changed.").arg(program, what));
}

// A link keeps the installation on the program's current build or package.
void installProgram(const QString& program, const QString& target, const QString& what)
{
    // A symbolic link is tried first and a copy second. The installation fails only when both
    // fail.
    if (!QFile::link(QFileInfo(program).absoluteFilePath(), target) && !QFile::copy(program, target))
        throw UserError(QStringLiteral("Cannot install the %1 as %2").arg(what, target));
}

} // namespace

// Opens its own session with the alias "NEW" pointing at the directory.
void createOrderTables(const QString& dataDirectory)
{
    store::Session session;
    session.setAlias(QStringLiteral("NEW"), dataDirectory);
    createOrderTables(session, QStringLiteral("NEW"));
}

void createOrderTables(store::Session& session, const QString& alias)
{
    // Six layouts, each creating the table named by its layout. A failing create leaves the tables
    // made before it in place.
    for (const store::TableLayout* layout :
         {&orders::layouts::prijeti(), &orders::layouts::prehledy(), &orders::layouts::tsVyb(), &orders::layouts::tsCheck(),
          &orders::layouts::pokladna(), &orders::layouts::mzdy()}) {
        store::Table table(session, alias, layout->tableName);
        table.create(*layout);
    }
}

// Prepares one data directory: subdirectories first, then parametry.ini and cislovani.ini, then
// the empty order tables.
void createEnvironment(const QString& dataDirectory, const InstallationOptions& options)
{
    const QString dir = dirWithSlash(dataDirectory);
    makeDir(dir + QStringLiteral("INI"));
    makeDir(dir + QStringLiteral("DataMenu"));
    makeDir(dir + QStringLiteral("FOTO"));
    makeDir(dir + QStringLiteral("Info"));

    IniFile parametry(dir + QStringLiteral("INI/parametry.ini"));
    parametry.setText(QStringLiteral("Firma"), QStringLiteral("Ulice"), QStringLiteral("Vídeňská 12"));
    parametry.setText(QStringLiteral("Firma"), QStringLiteral("PSC"), QStringLiteral("639 00"));
    parametry.setText(QStringLiteral("Firma"), QStringLiteral("Mesto"), QStringLiteral("Brno"));
    // The company's DIC is "CZ" followed by the installation's company identifier, as in the demo
    // rows.
    parametry.setText(QStringLiteral("Firma"), QStringLiteral("DIC"), QStringLiteral("CZ") + options.companyId);
    parametry.setText(QStringLiteral("Firma"), QStringLiteral("Tel"), QStringLiteral("543 210 987"));
    parametry.setText(QStringLiteral("Firma"), QStringLiteral("Fax"), QStringLiteral("543 210 988"));
    parametry.setText(QStringLiteral("Firma"), QStringLiteral("Mobil"), QStringLiteral("603 123 456"));
    parametry.setText(QStringLiteral("Firma"), QStringLiteral("Email"), QStringLiteral("info@autobazar-vigilo.cz"));
    parametry.setText(QStringLiteral("Firma"), QStringLiteral("WWW"), QStringLiteral("www.autobazar-vigilo.cz"));
    parametry.setText(QStringLiteral("Ostatni"), QStringLiteral("Mena"), options.currency);
    parametry.setText(QStringLiteral("Ostatni"), QStringLiteral("Mena_aktualni"), options.currency);
    parametry.setInteger(QStringLiteral("OSTATNI"), QStringLiteral("Sleva_oKc"), 0);
    // The cash book, wages and missing-date warnings start switched off. The demo tool turns them
    // on afterwards.
    parametry.setInteger(QStringLiteral("DALSI"), QStringLiteral("STK_Mes_dopredu"), 1);
    parametry.setInteger(QStringLiteral("DALSI"), QStringLiteral("Upozornit_pov_ruc_nevyplnene"), 0);
    parametry.setInteger(QStringLiteral("DALSI"), QStringLiteral("Evidovat_Pokladnu"), 0);
    parametry.setInteger(QStringLiteral("DALSI"), QStringLiteral("Evidovat_Mzdy"), 0);
    parametry.setText(QStringLiteral("Ostatni"), QStringLiteral("Prenos_Internet"), QString());
    parametry.setInteger(QStringLiteral("Ostatni"), QStringLiteral("Prenos_online"), 0);
    parametry.setText(QStringLiteral("TECHN_STAV"), QStringLiteral("Nabidka"), QStringLiteral("0"));
    parametry.setText(QStringLiteral("DPH"), QStringLiteral("DPHZaklSaz"), QStringLiteral("21"));
    parametry.save();

    IniFile cislovani(dir + QStringLiteral("INI/cislovani.ini"));
    // Both number series start at 1, with the year appended and a slash separator.
    // advanceNumbering later reads that Lomitko flag.
    for (const QString& section : {QStringLiteral("Zprostredkovani"), QStringLiteral("Odkoupeni")}) {
        cislovani.setText(section, QStringLiteral("Cislo"), QString());
        cislovani.setText(section, QStringLiteral("Predcisli"), QString());
        cislovani.setText(section, QStringLiteral("Poradi"), QStringLiteral("1"));
        cislovani.setInteger(section, QStringLiteral("Lomitko"), 1);
        cislovani.setText(section, QStringLiteral("Kod"), QString());
        cislovani.setInteger(section, QStringLiteral("Rucne"), 0);
        cislovani.setInteger(section, QStringLiteral("Doplnit_Rok"), 1);
    }
    cislovani.setInteger(QStringLiteral("Odkoupeni"), QStringLiteral("JakoZprostr"), 0);
    cislovani.save();

    // The tables come last, after the directory exists.
    createOrderTables(dir);
}

// All refusals come before the first makeDir, so a refused call leaves the root untouched.
void createInstallation(const QString& root, const InstallationOptions& options)
{
    const QString base = dirWithSlash(root);
    refuseLongDataDirectories(base);
    refuseExistingInstallation(base);
    refuseNonExecutable(options.mainProgram, QStringLiteral("program"));
    refuseNonExecutable(options.printProgram, QStringLiteral("print program"));
    const QString prg = base + QStringLiteral("PRG/");
    makeDir(prg);
    if (!options.mainProgram.isEmpty())
        installProgram(options.mainProgram, prg + QStringLiteral("vigilo"), QStringLiteral("program"));
    if (!options.printProgram.isEmpty()) {
        // Where the main program looks for its print program.
        makeDir(prg + QStringLiteral("Print"));
        installProgram(options.printProgram, prg + QStringLiteral("Print/Print_Taliso.exe"),
                       QStringLiteral("print program"));
    }
    // Data/DataMenu must exist before BIN.DDD is written at the end.
    makeDir(base + QStringLiteral("Data/DataMenu"));

    QStringList seznam;
    QStringList zobraz;
    IniFile vigiloIni(prg + QStringLiteral("Vigilo.ini"));
    // Three route lines per environment go into seznam (directory, alias, caption), and one TRUE
    // line per environment goes into zobraz. The two files therefore stay parallel, entry by
    // entry.
    for (const auto& env : environment::kEnvironments) {
        const QString name = QString::fromLatin1(env.directory);
        const QString alias = QString::fromLatin1(env.alias);
        const QString dataDir = base + name + QLatin1Char('/');
        createEnvironment(dataDir, options);
        seznam << dataDir << alias << captionOf(name);
        zobraz << QStringLiteral("TRUE");
        // Vigilo.ini maps each alias to its data directory with a trailing slash.
        vigiloIni.setText(QStringLiteral("Aliasy"), alias, dataDir);
    }
    TextFile::writeLines(prg + QStringLiteral("Route_Seznam.ddd"), seznam);
    TextFile::writeLines(prg + QStringLiteral("Route_Seznam_Zobraz.ddd"), zobraz);
    // The default route names the DATA directory with its fixed alias and caption.
    TextFile::writeLines(prg + QStringLiteral("Route.ddd"),
                         {base + QStringLiteral("DATA/"), QStringLiteral("ZURUV1"), captionOf(QStringLiteral("DATA"))});

    vigiloIni.setText(QStringLiteral("Identita"), QStringLiteral("ObchodniJmeno"), options.tradeName);
    vigiloIni.setText(QStringLiteral("Identita"), QStringLiteral("Dodatek"), options.supplement);
    vigiloIni.setText(QStringLiteral("Identita"), QStringLiteral("ICO"), options.companyId);
    // Every installation made here gets the same fixed installation code.
    vigiloIni.setText(QStringLiteral("Instalace"), QStringLiteral("Kod"), QStringLiteral("DEMO0001"));
    // The key the records program scrambles the signed-in user's name with;
    // a real installation sets its own.
    vigiloIni.setText(QStringLiteral("Uzivatel"), QStringLiteral("Klic"), QStringLiteral("VIGILOKL"));
    // The portals' addresses are the lot's to fill in (docs/imports.md); until
    // then the imports say which key is missing.
    vigiloIni.setText(QStringLiteral("Portaly"), QStringLiteral("AutoVia"), QString());
    vigiloIni.setText(QStringLiteral("Portaly"), QStringLiteral("TipMoto"), QString());
    // The exchange between branches: where the connection information lies
    // and the keys it is scrambled with; a lot sets its maker's values.
    vigiloIni.setText(QStringLiteral("Vymena"), QStringLiteral("AdresaInfo"),
                      QStringLiteral("http://localhost/config/Vymena.txt"));
    vigiloIni.setText(QStringLiteral("Vymena"), QStringLiteral("AdresaInfoTest"),
                      QStringLiteral("http://localhost/config/Vymena_test.txt"));
    vigiloIni.setText(QStringLiteral("Vymena"), QStringLiteral("ZnackaTestu"), QStringLiteral("FTP_Test.txt"));
    vigiloIni.setText(QStringLiteral("Vymena"), QStringLiteral("KlicServer"), QStringLiteral("4721"));
    vigiloIni.setText(QStringLiteral("Vymena"), QStringLiteral("KlicUzivatel"), QStringLiteral("385"));
    vigiloIni.setText(QStringLiteral("Vymena"), QStringLiteral("KlicHeslo"), QStringLiteral("90416"));
    vigiloIni.setInteger(QStringLiteral("Vymena"), QStringLiteral("Port"), 21);
    vigiloIni.setText(QStringLiteral("Vymena"), QStringLiteral("CaSoubor"), QString());
    vigiloIni.save();

    // Every category holds every right; a lot narrows them in the records program.
    const QString allRights(30, QLatin1Char('1'));
    // Data/DataMenu was created earlier in this function, so the file has its directory.
    TextFile::writeLines(base + QStringLiteral("Data/DataMenu/BIN.DDD"), {allRights, allRights, allRights, allRights});
}

} // namespace vigilo::tools
