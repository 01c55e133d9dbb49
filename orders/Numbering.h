#pragma once

#include "environment/Settings.h"
#include "platform/Dates.h"
#include "store/Session.h"
#include "ui/Dialogs.h"

#include <QString>

#include <functional>
#include <optional>

namespace vigilo::orders {

enum class OrderKind { Mediation, Buyout };

// One numbering series as "INI\cislovani.ini" holds it, after the year
// restart has been applied.
struct SeriesSettings {
    QString section;            // "Zprostredkovani" or "Odkoupeni"
    QString predcisli;          // prefix; with year completion the year of the last issue
    QString poradi;             // the counter of the next number, as stored
    QString kod;                // zero padding: "2" to 3 digits, "3" to 4 digits
    bool lomitko = false;       // "/" between the parts
    bool rucne = false;         // typed by hand
    bool doplnitRok = true;     // counter, separator, two-digit year
};

// Composes a number from a counter value as the records program does:
// with year completion counter, separator and year; otherwise prefix,
// separator, zero padding and counter. Cut to 15 characters.
QString composeNumber(const SeriesSettings& series, qint64 counter, const QString& twoDigitYear);

// The heading of the manual-entry dialog for a maintenance mode word.
QString manualEntryHeading(const QString& maintenanceMode);

// The numbering series of one data environment, in its "INI\cislovani.ini":
// "Zprostredkovani" for mediation orders, "Odkoupeni" for buyouts (unless
// "JakoZprostr" sends buyouts to the mediation series). The issued number
// is the base number; a buyout caller puts the "V" in front itself.
//
// Every read-increment-write holds an exclusive lock on "cislovani.lck"
// beside the settings file, so two of our programs issuing from one file at
// once never hand out the same number. When the alias's tables are on a
// database server it also holds the server's advisory lock of the alias's
// series: workstations whose file locks over a network share fail still
// take turns.
class NumberingSeries {
public:
    NumberingSeries(QString dataDirectory, const platform::Clock& clock,
                    environment::Language language = environment::Language::Czech);
    // The series of an alias, in its data directory; locked on its server too when it has one.
    NumberingSeries(const store::Session& session, const QString& alias, const platform::Clock& clock,
                    environment::Language language = environment::Language::Czech);

    static constexpr int kMaxNumberLength = 15;

    // An exclusive lock on "cislovani.lck" beside the settings file. An
    // operation that checks a number, stores an order under it and advances
    // the series holds it throughout, so nobody issues the number meanwhile.
    // The lock file stays; removing it would let a second program lock a new
    // file while the first still holds the old one.
    class Lock {
    public:
        Lock(const QString& settingsPath, environment::Language language, const store::Session* session = nullptr,
             const QString& alias = {});
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        store::NamedLock m_held;
    };
    Lock lock() const;
    // The same lock, held in a place the caller may leave empty.
    void lockInto(std::optional<Lock>& place) const;

    // The one-step form: issues the next number and writes the series back.
    // With manual entry the dialog's text is the number and nothing is
    // written. Throws UserError (nothing written) when "Poradi" is not a
    // number, or when the number (with "V" for a buyout) cannot be stored.
    QString issue(OrderKind kind, ui::Dialogs& dialogs, const QString& manualHeading);

    // The two-step form: the number the series would issue now, nothing
    // written. manual is true (and number empty) when the series is typed by hand.
    struct Preview {
        QString number;
        bool manual = false;
    };
    Preview preview(OrderKind kind) const;
    // Advances the series as an issue does, once the work is carried out,
    // and answers the number this advance issued (another program may have
    // issued the previewed one meanwhile). Nothing is written, and the answer
    // is empty, when the series is typed by hand.
    QString commit(OrderKind kind);
    // The same under a lock the caller holds.
    QString commit(OrderKind kind, const Lock& held);

    // Stores where a form that counts on by itself has left the series (the
    // portal imports): "Cislo" (the next number), "Predcisli" and "Poradi",
    // under the series lock the caller holds. Nothing is written when the
    // series is typed by hand.
    void store(OrderKind kind, const QString& cislo, const QString& predcisli, const QString& poradi,
               const Lock& held);

    // The series the kind draws from, as stored now (year restart applied).
    SeriesSettings read(OrderKind kind) const;
    QString settingsPath() const;

private:
    QString advance(OrderKind kind);
    qint64 counterOf(const SeriesSettings& series) const;

    Lock lockSeries() const;

    QString m_dataDirectory;
    const platform::Clock& m_clock;
    environment::Language m_language;
    const store::Session* m_session = nullptr; // with the alias, when its tables are on a server
    QString m_alias;
};

// Runs a pass that issues numbers from a series it counts on by itself,
// then stores where the series stands (writeBack). A pass that fails
// part-way stores it too: the numbers it used must not be issued again. A
// store that fails after that is shown through warn, and the pass's own
// failure goes on.
void runThenWriteBack(const std::function<void()>& pass, const std::function<void()>& writeBack,
                      const std::function<void(const QString&)>& warn);

} // namespace vigilo::orders
