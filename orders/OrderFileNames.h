#pragma once

#include "environment/Settings.h"
#include "store/Query.h"
#include "store/Session.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vigilo::orders {

// The names a received or imported order's files may take. Order numbers
// repeat between branches and lists may name anything, so a file is replaced
// only when it is the order's own: listed by the order being written and by
// no other. Any other name that an order lists or a file holds is taken; the
// file then goes under a free name made from the order's number, and that
// name is what the order's list holds. A file listed by nobody that already
// holds what would be written there is no loss to write over: an operation
// repeated after a crash before its commit finds its files under the same
// names again.

// The part of a photograph's key that every list claiming it holds, as an
// entry or as an entry's companion: the file name without its extension and
// without a "_MAX" or "_WEB" ending.
QString claimStem(const QString& key);
// The overview rows whose photo lists may claim the key: those holding its
// stem. The engine hands over these rows alone, not every order's; each list
// is still to be checked entry by entry.
void openListsClaiming(store::Query& overview, const QString& key);
// The same for several keys at once, in one read of the overview; none
// leaves the query closed, holding no rows. A few dozen keys at most: each
// is a term of one condition, whose depth the engines bound.
void openListsClaiming(store::Query& overview, const QStringList& keys);

// The keys (names in one spelling) that lists hold: the order's own, which
// no other order's list holds too; every other order's; those given in this run.
struct NameClaims {
    // The order's keys, less those another order holds as well (a
    // photograph shared with a copy to buyout is not its own alone).
    void settle(const QSet<QString>& mine);
    // Free for the order: no other order's, not given in this run, and its
    // own or not occupied on the disk (asked only then).
    bool usable(const QString& key, const std::function<bool()>& occupied) const;

    QSet<QString> own;
    QSet<QString> others;
    QSet<QString> reserved;
};

// What a photograph's files are to hold: the base picture, and the picture
// of its "_MAX" and "_WEB" companions; nothing where no file is written.
struct PhotoBytes {
    std::optional<QByteArray> base;
    std::optional<QByteArray> companions;
};

// The photographs of an alias: the orders' photo lists (FOTKY of the
// overview), each entry standing for itself and its "_MAX" and "_WEB"
// companions, and the files of the photo directories.
class PhotoNames {
public:
    // The lists as they are when each name is first considered; orderNumber
    // is the order being written.
    PhotoNames(store::Session& session, const QString& alias, QString dataDirectory, const QString& orderNumber,
               environment::Language language);

    // The entry photograph k goes under: the preferred entry when its three
    // files are free or the order's own; else, in the preferred entry's
    // directory, <n>_<k>.JPG, then <n>_<k>_2.JPG, ... (n the number's file
    // form). The entry is reserved for the rest of the run. Throws UserError
    // when no name is free.
    QString place(const QString& preferred, int k, const PhotoBytes& bytes = {});
    // The entry is listed by this order alone and its file is there.
    bool ownsExisting(const QString& entry) const;
    bool owns(const QString& entry) const;

private:
    bool usable(const QString& entry, const PhotoBytes& bytes) const;
    bool exists(const QString& entry) const;
    // Asks the overview who lists the keys of the key's stem, once per stem.
    void learnClaims(const QString& key) const;

    store::Session& m_session;
    QString m_alias;
    QString m_orderNumber;
    QString m_directory;
    QString m_fileForm;
    // Keys of the entries and their companions, filled stem by stem as names are considered.
    mutable NameClaims m_claims;
    mutable QSet<QString> m_askedStems;
    environment::Language m_language;
};

// The scanned documents of one year directory (Info\<year>): the scan lists
// "Scan_<n>.txt" there name them, by the first line of each pair. The notes
// and scan lists themselves are never a document's name.
class ScanNames {
public:
    // yearDirectory: the absolute directory (it need not exist yet).
    ScanNames(QString yearDirectory, const QString& orderNumber, environment::Language language);

    // The name document k goes under: the preferred name when it is free or
    // the order's own, else <n>_<k> with the preferred name's extension, then
    // <n>_<k>_2, ... Reserved for the rest of the run.
    QString place(const QString& preferred, int k, const std::optional<QByteArray>& bytes = {});
    bool ownsExisting(const QString& name) const;
    bool owns(const QString& name) const;

private:
    bool usable(const QString& name, const std::optional<QByteArray>& bytes) const;
    bool exists(const QString& name) const;

    QString m_directory;
    QString m_fileForm;
    NameClaims m_claims; // names in upper case
    environment::Language m_language;
};

// The names of a scan list: the first line of each pair, at most 50 characters.
QStringList scanListNames(const QStringList& lines);
// "Pozn_<n>.txt" and "Scan_<n>.txt", in any letter case.
bool isNoteOrScanList(const QString& name);

} // namespace vigilo::orders
