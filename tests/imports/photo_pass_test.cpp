/*
 * Tests the photo pass of a portal import. The data pass writes one order row per offer, and the
 * photo pass then fetches each listed photo from a local HTTP peer. It stores a MAX, a WEB and a
 * 270-point-wide copy of each photo under the order's number and lists them in the FOTKY field of
 * Prehledy.DB. The fixture wires a curl client to that peer, a connection flag that PhotoFetching
 * reads through a lambda, and a progress recorder. Each test writes a list, runs both passes and
 * then checks the stored files, the field text, the requests made, the dialogs shown and the
 * progress.
 */
#include "ImportFixture.h"

#include "imports/ImportTexts.h"

#include <QDir>

#include "../transfer/OrderFixture.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace vigilo;
using namespace vigilo::imports;
using test::Offer;
using Kind = test::ScriptedDialogs::Kind;

namespace {

// Hex SHA-1 of the bytes, so a failing comparison prints two short strings instead of whole
// images.
std::string digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString();
}

// Every test gets a fresh peer, client and progress recorder, so requests and progress seen by one
// test never reach another.
class PhotoPassTest : public test::ImportOnEngines {
protected:
    test::HttpPeer peer;
    platform::CurlHttpClient http{portalClientSettings()};
    // Read by the lambda on each call, so a test can clear it before importing to act as if there
    // were no connection.
    bool connected = true;
    // Holds the client by reference and captures this, so it must not outlive the fixture.
    PhotoFetching fetching{http, [this] { return connected; }, false};
    test::RecordedProgress progress;

    // A 640 × 480 JPEG whose colour depends on n, so different n give different bytes; n = 3 gives
    // (60, 100, 170), and n up to 11 keeps every channel within 0–255.
    QByteArray photo(int n) { return test::jpegOf(640, 480, QColor(20 * n, 100, 200 - 10 * n)); }

    // Photo k goes to line FirstPhoto + k − 1, so keys 1 and 3 fill the first and third photo
    // lines and leave the second empty. Paths that already start with http are kept as they are,
    // and any other path is made into a URL on the peer.
    Offer offerWithPhotos(PortalSource source, int index, const std::map<int, QString>& photos)
    {
        Offer offer = test::sampleOffer(source, index);
        for (const auto& [k, path] : photos)
            offer.set(Line::FirstPhoto + k - 1, path.startsWith("http") ? path : peer.url(path));
        return offer;
    }

    // Data pass and photo pass over the list.
    QStringList importList(PortalImport& import, const QList<Offer>& offers)
    {
        // The counts read back from the written list give the totals that both passes report
        // progress against.
        writeList(import, offers);
        const auto counts = import.count();
        // The numbers come in offer order, and photoPass pairs them with the offers in that order.
        const QStringList numbers = import.dataPass(counts.offers, progress);
        import.photoPass(numbers, counts.photos, fetching, progress);
        return numbers;
    }

    // Returns an empty array when the file can't be opened, so a missing file compares unequal to
    // any photo instead of failing the test outright.
    QByteArray bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Sorted by name, and without the list file itself, so only fetched originals remain.
    QStringList downloaded(const PortalImport& import)
    {
        QStringList files = QDir(import.downloadDirectory()).entryList(QDir::Files, QDir::Name);
        files.removeAll(QFileInfo(import.listPath()).fileName());
        return files;
    }
};

} // namespace

// Every test runs once per engine and once more in the workstation setup.
INSTANTIATE_TEST_SUITE_P(Engines, PhotoPassTest, test::kBothEngines, test::engineName);
INSTANTIATE_TEST_SUITE_P(Workstation, PhotoPassTest, test::kWorkstation, test::engineName);

