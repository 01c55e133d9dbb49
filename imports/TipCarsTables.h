#pragma once

#include "formats/DbaseTable.h"
#include "store/Session.h"
#include "store/TData.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vigilo::imports {

// Where the TipCars program keeps its tables: the directory of the alias
// "ZURUV_TIPCARS". It counts only when "TipCars.ddd" is in the program
// directory and the directory holds "caccars.dbf".
struct TipCarsLocation {
    QString directory;        // ends with "/"
    bool newerPhotos = false; // "VerzeDat.ini" is there: the newer photo references

    static std::optional<TipCarsLocation> find(const store::Session& session, const QString& programDirectory);
};

// "caccars.dbf" in table order: a row with an empty "KLIC" heads the models
// of one vehicle kind, its "TEXT" naming the kind.
class TipCarsModels {
public:
    struct Model {
        QString name; // "TEXT"
        QString nahr; // "NAHR"
        QString kind; // the heading above it
    };

    void add(const formats::DbaseRecord& row);
    std::optional<Model> find(const QString& key) const;

private:
    struct Entry {
        QString key;
        Model model;
    };
    std::vector<Entry> m_entries;
    QString m_kind;
};

// "cacisel.dbf" in table order: the code lists, "DRUH" naming the list.
class TipCarsCodes {
public:
    void add(const formats::DbaseRecord& row);
    // The text of a code of a list ("KLIC"); the colours of list "B" are
    // matched by "SKUP". As the TipCars program finds them: from the list's
    // first row onwards while the rows belong to it. nullopt: no such code.
    std::optional<QString> text(QChar list, const QString& code) const;
    std::optional<QString> colour(const QString& group) const;
    // An equipment code, matched by "KLICE" in any list.
    std::optional<QString> equipment(const QString& code) const;

private:
    struct Row {
        QString list, klic, skup, klice, text;
    };
    std::optional<QString> walkList(QChar list, const QString& value, QString Row::*field) const;
    std::vector<Row> m_rows;
};

// What the 67 lines of an offer are made from besides the offer itself.
struct TipCarsCatalogue {
    TipCarsModels models;
    TipCarsCodes codes;
    QString dealerCode;       // "INTKOD" of "caconf.dbf", 10 characters
    bool newerPhotos = false;

    // Reads the models, the code lists and the configuration.
    static TipCarsCatalogue read(store::TData& data, bool newerPhotos);
};

// The TipCars transfer file's 67 lines of one offer of "Caoffer.dbf".
QStringList transferLines(const formats::DbaseRecord& offer, const TipCarsCatalogue& catalogue);

struct TipCarsCounts {
    int offered = 0;  // "ARCHIV" not "A"
    int archived = 0; // "ARCHIV" "A"
};
TipCarsCounts countOffers(formats::DbaseTable& offers);

// Writes the transfer file anew from the TipCars tables, offer after offer
// in table order; progress gets each offer's position. The file is
// replaced whole. Throws EngineError or UserError.
void writeTransferFile(store::TData& data, bool newerPhotos, const QString& path,
                       const std::function<void(int)>& progress);

// The equipment text of the technical-state rows from a TipCars equipment
// line: each code ended by "|" looked up, the texts found each followed
// by "; ".
QString equipmentText(const QString& codes, const TipCarsCodes& lists);

// The file names of a TipCars offer's photos in the TipCars directory, with
// the photo number each is stored under.
struct TipCarsPhoto {
    int number;
    QString fileName;
};
std::vector<TipCarsPhoto> tipCarsPhotos(const QStringList& photoLines, bool newerPhotos);

} // namespace vigilo::imports
