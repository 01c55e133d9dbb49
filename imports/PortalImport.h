#pragma once

#include "imports/ImportNumbering.h"
#include "imports/ImportTexts.h"
#include "imports/OfferImport.h"
#include "imports/PhotoStore.h"
#include "orders/OrderFileNames.h"
#include "imports/PortalListFile.h"
#include "platform/HttpClient.h"

#include <QStringList>

#include <functional>

namespace vigilo::imports {

// What an import window shows while the import works. The window
// implements it; every call comes from the thread of the window.
class ImportProgress {
public:
    virtual ~ImportProgress() = default;
    virtual void offerStarted(int position) { (void)position; }   // "Přeneseno vozidel: " + position
    virtual void numberShown(const QString& number) { (void)number; } // CJ during the photo pass
    virtual void photosPlanned(int total) { (void)total; }         // the photo bar's maximum
    virtual void photoStarted(int handled, int total) { (void)handled; (void)total; }
    virtual void photosHandled(int handled) { (void)handled; }
    virtual void downloadStarted(qint64 announcedBytes) { (void)announcedBytes; }
    virtual void downloadReceived(qint64 bytes) { (void)bytes; }
    virtual void busy(bool on) { (void)on; }                       // the progress panel and its animation
    // Called often during long work: lets the window repaint and take a
    // click, and answers whether the user has interrupted the run.
    virtual bool interrupted() { return false; }
};

// How the photos of a list are fetched: the HTTP client and whether the
// system is connected at all (asked before every download).
struct PhotoFetching {
    platform::HttpClient& http;
    std::function<bool()> connected;
    bool keepDownloaded = false; // "fotky nestahovat": a file already there is not fetched again
};

// The portal lists' import: the list file, its counts, the data pass that
// turns its offers into orders of the current environment and the photo
// pass that gives them their photographs. The windows of AutoVia, TipMoto
// and SAUTO drive it.
class PortalImport : public OfferImport {
public:
    PortalImport(PortalSource source, store::Session& session, ui::Dialogs& dialogs, const platform::Clock& clock,
                 QString programDirectory, environment::DataEnvironment environment);

    PortalSource source() const { return m_source; }
    const SourceTexts& texts() const { return textsOf(m_source); }
    // "IMPORT\AUTOVIA\Autovia_List.txt", "IMPORT\TipMoto\TipMoto_List.txt",
    // "Import_sAuto.txt" of the program directory.
    QString listPath() const;
    // Where downloaded photos stay: "IMPORT\AUTOVIA\", "IMPORT\TipMoto\", "IMPORT\Sauto\".
    QString downloadDirectory() const;
    // Creates "IMPORT" and the source's directory under the program directory.
    void createDirectories() const;

    // The import endpoint of the portal with its query: base URL of
    // Vigilo.ini [Portaly], the path, the values percent-encoded. Throws
    // UserError when the portal's address is not configured.
    QString listUrl(const QString& login, const QString& password = {}) const;
    // GETs the list and saves the body unchanged as the list file. On a
    // failure the previous list stays as it was (HttpError, UserError).
    void downloadList(platform::HttpClient& http, const QString& url, platform::TransferObserver* observer) const;
    // The offers of the list file as it is now that the passes take, and
    // those they pass over: records whose lines are shifted and offers with
    // a value that cannot be stored. A missing file has none.
    struct Review {
        struct Offer {
            OfferRecord record;
            int position; // in the list, for messages
        };
        std::vector<Offer> offers;
        int photos = 0; // of those offers
        struct Skipped {
            int position;
            QString reason; // in the source's language
        };
        std::vector<Skipped> skipped;
    };
    Review review() const;
    // What the window shows before the import: the offers and photos the
    // run takes.
    PortalListFile::Counts count() const;
    // Warns of the offers the review passes over, with their reasons; nothing
    // when it passes over none.
    void reportSkipped(const Review& list) const;

    ImportNumbering& numbering() { return m_numbering; }
    // Settings and numbering of the environment, as the form reads them at
    // start. Throws UserError for a series whose counter is no number.
    void loadSettings();

    // The data pass over the first `offers` offers of the review: each gets
    // its number, its four rows and, after it, the next counter. The numbers
    // given are the run's order-number table. The series is written back up
    // to the last complete offer even when an error stops the run (the
    // engine's, an unfit number; rethrown).
    QStringList dataPass(int offers, ImportProgress& progress);
    // The photo pass over the offers of the data pass.
    void photoPass(const QStringList& numbers, int photoCount, PhotoFetching& fetching, ImportProgress& progress);

    // The import as the import button carries it out: the offers passed
    // over with their reasons, the confirmation question, both passes and
    // the final message. False when the user said No. A stopping error is
    // shown and ends the run.
    bool run(int offers, int photoCount, PhotoFetching& fetching, ImportProgress& progress);

private:
    void warn(const QString& text) const;
    void checkNumber(const QString& number) const;
    QString offerFault(const OfferRecord& offer, int position, const QDate& today) const;
    QString misalignment(const ListRecord& record) const;
    QString finalMessage(const Review& list, bool interrupted) const;
    void download(const QString& url, const QString& fileName, PhotoFetching& fetching, ImportProgress& progress);
    QString storedPhoto(const PhotoStore& store, orders::PhotoNames& names, const QString& url,
                        const QString& fileName, const QString& number, int k);

    PortalSource m_source;
    ImportNumbering m_numbering;
};

// The name a downloaded photo is kept under: what follows the URL's last
// "/", cut to the width and made a plain file name of the download
// directory (separators, "?" and the like become "_"; an empty name, "." or
// ".." gives a name made from the URL).
QString downloadFileName(const QString& url, int width);
// TipMoto and SAUTO ask their image server for the 1024-pixel picture
// with the watermark, over plain HTTP.
QString tipMotoPhotoUrl(const QString& url);
// The client settings the portals expect (user agent, Accept, cookies).
platform::HttpClientSettings portalClientSettings();
// "Patrani.ddd" of the program directory: line 2 "1" switches the proxy on,
// lines 3 to 6 host, user, password and port. nullopt without the file.
std::optional<platform::HttpProxy> readProxySettings(const QString& programDirectory);

} // namespace vigilo::imports
