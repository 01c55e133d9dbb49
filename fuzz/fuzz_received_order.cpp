// A received order imported into a lot that already holds orders with
// photographs and scanned documents. The input is the receiving number,
// then after a NUL byte the photo line, then after another the scan list
// (lines split at "\n"); every photograph and document they name is staged
// in the inbox. Whatever the input, no file of another order changes and
// nothing is written outside the lot's data directory.
#include "fuzz/FuzzSupport.h"
#include "orders/OrderFileNames.h"
#include "orders/OrderLayouts.h"
#include "orders/OrderRecords.h"
#include "orders/OrderTransferFile.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/Table.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <map>

using namespace vigilo;
using orders::OrderRecords::fileForm;
using orders::OrderRecords::photoKey;

namespace {

// The alias the import writes into, pointed at root/DATA/ both when the template is built and in
// each run.
const QString kAlias = QStringLiteral("ZURUV1");
// Used only while the template is built: its tables and directory are removed before the template
// is returned.
const QString kBranch = QStringLiteral("ZURUV9");

// One order already in the lot: its number, its photo entries as relative backslash paths under
// DATA, and the names of its scanned documents under DATA/Info/2024.
struct LotOrder {
    const char* number;
    QStringList photos;
    QStringList scans;
};

// The lot before the import: its own 31/24 and 55/24, 61/24 received from a
// branch's 31/24, V55/24 sharing 55/24's photograph (a copy to buyout).
const std::vector<LotOrder>& lotOrders()
{
    // Built once, and the order of entries matters: templateDirectory gives them PORADI 1 to 4 in
    // this order. V55/24 lists 55/24's first photograph, so ownedBy counts that file as shared and
    // never lets 55/24's import change it.
    static const std::vector<LotOrder> orders{
        {"31/24",
         {QStringLiteral("FOTO\\FOTO2024\\31_24_1.JPG")},
         {QStringLiteral("31_24_sken1.jpg"), QStringLiteral("31_24_sken2.jpg")}},
        {"55/24", {QStringLiteral("FOTO\\FOTO2024\\55_24_1.JPG"), QStringLiteral("FOTO\\FOTO2024\\55_24_2.JPG")}, {}},
        {"V55/24", {QStringLiteral("FOTO\\FOTO2024\\55_24_1.JPG")}, {}},
        {"61/24", {QStringLiteral("FOTO\\FOTO2024\\31_24_1_PREV.JPG")}, {QStringLiteral("doklad.pdf")}},
    };
    return orders;
}

// An entry and its two companion files; each photograph is written as all three, and a listed
// photograph counts as present when any of the three exists.
QStringList companionsOf(const QString& entry)
{
    return {entry, orders::OrderRecords::maxCompanion(entry), orders::OrderRecords::webCompanion(entry)};
}

// The parent directory is taken from the part before the last '/', so the path must use forward
// slashes. A failed open or short write aborts, so a broken setup is never read as a finding.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        std::abort();
}

// Appends one row with the order number to the alias's table of this layout, creating the table if
// missing. Layouts are told apart by address: only Prehledy gets PORADI and the CR LF joined photo
// list in FOTKY, and only Prijeti gets the fixed intake date.
void putRow(store::Session& session, const QString& alias, const store::TableLayout& layout, const QString& number,
            const QString& photos, qint64 poradi)
{
    store::Table table(session, alias, layout.tableName);
    table.createIfMissing(layout);
    table.open();
    table.append();
    if (&layout == &orders::layouts::prehledy()) {
        table.setInteger(QStringLiteral("PORADI"), poradi);
        table.setText(QStringLiteral("FOTKY"), photos);
    }
    table.setText(QStringLiteral("CIS_ZAK"), number);
    if (&layout == &orders::layouts::prijeti())
        table.setDate(QStringLiteral("DATUM_PRIJETI"), QDate(2024, 3, 5));
    table.post();
}

// The four order tables: each lot order and the branch's 31/24 get one row in each.
const std::vector<const store::TableLayout*>& orderLayouts()
{
    static const std::vector<const store::TableLayout*> layouts{&orders::layouts::prijeti(), &orders::layouts::prehledy(),
                                                                &orders::layouts::tsVyb(), &orders::layouts::tsCheck()};
    return layouts;
}