// Two offers with three photos in all, where the first offer skips photo 2.
TEST_P(PhotoPassTest, StoresEachPhotoThreeTimesUnderTheOrdersNameAndListsIt)
{
    peer.put("f/a1.jpg", photo(1));
    peer.put("f/a3.jpg", photo(3));
    peer.put("f/b1.jpg", test::jpegOf(1024, 768, Qt::red));
    PortalImport import = portalImport(PortalSource::AutoVia);
    importList(import, {offerWithPhotos(PortalSource::AutoVia, 1, {{1, "/f/a1.jpg"}, {3, "/f/a3.jpg"}}),
                        offerWithPhotos(PortalSource::AutoVia, 2, {{1, "/f/b1.jpg"}})});

    // Photos 1 and 3 keep their numbers.
    EXPECT_EQ(field("Prehledy.DB", "1/17", "FOTKY"), "FOTO\\FOTO2017\\1_17_1.JPG\r\nFOTO\\FOTO2017\\1_17_3.JPG");
    // The numbering is kept per order, so the second order starts again at 1.
    EXPECT_EQ(field("Prehledy.DB", "2/17", "FOTKY"), "FOTO\\FOTO2017\\2_17_1.JPG");
    // MAX and WEB keep the downloaded bytes unchanged.
    EXPECT_EQ(bytes(data("FOTO/FOTO2017/1_17_3_MAX.JPG")), photo(3));
    EXPECT_EQ(bytes(data("FOTO/FOTO2017/1_17_3_WEB.JPG")), photo(3));
    EXPECT_EQ(test::jpegSizeOf(data("FOTO/FOTO2017/1_17_3.JPG")), QSize(270, 202)); // 480 × 270 / 640 = 202.5
    EXPECT_EQ(test::jpegSizeOf(data("FOTO/FOTO2017/2_17_1.JPG")), QSize(270, 202));
    // An empty photo line leaves no file behind.
    EXPECT_FALSE(dataFile("FOTO/FOTO2017/1_17_2.JPG"));
    // The intake table is left alone; only the overview row gets the list.
    EXPECT_EQ(field("Prijeti.DB", "1/17", "FOTKY"), "");
    EXPECT_EQ(downloaded(import), QStringList({"a1.jpg", "a3.jpg", "b1.jpg"}));

    // The photo total spans all offers, so the second offer's photo counts as 3/3.
    EXPECT_EQ(progress.photos, QStringList({"1/3", "2/3", "3/3"}));
    EXPECT_EQ(progress.numbers, QStringList({"1/17", "2/17", "3/17"}));
    // Each offer is reported once in the data pass and once again in the photo pass.
    EXPECT_EQ(progress.offers, QList<int>({1, 2, 1, 2}));
    EXPECT_TRUE(inst.dialogs.shown.empty());
}

// The kept file has the same name as the last segment of /gone/abc.jpg, a path the peer doesn't
// serve, so only a request that is never made could succeed.
TEST_P(PhotoPassTest, AlreadyDownloadedPhotosAreNotFetchedAgainWhenSoTicked)
{
    PortalImport import = portalImport(PortalSource::AutoVia);
    QFile kept(import.downloadDirectory() + "abc.jpg");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write(photo(2));
    kept.close();
    fetching.keepDownloaded = true;
    peer.put("f/new.jpg", photo(4));
    importList(import, {offerWithPhotos(PortalSource::AutoVia, 1, {{1, "/gone/abc.jpg"}, {2, "/f/new.jpg"}})});

    EXPECT_EQ(peer.targets(), QStringList{"/f/new.jpg"}) << "no request for the kept file";
    // Photo 1 is stored from the kept bytes, photo(2), and not from anything on the server.
    EXPECT_EQ(bytes(data("FOTO/FOTO2017/1_17_1_MAX.JPG")), photo(2));
}

// Without a connection, no request reaches the peer and each of the two photos shows one notice.
TEST_P(PhotoPassTest, WithoutAConnectionEveryPhotoSaysSoAndNothingIsStored)
{
    peer.put("f/a1.jpg", photo(1));
    peer.put("f/a2.jpg", photo(2));
    connected = false;
    PortalImport import = portalImport(PortalSource::TipMoto);
    importList(import, {offerWithPhotos(PortalSource::TipMoto, 1, {{1, "/f/a1.jpg"}, {2, "/f/a2.jpg"}})});
    const QString message = "Pravděpodobně nejste připojeni na  internet, zkontrolujte připojení";
    EXPECT_EQ(inst.dialogs.texts(Kind::Information), QStringList({message, message}));
    EXPECT_TRUE(peer.targets().isEmpty());
    EXPECT_EQ(field("Prehledy.DB", "1/17", "FOTKY"), "");
    EXPECT_FALSE(dataFile("FOTO/FOTO2017/1_17_1_MAX.JPG"));
    EXPECT_FALSE(dataFile("FOTO/FOTO2017/1_17_1.JPG"));
}

