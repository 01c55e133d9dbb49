#pragma once

#include "../admin/AdminRun.h"
#include "EngineParam.h"
#include "ScriptedDialogs.h"
#include "TestServer.h"

#include "Vigilo_Form/Vigilo_Form.h"
#include "app/Startup.h"
#include "platform/Dates.h"
#include "platform/IniFile.h"
#include "tools/MorningLists.h"

#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vigilo::test {

// What the three watch windows of an installation list, as the program
// starts them: the discount grid's cells of the columns the mail shows, and
// the vehicle lines of the STK and insurance lists.
struct WindowLists {
    std::vector<QStringList> discounts;
    QStringList stk;
    QStringList insurance;
    QStringList warnings; // what the windows said in message boxes
};

inline WindowLists windowLists(const QString& programDirectory, const QDate& today)
{
    store::Session session;
    session.loadAliases(programDirectory);
    ScriptedDialogs dialogs;
    platform::FixedClock clock(today);
    environment::Context context(session, dialogs, clock);
    context.programDirectory = programDirectory;
    WindowLists lists;
    for (const char* word : {"HLIDANI", "HLIDANI_STK", "HLIDANI_RUCENI"}) {
        orders::TData data(session, QStringLiteral("ZURUV1"));
        TForm_Vigilo form(context, data);
        app::Startup startup(context, data, form, [](environment::Mode) {});
        if (!startup.prepare(QString::fromLatin1(word)) || !startup.dispatch())
            continue;
        form.show();
        if (QString::fromLatin1(word) == QLatin1String("HLIDANI")) {
            const QTableWidget* grid = form.DbGridTaliso1;
            std::vector<int> columns;
            for (const QString& field : tools::MorningLists::discountFields()) {
                for (int c = 0; c < grid->columnCount(); ++c) {
                    if (grid->horizontalHeaderItem(c)->data(Qt::UserRole).toString() == field)
                        columns.push_back(c);
                }
            }
            for (int r = 0; r < grid->rowCount(); ++r) {
                QStringList cells;
                for (const int c : columns)
                    cells << grid->item(r, c)->text().trimmed();
                lists.discounts.push_back(cells);
            }
        } else {
            QStringList& lines = QString::fromLatin1(word) == QLatin1String("HLIDANI_STK") ? lists.stk : lists.insurance;
            // The empty line, the heading and the dashes come first.
            for (int i = 3; i < form.STK_ListBox->count(); ++i)
                lines << form.STK_ListBox->item(i)->text();
        }
        form.close();
    }
    for (const ScriptedDialogs::Shown& shown : dialogs.shown)
        lists.warnings << shown.text;
    return lists;
}

// An installation made by vigilo-admin init in a temporary directory, on
// files or with its tables on a database of the test cluster: the demo lot
// of a day, or an empty lot.
class MailLot {
public:
    MailLot(Engine engine, const QDate& day) : m_engine(engine), m_day(day) {}

    // False when a server lot was asked for and no cluster answers.
    bool make(bool demo)
    {
        QStringList arguments{QStringLiteral("init"), root()};
        if (demo)
            arguments << QStringLiteral("--demo") << QStringLiteral("--today") << platform::Dates::formatDate(m_day);
        if (m_engine == Engine::Server) {
            const auto cluster = testServer();
            if (!cluster)
                return false;
            m_database = std::make_unique<ScratchDatabase>(*cluster);
            arguments << QStringLiteral("--server") << m_database->uri();
        }
        const AdminRun made = admin(arguments, 180000);
        EXPECT_EQ(made.status, 0) << made.err.toStdString();
        // On the server the tables are nowhere else.
        EXPECT_EQ(QFile::exists(dataDirectory() + QStringLiteral("Prehledy.DB")), m_engine == Engine::Files);
        return true;
    }

    QString root() const { return m_dir.path() + QStringLiteral("/lot"); }
    QString programDirectory() const { return root() + QStringLiteral("/PRG/"); }
    QString dataDirectory() const { return root() + QStringLiteral("/DATA/"); }
    const QDate& day() const { return m_day; }

    // Sets [Posta] of Vigilo.ini: the given keys, every other one removed.
    void configure(const std::map<QString, QString>& keys)
    {
        platform::IniFile ini(programDirectory() + QStringLiteral("Vigilo.ini"));
        for (const char* key : {"Server", "Odesilatel", "Prijemci", "Prihlaseni", "CaSoubor", "BezSifrovani"})
            ini.removeKey(QStringLiteral("Posta"), QString::fromLatin1(key));
        for (const auto& [key, value] : keys)
            ini.setText(QStringLiteral("Posta"), key, value);
        ini.save();
    }

    void setSetting(const QString& section, const QString& key, const QString& value)
    {
        platform::IniFile ini(dataDirectory() + QStringLiteral("INI/parametry.ini"));
        ini.setText(section, key, value);
        ini.save();
    }

    // vigilo-admin mail-lists on this lot and its day.
    AdminRun mail(const QStringList& options = {}) const
    {
        return admin(QStringList{QStringLiteral("mail-lists"), root(), QStringLiteral("--today"),
                                 platform::Dates::formatDate(m_day)}
                         + options,
                     180000);
    }

    // The lists the mail is made of, read in this process.
    tools::EnvironmentLists mailLists() const
    {
        store::Session session;
        session.loadAliases(programDirectory());
        const auto settings = environment::StartupSettings::read(dataDirectory());
        return tools::MorningLists(session, QStringLiteral("ZURUV1"), settings, m_day).read();
    }

    WindowLists windows() const { return windowLists(programDirectory(), m_day); }

private:
    Engine m_engine;
    QDate m_day;
    QTemporaryDir m_dir;
    std::unique_ptr<ScratchDatabase> m_database;
};

} // namespace vigilo::test