// Made once: the lot's data directory and a received file from a branch.
QString templateDirectory()
{
    // Runs once per process. The QTemporaryDir is static too, so the directory outlives the lambda
    // and is shared by every run, which copies it rather than writing to it.
    static const QString directory = [] {
        static QTemporaryDir lot; // gone with the process
        const QString root = lot.path() + QLatin1Char('/');
        store::Session session;
        session.setAlias(kAlias, root + QStringLiteral("DATA/"));
        session.setAlias(kBranch, root + QStringLiteral("BRANCH/"));
        QDir().mkpath(root + QStringLiteral("DATA"));
        QDir().mkpath(root + QStringLiteral("BRANCH"));
        // Counts orders, not rows: 31/24 gets 1, 55/24 gets 2, V55/24 gets 3 and 61/24 gets 4, the
        // same in all four tables.
        qint64 poradi = 1;
        for (const LotOrder& order : lotOrders()) {
            for (const store::TableLayout* layout : orderLayouts())
                putRow(session, kAlias, *layout, QString::fromLatin1(order.number),
                       order.photos.join(QStringLiteral("\r\n")), poradi);
            ++poradi;
            for (const QString& photo : order.photos) {
                for (const QString& file : companionsOf(photo))
                    writeFile(root + QStringLiteral("DATA/") + QString(file).replace(QLatin1Char('\\'), QLatin1Char('/')),
                              "own " + file.toUtf8());
            }
            // Orders without scans get neither a scan list nor a note; 55/24 and V55/24 take this
            // path.
            if (order.scans.isEmpty())
                continue;
            const QString form = fileForm(QString::fromLatin1(order.number));
            const QString info = root + QStringLiteral("DATA/Info/2024/");
            QStringList list;
            for (const QString& scan : order.scans) {
                // The scan list alternates a document name with its description line.
                list << scan << QStringLiteral("popis");
                writeFile(info + scan, "own " + form.toUtf8() + " " + scan.toUtf8());
            }
            platform::TextFile::writeLines(info + QStringLiteral("Scan_") + form + QStringLiteral(".txt"), list);
            writeFile(info + QStringLiteral("Pozn_") + form + QStringLiteral(".txt"), "note " + form.toUtf8());
        }
        // The branch's 31/24, written as a send writes it.
        for (const store::TableLayout* layout : orderLayouts())
            putRow(session, kBranch, *layout, QStringLiteral("31/24"), QString(), 1);
        orders::WriteTransferRequest write;
        write.mode = orders::WriteTransferRequest::Mode::Internet;
        write.programDirectory = root + QStringLiteral("BRANCHPRG/");
        write.source = {kBranch, root + QStringLiteral("BRANCH/")};
        write.sourceNumber = QStringLiteral("31/24");
        write.targetNumber = QStringLiteral("31/24");
        write.branchDirectory = QStringLiteral("X");
        // The branch program directory and its IMPORT subdirectory exist before the transfer is
        // written.
        QDir().mkpath(write.programDirectory + QStringLiteral("IMPORT"));
        const auto written = orders::WriteOrderTransfer(session, write);
        // Moved to the template's root, outside DATA; each run moves its copy into the inbox
        // before editing it.
        QFile::rename(written.filePath, root + QStringLiteral("31_24.xxx"));
        // After this the template holds only DATA and the transfer file, so copyTree brings no
        // branch files into a run.
        QDir(root + QStringLiteral("BRANCH")).removeRecursively();
        QDir(root + QStringLiteral("BRANCHPRG")).removeRecursively();
        return root;
    }();
    return directory;
}

// QFile::copy does not overwrite an existing target, so a run must clear the scratch directory
// first or the copy aborts.
void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QDir(from).relativeFilePath(path);
        QDir().mkpath(target.left(target.lastIndexOf(QLatin1Char('/'))));
        if (!QFile::copy(path, target))
            std::abort();
    }
}