// Four photos on four paths: a transfer the peer cuts short, a path it doesn't serve, an HTML page
// saved as .jpg, and one good photo.
TEST_P(PhotoPassTest, FailedDownloadsAreReportedAndLeaveNoFile)
{
    peer.put("f/half.jpg", test::jpegOf(1024, 768, Qt::blue));
    peer.put("f/page.jpg", "<html><body>Fotografie není k dispozici</body></html>");
    peer.put("f/good.jpg", photo(1));
    PortalImport import = portalImport(PortalSource::AutoVia);
    importList(import, {offerWithPhotos(PortalSource::AutoVia, 1,
                                        {{1, "/truncated/f/half.jpg"}, {2, "/f/missing.jpg"}, {3, "/f/page.jpg"},
                                         {4, "/f/good.jpg"}})});
    // The reason in the window's language, on a line of its own.
    EXPECT_EQ(inst.dialogs.texts(Kind::Message),
              QStringList({"Nepodarilo sa načítať súbor " + peer.url("/truncated/f/half.jpg")
                               + "\nSpojenie so serverom sa nepodarilo.",
                           "Nepodarilo sa načítať súbor " + peer.url("/f/missing.jpg")
                               + "\nServer požiadavku odmietol (chyba 404)."}));
    // Only the page is turned away as content; the two failed transfers are messages, not
    // warnings.
    const QStringList warnings = inst.dialogs.texts(Kind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Súbor " + peer.url("/f/page.jpg") + " nie je fotografia JPEG"))
        << warnings[0].toStdString();
    // A half download never waits in the directory to be taken for a whole one.
    EXPECT_EQ(downloaded(import), QStringList({"good.jpg", "page.jpg"}));
    // Only the good photo is stored, and it keeps its list number 4.
    EXPECT_EQ(field("Prehledy.DB", "1/17", "FOTKY"), "FOTO\\FOTO2017\\1_17_4.JPG");
    // The page was downloaded but is not stored as a photo.
    EXPECT_FALSE(dataFile("FOTO/FOTO2017/1_17_3_MAX.JPG"));

    // A server that refuses: each photo says so.
    peer.stop();
    inst.dialogs.clear();
    PortalImport again = portalImport(PortalSource::AutoVia);
    importList(again, {offerWithPhotos(PortalSource::AutoVia, 1, {{1, "/f/good.jpg"}, {2, "/f/other.jpg"}})});
    EXPECT_EQ(inst.dialogs.texts(Kind::Message),
              QStringList({"Nepodarilo sa načítať súbor " + peer.url("/f/good.jpg")
                               + "\nSpojenie so serverom sa nepodarilo.",
                           "Nepodarilo sa načítať súbor " + peer.url("/f/other.jpg")
                               + "\nSpojenie so serverom sa nepodarilo."}));
    // good.jpg is still there from the first run and is stored again.
    EXPECT_EQ(field("Prehledy.DB", "2/17", "FOTKY"), "FOTO\\FOTO2017\\2_17_1.JPG");
}

// The row for 1/17 is removed between the two passes.
TEST_P(PhotoPassTest, AnOfferWithoutItsOverviewRowIsSkippedAndTheNextStaysAligned)
{
    peer.put("f/a1.jpg", photo(1));
    peer.put("f/b1.jpg", photo(2));
    PortalImport import = portalImport(PortalSource::AutoVia);
    writeList(import, {offerWithPhotos(PortalSource::AutoVia, 1, {{1, "/f/a1.jpg"}}),
                       offerWithPhotos(PortalSource::AutoVia, 2, {{1, "/f/b1.jpg"}})});
    // The data pass alone, so the row can be removed before the photos are fetched.
    const QStringList numbers = import.dataPass(2, progress);
    {
        // Scoped, so the table is closed before photoPass opens it again.
        store::Table prehledy(inst.session, "ZURUV1", "Prehledy.DB");
        prehledy.open();
        ASSERT_TRUE(orders::OrderRecords::deleteRow(prehledy, "1/17"));
    }
    import.photoPass(numbers, 2, fetching, progress);
    // The missing row is skipped without a request, and the next offer still gets its own photo.
    EXPECT_EQ(peer.targets(), QStringList{"/f/b1.jpg"});
    EXPECT_EQ(field("Prehledy.DB", "2/17", "FOTKY"), "FOTO\\FOTO2017\\2_17_1.JPG");
    EXPECT_EQ(bytes(data("FOTO/FOTO2017/2_17_1_MAX.JPG")), photo(2));
    EXPECT_FALSE(dataFile("FOTO/FOTO2017/1_17_1_MAX.JPG"));
}

// A photo whose header claims a size no photograph has is reported, and the
// pass goes on with the next photo and the next offer.
TEST_P(PhotoPassTest, APhotoWithAHostileHeaderIsReportedAndThePassGoesOn)
{
    peer.put("f/tall.jpg", test::jpegClaiming(1, 65500));
    peer.put("f/wide.jpg", test::jpegClaiming(65500, 1, true));
    peer.put("f/a2.jpg", photo(2));
    peer.put("f/b1.jpg", photo(3));
    PortalImport import = portalImport(PortalSource::AutoVia);
    writeList(import, {offerWithPhotos(PortalSource::AutoVia, 1, {{1, "/f/tall.jpg"}, {2, "/f/a2.jpg"}}),
                       offerWithPhotos(PortalSource::AutoVia, 2, {{1, "/f/wide.jpg"}, {2, "/f/b1.jpg"}})});
    // This answer goes to the one question that run asks.
    inst.dialogs.answers = {true};
    // Two offers and four photos, the same totals that count() would give.
    ASSERT_TRUE(import.run(2, 4, fetching, progress));

    // Only the second photo of each offer is stored, and it keeps its number 2.
    EXPECT_EQ(field("Prehledy.DB", "1/17", "FOTKY"), "FOTO\\FOTO2017\\1_17_2.JPG");
    EXPECT_EQ(field("Prehledy.DB", "2/17", "FOTKY"), "FOTO\\FOTO2017\\2_17_2.JPG");
    EXPECT_EQ(test::jpegSizeOf(data("FOTO/FOTO2017/2_17_2.JPG")), QSize(270, 202));
    EXPECT_FALSE(dataFile("FOTO/FOTO2017/1_17_1.JPG"));
    // The closing notice comes after both warnings, so the pass finished.
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning),
              QStringList({"Fotografia " + peer.url("/f/tall.jpg")
                               + " má podľa svojej hlavičky 1 × 65500 bodov, takú veľkosť fotografia nemá. Fotografia "
                                 "nebola uložená.",
                           "Fotografia " + peer.url("/f/wide.jpg")
                               + " má podľa svojej hlavičky 65500 × 1 bodov, takú veľkosť fotografia nemá. Fotografia "
                                 "nebola uložená.",
                           textsOf(PortalSource::AutoVia).completed}));
}

