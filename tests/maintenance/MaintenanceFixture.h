#pragma once

#include "EngineParam.h"
#include "TestInstallation.h"

#include "orders/OrderLayouts.h"
#include "orders/OrderRecords.h"
#include "platform/IniFile.h"
#include "store/Table.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vigilo::test {

using Fields = std::vector<std::pair<QString, QVariant>>;

// A user name as the records program stores it: every key character's code added.
inline QByteArray scrambled(const QByteArray& plain, const QByteArray& key)
{
    QByteArray out = plain;
    for (const char k : key) {
        for (char& c : out)
            c = static_cast<char>(static_cast<unsigned char>(c) + static_cast<unsigned char>(k));
    }
    return out;
}

// An installation with helpers to put orders into its tables and files.
class MaintenanceBase {
protected:
    explicit MaintenanceBase(Engine engine) : inst(engine) {}

    TestInstallation inst;
    QString windowsDirectory;

    void setUpWindowsDirectory()
    {
        windowsDirectory = inst.root() + "WINDOWS/";
        QDir().mkpath(windowsDirectory);
        m_oldWindir = qgetenv("WINDIR");
        qputenv("WINDIR", windowsDirectory.toUtf8());
    }
    void restoreWindowsDirectory()
    {
        if (m_oldWindir.isEmpty())
            qunsetenv("WINDIR");
        else
            qputenv("WINDIR", m_oldWindir);
    }

    QString data() const { return inst.dataDirectory(); }

    // Empties the order tables of DATA, for the next case of a table.
    void clearOrders()
    {
        for (const store::TableLayout* layout :
             {&orders::layouts::prijeti(), &orders::layouts::prehledy(), &orders::layouts::tsVyb(),
              &orders::layouts::tsCheck(), &orders::layouts::pokladna(), &orders::layouts::mzdy()}) {
            store::Table(inst.owner(), "ZURUV1", layout->tableName).create(*layout);
        }
        inst.dialogs.clear();
    }

    static void set(store::Table& t, const QString& field, const QVariant& value)
    {
        switch (value.typeId()) {
        case QMetaType::Bool:
            t.setBoolean(field, value.toBool());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            t.setInteger(field, value.toLongLong());
            break;
        case QMetaType::QDate:
            t.setDate(field, value.toDate());
            break;
        default:
            t.setText(field, value.toString());
            break;
        }
    }

    void addRow(const QString& tableName, const QString& number, const Fields& fields, bool withPoradi = false)
    {
        store::Table t(inst.session, "ZURUV1", tableName);
        const qint64 poradi = withPoradi ? orders::OrderRecords::nextPoradi(t) : 0;
        t.open();
        t.append();
        if (withPoradi)
            t.setInteger("PORADI", poradi);
        t.setText("CIS_ZAK", number);
        for (const auto& [field, value] : fields)
            set(t, field, value);
        t.post();
    }
    void addIntake(const QString& number, const Fields& fields = {}) { addRow("Prijeti.DB", number, fields); }
    void addOverview(const QString& number, const Fields& fields = {}) { addRow("Prehledy.DB", number, fields, true); }
    void addTechnicalState(const QString& number)
    {
        addRow("TSvyb.DB", number, {});
        addRow("TScheck.DB", number, {});
    }
    // An order in all four tables.
    void addOrder(const QString& number, const Fields& intake = {}, const Fields& overview = {})
    {
        addIntake(number, intake);
        addOverview(number, overview);
        addTechnicalState(number);
    }

    int rows(const QString& tableName, const QString& number)
    {
        store::Table t(inst.session, "ZURUV1", tableName);
        t.open();
        int count = 0;
        for (t.first(); !t.eof(); t.next())
            count += t.text("CIS_ZAK") == number ? 1 : 0;
        return count;
    }
    // The value of a field of the order's first row, read through a fresh handle.
    QString field(const QString& tableName, const QString& number, const QString& name)
    {
        store::Table t(inst.session, "ZURUV1", tableName);
        t.open();
        return orders::OrderRecords::find(t, number) ? t.text(name) : QStringLiteral("<no row>");
    }

    // Creates a file of the data directory (relative, "\" allowed).
    void touch(const QString& relative)
    {
        QString path = data() + QString(relative).replace('\\', '/');
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    bool exists(const QString& relative) const
    {
        return QFileInfo::exists(data() + QString(relative).replace('\\', '/'));
    }

    // Signs a user in as the records program does: the category on the first
    // line, the name scrambled with the key on the third, the key in Vigilo.ini.
    void signIn(const QByteArray& categoryLine, const QByteArray& name, const QByteArray& key)
    {
        platform::IniFile ini(inst.programDirectory() + "Vigilo.ini");
        ini.setText("Uzivatel", "Klic", QString::fromLatin1(key));
        ini.save();
        QFile volba(windowsDirectory + "Volba.TXT");
        ASSERT_TRUE(volba.open(QIODevice::WriteOnly));
        volba.write(categoryLine + "\r\n\r\n" + scrambled(name, key) + "\r\n");
    }

    void setSetting(const QString& section, const QString& key, const QString& value)
    {
        inst.setSetting(section, key, value);
    }

private:
    QByteArray m_oldWindir;
};

// The installation's tables are files.
class MaintenanceFixture : public ::testing::Test, public MaintenanceBase {
protected:
    MaintenanceFixture() : MaintenanceBase(Engine::Files) {}
    void SetUp() override { setUpWindowsDirectory(); }
    void TearDown() override { restoreWindowsDirectory(); }
};

// Run on both engines: INSTANTIATE_TEST_SUITE_P(Engines, Suite, kBothEngines, engineName).
class MaintenanceOnEngines : public ::testing::TestWithParam<Engine>, public MaintenanceBase {
protected:
    MaintenanceOnEngines() : MaintenanceBase(GetParam()) {}
    void SetUp() override
    {
        VIGILO_SKIP_WITHOUT_SERVER(inst);
        setUpWindowsDirectory();
    }
    void TearDown() override { restoreWindowsDirectory(); }
};

} // namespace vigilo::test