// SHA-1 of every file, hidden and system ones included, keyed by its '/' path relative to root; a
// file that cannot be opened hashes a fixed marker, so it still compares.
std::map<QString, QByteArray> hashes(const QString& root)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
        files[QDir(root).relativeFilePath(path)] = QCryptographicHash::hash(content, QCryptographicHash::Sha1);
    }
    return files;
}

// The files the receiving order may change: its own photographs (listed by
// it alone), its note, its scan list and the documents only that list names.
QSet<QString> ownedBy(const QString& number)
{
    // Example for "55/24": mine holds the three files of 55_24_1 and 55_24_2, others holds
    // V55/24's three 55_24_1 files, so only 55_24_2's three stay owned, plus Scan_55_24.txt and
    // Pozn_55_24.txt. A number no lot order has owns only its scan list and note.
    QSet<QString> owned;
    if (number.isEmpty())
        return owned;
    QSet<QString> others;
    QSet<QString> mine;
    for (const LotOrder& order : lotOrders()) {
        QSet<QString>& keys = number == QLatin1String(order.number) ? mine : others;
        for (const QString& photo : order.photos) {
            for (const QString& file : companionsOf(photo))
                keys.insert(photoKey(QStringLiteral("DATA\\") + file));
        }
        for (const QString& scan : order.scans)
            keys.insert(photoKey(QStringLiteral("DATA\\Info\\2024\\") + scan));
    }
    for (const QString& key : mine) {
        if (!others.contains(key))
            owned.insert(key);
    }
    const QString form = fileForm(number);
    owned.insert(photoKey(QStringLiteral("DATA\\Info\\2024\\Scan_") + form + QStringLiteral(".txt")));
    owned.insert(photoKey(QStringLiteral("DATA\\Info\\2024\\Pozn_") + form + QStringLiteral(".txt")));
    return owned;
}