// Nine photos come from the photo lines and three further URLs from the extra line, where z.jpg is
// not on the peer.
TEST_P(PhotoPassTest, SautoPhotosComeFromTheImageServerAndItsFurtherPhotosAreNumberedOn)
{
    std::map<int, QString> nine;
    for (int k = 1; k <= 9; ++k) {
        peer.put(QStringLiteral("s/%1.jpg").arg(k), photo(k));
        // The list names them over HTTPS; the image server is asked over HTTP.
        nine[k] = peer.url(QStringLiteral("/s/%1.jpg").arg(k)).replace("http://", "https://");
    }
    peer.put("s/x.jpg", photo(10));
    peer.put("s/y.jpg", photo(11));
    Offer offer = offerWithPhotos(PortalSource::Sauto, 1, nine);
    // Extra photos are numbered on after the nine, from 10.
    offer.set(Line::SautoExtraPhotos, peer.url("/s/x.jpg") + ";" + peer.url("/s/y.jpg") + ";" + peer.url("/s/z.jpg"));
    PortalImport import = portalImport(PortalSource::Sauto);
    importList(import, {offer});

    QStringList expected;
    for (int k = 1; k <= 11; ++k)
        expected << QStringLiteral("FOTO\\FOTO2017\\1_17_%1.JPG").arg(k);
    EXPECT_EQ(field("Prehledy.DB", "1/17", "FOTKY"), expected.join("\r\n"));
    EXPECT_EQ(bytes(data("FOTO/FOTO2017/1_17_10_MAX.JPG")), photo(10));
    EXPECT_EQ(bytes(data("FOTO/FOTO2017/1_17_11_MAX.JPG")), photo(11));
    const QStringList targets = peer.targets();
    // Eleven requests, each asking the image server for the resized, watermarked form.
    ASSERT_EQ(targets.size(), 11);
    for (const QString& target : targets)
        EXPECT_TRUE(target.endsWith("?fl=res,1024,,3|wrm,/watermark/sauto.png,10,10")) << target.toStdString();
    EXPECT_EQ(progress.photos.last(), "11/11"); // counted: nine lines and both ";"
}

