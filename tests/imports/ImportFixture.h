#pragma once

#include "EngineParam.h"
#include "ImportPeers.h"
#include "TestInstallation.h"

#include "imports/PortalImport.h"
#include "orders/OrderRecords.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/Table.h"

#include <QDir>
#include <QFile>

#include <memory>

#include <gtest/gtest.h>

namespace vigilo::test {

// What a window would show, recorded; it interrupts when told to.
class RecordedProgress : public imports::ImportProgress {
public:
    void offerStarted(int position) override { offers << position; }
    void numberShown(const QString& number) override { numbers << number; }
    void photoStarted(int handled, int total) override { photos << QStringLiteral("%1/%2").arg(handled).arg(total); }
    void downloadReceived(qint64 bytes) override { received = bytes; }
    bool interrupted() override
    {
        if (interruptWhenBytesArrive && received > 0)
            stopped = true;
        return stopped;
    }
    QList<int> offers;
    QStringList numbers;
    QStringList photos;
    qint64 received = 0;
    bool interruptWhenBytesArrive = false;
    bool stopped = false;
};

// An installation of 2017 (so the numbers are n/17) with the import of one
// portal list over its environment DATA.
class ImportFixture : public ::testing::Test {
protected:
    explicit ImportFixture(Engine engine = Engine::Files) : inst(QDate(2017, 6, 15), engine) {}

    TestInstallation inst;

    imports::PortalImport portalImport(imports::PortalSource source)
    {
        imports::PortalImport import(source, inst.session, inst.dialogs, inst.clock, inst.context.programDirectory,
                                     inst.context.environment);
        import.loadSettings();
        import.createDirectories();
        return import;
    }

    void writeList(const imports::PortalImport& import, const QList<Offer>& offers)
    {
        platform::TextFile::writeLines(import.listPath(), listLines(offers));
    }

    // A portal window started in the mode and shown, connected as far as it asks.
    template <typename Form>
    std::unique_ptr<Form> openWindow(const QString& mode)
    {
        inst.context.launch = {mode, QString(), QString()};
        auto form = std::make_unique<Form>(inst.context);
        form->setConnectionCheck([] { return true; });
        form->show();
        return form;
    }

    QString data(const QString& relative) const
    {
        return platform::Paths::resolve(inst.dataDirectory(), relative);
    }

    bool dataFile(const QString& relative) const { return QFileInfo(data(relative)).isFile(); }

    QString series(const QString& key) const
    {
        return platform::IniFile(inst.dataDirectory() + QStringLiteral("INI/cislovani.ini"))
            .text(QStringLiteral("Zprostredkovani"), key);
    }

    void setSeries(const QString& key, const QString& value)
    {
        platform::IniFile ini(inst.dataDirectory() + QStringLiteral("INI/cislovani.ini"));
        ini.setText(QStringLiteral("Zprostredkovani"), key, value);
        ini.save();
    }

    // The field of the order's row, or "(none)" when the order has no row.
    QString field(const QString& table, const QString& number, const QString& name)
    {
        store::Table t(inst.session, QStringLiteral("ZURUV1"), table);
        t.open();
        if (!orders::OrderRecords::find(t, number))
            return QStringLiteral("(none)");
        return t.text(name);
    }

    qint64 rows(const QString& table)
    {
        store::Table t(inst.session, QStringLiteral("ZURUV1"), table);
        t.open();
        return t.recordCount();
    }

    QStringList tables() const
    {
        return {QStringLiteral("Prijeti.DB"), QStringLiteral("Prehledy.DB"), QStringLiteral("TSvyb.DB"),
                QStringLiteral("TScheck.DB")};
    }
};

// An import fixture on the engine of the case, for suites on both engines.
class ImportOnEngines : public ImportFixture, public ::testing::WithParamInterface<Engine> {
protected:
    ImportOnEngines() : ImportFixture(GetParam()) {}
    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }
};

} // namespace vigilo::test