// Files directly in DATA whose names end in .DB or .NEW or contain .DB-; the import may rewrite
// these for any order. "DATA/Prijeti.DB" matches, a .DB file deeper under DATA does not.
bool isTableFile(const QString& relative)
{
    const QString name = relative.section(QLatin1Char('/'), -1).toUpper();
    return relative.count(QLatin1Char('/')) == 1 && relative.startsWith(QLatin1String("DATA/"))
        && (name.endsWith(QLatin1String(".DB")) || name.contains(QLatin1String(".DB-"))
            || name.endsWith(QLatin1String(".NEW")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initialise();
    const QList<QByteArray> parts = fuzz::bytes(data, size).split('\0');
    // Cut to 12 characters before it is compared with the lot's numbers or passed to the import.
    const QString number = QString::fromUtf8(parts.value(0)).left(12);
    // A note and a scan list are named by the number's file form alone: two
    // numbers of one form (31/24 and 31_24) share them, which no list can tell.
    for (const LotOrder& order : lotOrders()) {
        // An exact match is kept: that number is the lot order itself, whose own files ownedBy
        // accounts for.
        if (number != QLatin1String(order.number)
            && fileForm(number).compare(fileForm(QString::fromLatin1(order.number)), Qt::CaseInsensitive) == 0)
            return 0;
    }
    const QString photoLine = QString::fromUtf8(parts.value(1)).left(2000);
    // Splitting empty text still gives one empty line, so whether a scan list is staged is decided
    // from the raw part instead.
    const QStringList scanList = QString::fromUtf8(parts.value(2)).left(2000).split(QLatin1Char('\n'));

    const fuzz::Scratch& scratch = fuzz::Scratch::instance();
    // Cleared first because copyTree aborts when a target already exists.
    scratch.clear();
    const QString root = scratch.path();
    copyTree(templateDirectory(), root);
    // The same branch directory name the template's transfer was written with.
    const QString inbox = root + QStringLiteral("PRG/IMPORT/X/");
    QDir().mkpath(inbox);
    const QString received = inbox + QStringLiteral("31_24.xxx");
    QFile::rename(root + QStringLiteral("31_24.xxx"), received);
    // The entry at index 223 of the received file is replaced by the fuzzed photo line; every
    // other line stays as the branch wrote it.
    QStringList lines = *platform::TextFile::readLines(received);
    lines[223] = photoLine;
    platform::TextFile::writeLines(received, lines);
    // What the branch staged: a picture for every name of the lists.
    int seed = 0;
    // Names come from each entry's first 60 characters; names that are empty or not plain file
    // names are not staged. Each staged picture gets a distinct numbered content and a large copy
    // with _MAX put before its extension.
    for (const QString& entry : orders::TransferNames::splitPhotoLine(photoLine)) {
        const QString name = orders::TransferNames::fileNameOf(entry.left(60));
        if (!orders::TransferNames::isPlainFileName(name) || name.isEmpty())
            continue;
        writeFile(inbox + name, "staged " + QByteArray::number(++seed));
        const QString extension = orders::TransferNames::extensionOf(name);
        writeFile(inbox + name.left(name.size() - extension.size()) + QStringLiteral("_MAX") + extension,
                  "staged large " + QByteArray::number(seed));
    }
    // Scan names that would overwrite the staged scan list itself or the received transfer file
    // are not staged.
    if (!parts.value(2).isEmpty()) {
        platform::TextFile::writeLines(inbox + QStringLiteral("Scan_31_24.txt"), scanList);
        for (const QString& name : orders::scanListNames(scanList)) {
            if (orders::TransferNames::isPlainFileName(name) && !name.isEmpty()
                && name.compare(QLatin1String("Scan_31_24.txt"), Qt::CaseInsensitive) != 0
                && name.compare(QLatin1String("31_24.xxx"), Qt::CaseInsensitive) != 0)
                writeFile(inbox + name, "staged scan " + name.toUtf8());
        }
    }

    // Taken after staging, so the inbox files are in it; the check below skips them by their
    // prefix.
    const auto before = hashes(root);
    store::Session session;
    session.setAlias(kAlias, root + QStringLiteral("DATA/"));
    orders::ReadTransferRequest read;
    read.mode = orders::ReadTransferRequest::Mode::Import;
    read.filePath = received;
    read.stagingDirectory = inbox;
    read.target = {kAlias, root + QStringLiteral("DATA/")};
    read.receivingNumber = number;
    // Stays false when the import is refused with a UserError; then nothing counts as owned and
    // every non-table file outside the inbox must be unchanged.
    bool imported = false;
    try {
        orders::ReadOrderTransfer(session, read);
        imported = true;
    } catch (const UserError&) {
        // refused with its message
    }
    const auto after = hashes(root);

    const QSet<QString> owned = imported ? ownedBy(number) : QSet<QString>();
    // Each file present before must still exist with the same hash, unless it is in the inbox, a
    // table file, or owned by the receiving order after a successful import.
    for (const auto& [path, hash] : before) {
        if (path.startsWith(QLatin1String("PRG/IMPORT/X/")) || isTableFile(path)
            || owned.contains(photoKey(path)))
            continue;
        const auto found = after.find(path);
        fuzz::require(found != after.end(), "a file of the lot went missing");
        fuzz::require(found->second == hash, "a file of another order changed");
    }
    // Any file absent before must lie under DATA/, the inbox included.
    for (const auto& [path, hash] : after) {
        if (before.count(path))
            continue;
        fuzz::require(path.startsWith(QLatin1String("DATA/")), "a file written outside the data directory");
    }
    if (imported) {
        // What the order lists is there.
        store::Table prehledy(session, kAlias, QStringLiteral("Prehledy.DB"));
        // The receiving order's Prehledy row is looked up by number; each photograph its FOTKY
        // lists must exist under DATA/ as itself or as one of its two companions.
        if (orders::OrderRecords::find(prehledy, number)) {
            for (const QString& entry : orders::OrderRecords::photoEntries(prehledy.text(QStringLiteral("FOTKY")))) {
                bool present = false;
                for (const QString& file : companionsOf(entry))
                    present = present || !platform::Paths::findExisting(root + QStringLiteral("DATA/"), file).isEmpty();
                fuzz::require(present, "the order lists a photograph that is not there");
            }
        }
    }
    return 0;
}