// Interruption is raised as soon as the first bytes of the first photo arrive.
TEST_P(PhotoPassTest, PrerusitStopsThePhotoThatIsComingAndEveryOneAfterIt)
{
    // A large photo at quality 100 on the /slow/ path gives the transfer time to be cut short.
    peer.put("f/slow.jpg", test::jpegOf(1600, 1200, Qt::darkGreen, Qt::white, 100));
    peer.put("f/next.jpg", photo(2));
    PortalImport import = portalImport(PortalSource::TipMoto);
    // Photo 3 came in an earlier run: it is stored although the run stops.
    QFile earlier(import.downloadDirectory() + "earlier.jpg");
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write(photo(3));
    earlier.close();
    writeList(import, {offerWithPhotos(PortalSource::TipMoto, 1,
                                       {{1, "/slow/f/slow.jpg"}, {2, "/f/next.jpg"}, {3, "/f/earlier.jpg"}})});
    inst.dialogs.answers = {true};
    progress.interruptWhenBytesArrive = true;
    ASSERT_TRUE(import.run(1, 3, fetching, progress));

    // Only the slow photo is asked for; the photos after it never are.
    EXPECT_EQ(peer.targets().size(), 1);
    // The cut transfer leaves no file, and only the earlier download remains.
    EXPECT_EQ(downloaded(import), QStringList{"earlier.jpg"});
    EXPECT_EQ(field("Prehledy.DB", "1/17", "FOTKY"), "FOTO\\FOTO2017\\1_17_3.JPG");
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning),
              QStringList{"     Přenos vozidel do databáze evidence byl přerušený uživatelem."});
    EXPECT_TRUE(inst.dialogs.texts(Kind::Message).isEmpty()) << "an interruption is no failure";
}

// The series may issue a number whose photographs another order still lists
// (a copy to buyout shares them) or whose files nobody lists: those stay,
// and the order's photos go under free names. Imported again, the order
// updates its own files in place.
TEST_P(PhotoPassTest, PhotosNeverReplaceFilesTheOrderDoesNotOwn)
{
    // Another order, V1/17, already lists 1_17_1.JPG as its own.
    test::putSparseRow(inst.session, "ZURUV1", "Prehledy.DB", "V1/17", {{"FOTKY", "FOTO\\FOTO2017\\1_17_1.JPG"}});
    const QByteArray theirs = photo(9);
    // 1_17_2_MAX.JPG is listed by no order, but it is still in the way.
    const QStringList foreign{"1_17_1.JPG", "1_17_1_MAX.JPG", "1_17_1_WEB.JPG", "1_17_2_MAX.JPG"};
    for (const QString& name : foreign) {
        QDir().mkpath(data("FOTO/FOTO2017"));
        QFile file(data("FOTO/FOTO2017/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(theirs);
    }
    // Run twice, with new bytes each time, to show that the second import overwrites its own
    // files.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        peer.put("f/a1.jpg", photo(round));
        peer.put("f/a2.jpg", photo(round + 2));
        // Resetting the series issues number 1/17 again in both rounds.
        setSeries("Poradi", "1");
        PortalImport import = portalImport(PortalSource::AutoVia);
        importList(import, {offerWithPhotos(PortalSource::AutoVia, 1, {{1, "/f/a1.jpg"}, {2, "/f/a2.jpg"}})});

        // Both photos move to the _2 names, because plain 1 belongs to V1/17 and 2 has an unlisted
        // MAX file. In round 2 the order reuses its own _2 names.
        EXPECT_EQ(field("Prehledy.DB", "1/17", "FOTKY"), "FOTO\\FOTO2017\\1_17_1_2.JPG\r\nFOTO\\FOTO2017\\1_17_2_2.JPG");
        EXPECT_EQ(digest(bytes(data("FOTO/FOTO2017/1_17_1_2_MAX.JPG"))), digest(photo(round)));
        EXPECT_EQ(digest(bytes(data("FOTO/FOTO2017/1_17_2_2_WEB.JPG"))), digest(photo(round + 2)));
        // Every foreign file keeps the bytes it had, through both rounds.
        for (const QString& name : foreign)
            EXPECT_EQ(digest(bytes(data("FOTO/FOTO2017/" + name))), digest(theirs)) << name.toStdString();
        EXPECT_FALSE(dataFile("FOTO/FOTO2017/1_17_2.JPG"));
        // The second round doesn't move on to _3 names; it updates the _2 files in place.
        EXPECT_FALSE(dataFile("FOTO/FOTO2017/1_17_1_3.JPG"));
    }
}
