/*
 * Imports offers from a portal's downloaded list into the order tables, then fetches and stores
 * their photographs. review() reads the list file and splits its records into offers the mapping
 * accepts and skipped positions with reasons. run() reports the skipped ones and asks the user. It
 * then runs dataPass, which writes one order per offer under numbers from the series, and
 * photoPass, which downloads each order's photos, stores them through PhotoStore and writes their
 * list lines into FOTKY of the order's prehledy row. Each pass reads the list again, and photoPass
 * pairs the i-th number with the i-th accepted offer, so the list must not change between them.
 */
#include "imports/PortalImport.h"

#include "environment/EngineMessages.h"
#include "imports/OrderRows.h"
#include "orders/OrderNumber.h"
#include "imports/PhotoReduction.h"
#include "platform/SafeFiles.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/OrderRecords.h"
#include "store/Table.h"
#include "store/Transaction.h"
#include "store/TableNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <new>
#include <optional>

namespace vigilo::imports {

using platform::Paths::resolve;

namespace {

// Widths in characters to which downloadFileName cuts a photo's file name: the first for the
// offer's photo lines, the second for SAUTO's further photos.
constexpr int kPhotoNameWidth = 70;
constexpr int kExtraPhotoNameWidth = 200;
// Further photos are numbered on after the photo lines, so none shares an index with a line's
// photo.
constexpr int kFirstExtraPhoto = kPhotoLines + 1;
constexpr int kNameWidth = 60;       // of an offer named in a message
constexpr size_t kSkippedShown = 20; // reasons in one message box
const QString kVigiloIni = QStringLiteral("Vigilo.ini");
const QString kPortalSection = QStringLiteral("Portaly");

// The parts of a portal's import that differ from source to source.
struct SourcePlaces {
    const char* listFile;          // under the program directory
    const char* downloadDirectory; // under the program directory
    const char* portalKey;         // Vigilo.ini [Portaly]
    const char* endpoint;
};

const SourcePlaces& placesOf(PortalSource source)
{
    // Indexed by the integer value of PortalSource, so the rows must follow the enum's order. The
    // SAUTO row has neither portal key nor endpoint, and its list lies directly in the program
    // directory.
    static const SourcePlaces places[] = {
        {"IMPORT\\AUTOVIA\\Autovia_List.txt", "IMPORT\\AUTOVIA\\", "AutoVia", "/import/import_install_data.asp"},
        {"IMPORT\\TipMoto\\TipMoto_List.txt", "IMPORT\\TipMoto\\", "TipMoto", "/velmora/import.php"},
        {"Import_sAuto.txt", "IMPORT\\Sauto\\", "", ""},
    };
    return places[static_cast<int>(source)];
}

// Forwards a photo's transfer to the window; the user's interruption ends it.
class PhotoTransfer : public platform::TransferObserver {
public:
    explicit PhotoTransfer(ImportProgress& progress) : m_progress(progress) {}
    void started(qint64 announcedBytes) override { m_progress.downloadStarted(announcedBytes); }
    void received(qint64 bytes) override { m_progress.downloadReceived(bytes); }
    bool keepGoing() override { return !m_progress.interrupted(); }

private:
    ImportProgress& m_progress;
};

// Percent-encodes the value's UTF-8 bytes, so a login "a&b" becomes "a%26b" and cannot end its
// parameter or start another; the result is ASCII, which fromLatin1 takes unchanged.
QString queryValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString downloadFileName(const QString& url, int width)
{
    // The name is cut to width before characters are replaced, so the width counts the URL's own
    // characters; ".../photos/12.jpg?w=2" gives "12.jpg_w=2".
    QString name = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1).left(width);
    // A query stays part of the name (it tells photos apart); what could
    // make a path or trouble a file system becomes "_".
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c == QChar(0x7F) || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    // Nothing usable ("", ".", ".."): a name of its own for the URL, the same on every run.
    if (name.trimmed().isEmpty() || name.count(QLatin1Char('.')) == name.size()) {
        // The first 16 hex digits of the URL's SHA-1 make the name, so the same URL finds its
        // earlier download when downloaded files are kept.
        const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
        name = QStringLiteral("foto_") + QString::fromLatin1(hash) + QStringLiteral(".jpg");
    }
    return name;
}

QString tipMotoPhotoUrl(const QString& url)
{
    QString result = url;
    // Every occurrence in either case is replaced, not only the scheme, before the fixed suffix is
    // appended.
    result.replace(QLatin1String("HTTPS"), QLatin1String("HTTP"));
    result.replace(QLatin1String("https"), QLatin1String("http"));
    return result + QStringLiteral("?fl=res,1024,,3|wrm,/watermark/sauto.png,10,10");
}

platform::HttpClientSettings portalClientSettings()
{
    platform::HttpClientSettings settings;
    settings.userAgent = QStringLiteral("Mozilla/3.0 (compatible; Indy Library)");
    settings.accept = QStringLiteral("text/html, */*");
    settings.contentType = QStringLiteral("text/html");
    settings.cookies = true;
    return settings;
}

// The file's first line is skipped. A second line other than "1" answers a default proxy rather
// than nullopt, so callers can tell a missing or unreadable file from one that turns the proxy
// off. Host, user, password and port then follow, one per line.
std::optional<platform::HttpProxy> readProxySettings(const QString& programDirectory)
{
    const QString path = platform::Paths::findExisting(programDirectory, QStringLiteral("Patrani.ddd"));
    if (path.isEmpty())
        return std::nullopt;
    auto reader = platform::LineReader::open(path);
    if (!reader)
        return std::nullopt;
    reader->next(-1);
    platform::HttpProxy proxy;
    if (reader->next(-1) != QLatin1String("1"))
        return proxy;
    proxy.host = reader->next(-1).trimmed();
    proxy.user = reader->next(-1);
    proxy.password = reader->next(-1);
    // A port that is no number leaves curl's own default.
    proxy.port = reader->next(-1).trimmed().toInt();
    return proxy;
}

// m_numbering reads m_environment, the base's member, which the base has already built from the
// moved environment; reading the parameter here would read a moved-from value.
PortalImport::PortalImport(PortalSource source, store::Session& session, ui::Dialogs& dialogs,
                           const platform::Clock& clock, QString programDirectory,
                           environment::DataEnvironment environment)
    : OfferImport(session, dialogs, clock, std::move(programDirectory), std::move(environment)), m_source(source),
      m_numbering(session, m_environment.alias(), clock, textsOf(source).language)
{
}

QString PortalImport::listPath() const
{
    return resolve(m_programDirectory, QString::fromLatin1(placesOf(m_source).listFile));
}

QString PortalImport::downloadDirectory() const
{
    return platform::Paths::withTrailingSeparator(
        resolve(m_programDirectory, QString::fromLatin1(placesOf(m_source).downloadDirectory)));
}

void PortalImport::createDirectories() const
{
    QDir().mkpath(downloadDirectory());
}

QString PortalImport::listUrl(const QString& login, const QString& password) const
{
    const QString key = QString::fromLatin1(placesOf(m_source).portalKey);
    const platform::IniFile ini(resolve(m_programDirectory, kVigiloIni));
    QString base = ini.text(kPortalSection, key).trimmed();
    if (base.isEmpty())
        throw UserError(texts().in(kPortalNotSet).arg(key));
    // Trailing slashes are dropped because every endpoint starts with one; a base ending in "//"
    // loses both.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString endpoint = base + QString::fromLatin1(placesOf(m_source).endpoint);
    // AutoVia is asked with the user name alone; the other sources also send the password as
    // heslo.
    if (m_source == PortalSource::AutoVia)
        return endpoint + QStringLiteral("?username=") + queryValue(login);
    return endpoint + QStringLiteral("?login=") + queryValue(login) + QStringLiteral("&heslo=") + queryValue(password);
}

void PortalImport::downloadList(platform::HttpClient& http, const QString& url,
                                platform::TransferObserver* observer) const
{
    // The directory is made first because the AutoVia and TipMoto lists lie in it. The whole body
    // is fetched before the list is replaced, so an HttpError from get reaches the caller with the
    // old list untouched.
    createDirectories();
    const QByteArray body = http.get(url, observer);
    try {
        platform::SafeFiles::writeReplacing(listPath(), body);
    } catch (const UserError& error) {
        // A failed write is reported with the list's path in native separators and the write's own
        // reason.
        throw UserError(texts().in(kListNotSaved).arg(QDir::toNativeSeparators(listPath()), error.message()));
    }
}

PortalImport::Review PortalImport::review() const
{
    Review review;
    auto list = PortalListFile::open(listPath(), m_source);
    // Without a list file the review is empty: no offers, no skipped records and no photos.
    if (!list)
        return review;
    const QDate today = m_clock.today();
    while (!list->atEnd()) {
        ListRecord record = list->nextRecord();
        // A record whose lines do not fit the source's layout is skipped without being mapped;
        // every record keeps its list position, skipped ones included.
        const QString reason = record.aligned ? offerFault(record.offer, record.position, today)
                                              : misalignment(record);
        if (!reason.isEmpty()) {
            review.skipped.push_back({record.position, reason});
            continue;
        }
        // Photos are counted only for accepted offers, and that figure is what count() answers.
        review.photos += photoCount(record.offer, m_source);
        review.offers.push_back({std::move(record.offer), record.position});
    }
    return review;
}

// Why the offer cannot be imported, from the mapping that will write it;
// empty when it can.
QString PortalImport::offerFault(const OfferRecord& offer, int position, const QDate& today) const
{
    try {
        // The same mapping dataPass writes with, run with an empty number only to catch its
        // ConversionError; any other exception passes to the caller.
        mapPortalOffer(offer, m_source, QString(), m_settings, today, position);
    } catch (const ConversionError& error) {
        return error.reason();
    }
    return {};
}

QString PortalImport::misalignment(const ListRecord& record) const
{
    const QString name = makeAndModel(record.offer.line(Line::Brand), record.offer.line(Line::Model),
                                      record.offer.line(Line::Version), kNameWidth).trimmed();
    const QString named = name.isEmpty() ? QString() : QStringLiteral(" (") + name + QLatin1Char(')');
    // Zero lines to the separator means the record never ended; otherwise the message sets the
    // lines found against linesPerOffer for this source.
    if (record.linesToSeparator == 0)
        return texts().in(kRecordUnended).arg(record.position).arg(named);
    return texts()
        .in(kRecordMisaligned)
        .arg(record.position)
        .arg(named)
        .arg(record.linesToSeparator)
        .arg(linesPerOffer(m_source));
}

PortalListFile::Counts PortalImport::count() const
{
    const Review list = review();
    return {static_cast<int>(list.offers.size()), list.photos};
}

void PortalImport::loadSettings()
{
    readSettings();
    m_numbering.load();
}

void PortalImport::warn(const QString& text) const
{
    m_dialogs.warning(text, texts().warningCaption);
}

void PortalImport::checkNumber(const QString& number) const
{
    // Any result but None refuses the number; thrown inside dataPass, it ends the pass, and orders
    // already committed stay.
    if (orders::numberFault(number) != orders::NumberFault::None)
        throw UserError(texts().in(kNumberUnfit).arg(number));
}

QStringList PortalImport::dataPass(int offers, ImportProgress& progress)
{
    QStringList numbers;
    // Held until the series is written back: none of our programs issues a
    // number of the run meanwhile.
    const auto lock = m_numbering.lock();
    orders::runThenWriteBack(
        [&] {
            const Review list = review();
            const QDate today = m_clock.today();
            // One transaction per offer, all on one connection to the four files.
            std::optional<store::Transaction> transaction;
            // Declared after transaction, so it is destroyed first.
            std::optional<OrderTables> tables; // closed before the transaction's connection
            // At most the accepted offers are written: asking for 10 with 7 accepted writes 7,
            // under positions 1 to 7.
            const int total = std::min(offers, static_cast<int>(list.offers.size()));
            for (int position = 1; position <= total; ++position) {
                progress.offerStarted(position);
                const Review::Offer& offer = list.offers[static_cast<size_t>(position - 1)];
                // The number and the mapping are checked before any transaction begins, so a
                // refused offer leaves nothing begun for it.
                const QString number = m_numbering.numberFor(position);
                checkNumber(number);
                const OrderRows rows =
                    mapPortalOffer(offer.record, m_source, number, m_settings, today, offer.position);
                // The first offer opens the transaction and the tables; each later one begins
                // again on the same connection after the previous commit.
                if (transaction) {
                    transaction->begin();
                } else {
                    transaction.emplace(m_session, store::Transaction::orderTables(m_environment.alias()));
                    tables.emplace(*transaction, m_environment.alias());
                }
                const WriteOutcome outcome = writeOrder(*tables, rows, Placement::LocateOrAppend);
                transaction->commit();
                // A failed technical state only warns: the order is committed and keeps its
                // number.
                if (!outcome.technicalState)
                    warn(texts().technicalStateFailed);
                numbers << number;
                // The number is recorded and the series advanced only after the commit, so an
                // offer that throws uses no number.
                m_numbering.advance();
                progress.interrupted(); // repaint; the data pass itself is not interrupted
            }
        },
        [&] { m_numbering.writeBack(lock); }, [this](const QString& text) { warn(text); });
    return numbers;
}

void PortalImport::download(const QString& url, const QString& fileName, PhotoFetching& fetching,
                            ImportProgress& progress)
{
    // Without a connection nothing is fetched or written; storedPhoto later stores only a file
    // already in the download directory.
    if (!fetching.connected()) {
        m_dialogs.information(texts().notConnected);
        return;
    }
    const QString requested = m_source == PortalSource::AutoVia ? url : tipMotoPhotoUrl(url);
    PhotoTransfer transfer(progress);
    try {
        const QByteArray body = fetching.http.get(requested, &transfer);
        // The file is written only once the whole body has arrived, replacing one of the same
        // name.
        platform::SafeFiles::writeReplacing(downloadDirectory() + fileName, body);
    } catch (const platform::TransferAborted&) {
        // Interrupted while it came: nothing of it is kept.
    } catch (const platform::HttpError& error) {
        m_dialogs.message(texts().downloadFailed + requested + QLatin1Char('\n')
                          + environment::httpReason(error, texts().language));
    } catch (const UserError&) {
        m_dialogs.message(texts().downloadFailed + requested);
    }
}

// The photo's list line when its downloaded file is there and could be
// stored, else empty.
QString PortalImport::storedPhoto(const PhotoStore& store, orders::PhotoNames& names, const QString& url,
                                  const QString& fileName, const QString& number, int k)
{
    const QString path = downloadDirectory() + fileName;
    // A photo that was never downloaded, was interrupted or failed leaves no regular file, and so
    // no line.
    if (!platform::SafeFiles::isPlainFile(path))
        return {};
    // The catches run from the narrowest type: PictureSizeError derives from JpegError and that
    // from UserError, so a wider catch placed first would take the others. Each failure warns and
    // answers empty, and the order's other photos are still stored.
    try {
        return store.storeFile(path, number, k, names);
    } catch (const PictureSizeError& error) {
        warn(texts().in(kPhotoSizeUnfit).arg(url).arg(error.width()).arg(error.height()));
    } catch (const JpegError& error) {
        warn(texts().in(kNotAJpeg).arg(url, error.message()));
    } catch (const UserError& error) {
        warn(texts().in(kPhotoNotStored).arg(store.listLine(number, k), error.message()));
    } catch (const std::bad_alloc&) {
        // One photo too large for the memory left: the others are still stored.
        warn(texts().in(kPhotoNotStored).arg(store.listLine(number, k), texts().in(kOutOfMemory)));
    }
    return {};
}

void PortalImport::photoPass(const QStringList& numbers, int photoCount, PhotoFetching& fetching,
                             ImportProgress& progress)
{
    // The download directory is made first, as both the downloads and storedPhoto use it.
    createDirectories();
    store::Table prehledy(m_session, m_environment.alias(), store::tableNames::kPrehledy);
    prehledy.open();
    const Review list = review();
    const PhotoStore store(m_environment.dataDirectory(), year());
    progress.busy(true);
    int handled = 0;
    // Counts, announces and fetches one photo unless the run is interrupted.
    auto fetch = [&](const QString& url, int nameWidth) {
        if (progress.interrupted() || !namesPhoto(url))
            return;
        ++handled;
        progress.photoStarted(handled, photoCount);
        const QString fileName = downloadFileName(url, nameWidth);
        // With keepDownloaded, a regular file already there is used as it stands and the download
        // is skipped.
        if (!(fetching.keepDownloaded && platform::SafeFiles::isPlainFile(downloadDirectory() + fileName)))
            download(url, fileName, fetching, progress);
        progress.photosHandled(handled);
    };

    // numbers holds one entry per written offer, so it bounds the loop when the data pass wrote
    // fewer offers than the list holds.
    const qsizetype total = std::min<qsizetype>(numbers.size(), static_cast<qsizetype>(list.offers.size()));
    for (qsizetype i = 0; i < total; ++i) {
        progress.offerStarted(static_cast<int>(i + 1));
        // The offers the data pass took, in its order.
        const OfferRecord& offer = list.offers[static_cast<size_t>(i)].record;
        const QString& number = numbers[i];
        progress.numberShown(number);
        progress.photosPlanned(photoCount);
        // An order not found in prehledy gets neither downloads nor a FOTKY update.
        if (!store::OrderRecords::find(prehledy, number))
            continue;

        // SAUTO's further photos are considered only when its last photo line names a photo.
        const bool extras = m_source == PortalSource::Sauto && namesPhoto(offer.line(Line::LastPhoto));
        const QStringList extraUrls = extras ? extraPhotoUrls(offer.line(Line::SautoExtraPhotos)) : QStringList();
        for (int line = Line::FirstPhoto; line <= Line::LastPhoto; ++line)
            fetch(offer.line(line), kPhotoNameWidth);
        for (const QString& url : extraUrls)
            fetch(url, kExtraPhotoNameWidth);

        // Stored also after an interruption, from what was fetched; in photo
        // order, the nine lines first and SAUTO's further photos after them.
        QStringList photos;
        orders::PhotoNames names(m_session, m_environment.alias(), m_environment.dataDirectory(), number,
                                 texts().language);
        for (int k = 1; k <= kPhotoLines; ++k) {
            const QString url = offer.line(Line::FirstPhoto + k - 1);
            if (namesPhoto(url))
                photos << storedPhoto(store, names, url, downloadFileName(url, kPhotoNameWidth), number, k);
        }
        for (int j = 0; j < extraUrls.size(); ++j)
            photos << storedPhoto(store, names, extraUrls[j], downloadFileName(extraUrls[j], kExtraPhotoNameWidth),
                                  number, kFirstExtraPhoto + j);
        // Failed photos answered empty strings; removing them lists only stored photos, joined by
        // CRLF, and an order with none gets an empty FOTKY.
        photos.removeAll(QString());
        prehledy.edit();
        prehledy.setText(QStringLiteral("FOTKY"), photos.join(QStringLiteral("\r\n")));
        prehledy.post();
    }
    progress.busy(false);
    progress.numberShown(m_numbering.current());
}

// The offers passed over, with their reasons, before the question; the
// message box stays of a size the screen shows.
void PortalImport::reportSkipped(const Review& list) const
{
    if (list.skipped.empty())
        return;
    // At most kSkippedShown reasons are listed: with 25 skipped, 20 reasons are shown, then a line
    // telling of the 5 more.
    QStringList lines{texts().in(kOffersSkipped)};
    for (size_t i = 0; i < list.skipped.size() && i < kSkippedShown; ++i)
        lines << list.skipped[i].reason;
    if (list.skipped.size() > kSkippedShown)
        lines << texts().in(kMoreSkipped).arg(list.skipped.size() - kSkippedShown);
    warn(lines.join(QStringLiteral("\r")));
}

QString PortalImport::finalMessage(const Review& list, bool interrupted) const
{
    QString message = interrupted ? texts().interrupted : texts().completed;
    if (list.skipped.empty())
        return message;
    QStringList positions;
    for (const Review::Skipped& skipped : list.skipped)
        positions << QString::number(skipped.position);
    // Unlike the warning, the final note names every skipped position, as "3, 7, 12".
    return message + kBreak + texts().in(kSkippedNote).arg(positions.join(QStringLiteral(", ")));
}

bool PortalImport::run(int offers, int photoCount, PhotoFetching& fetching, ImportProgress& progress)
{
    // Read once for both the skipped report and the final message; each pass reads the list again
    // itself.
    const Review list = review();
    reportSkipped(list);
    if (!m_dialogs.question(texts().question, texts().questionCaption))
        return false;
    QStringList numbers;
    try {
        // A UserError in the data pass warns and skips the photo pass, and orders committed before
        // it stay written.
        numbers = dataPass(offers, progress);
    } catch (const UserError& error) {
        progress.busy(false);
        warn(error.message());
        return true;
    }
    try {
        // A UserError in the photo pass warns in place of the final message, and FOTKY already
        // posted for earlier orders remains.
        photoPass(numbers, photoCount, fetching, progress);
    } catch (const UserError& error) {
        progress.busy(false);
        warn(error.message());
        return true;
    }
    // The final message tells whether the user interrupted, as the progress reports it at this
    // point.
    warn(finalMessage(list, progress.interrupted()));
    return true;
}

} // namespace vigilo::imports
