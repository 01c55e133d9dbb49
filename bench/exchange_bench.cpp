// Whole-operation timing of the branch exchange: 20 orders with photographs
// sent and received through a real ProFTPD with TLS on 127.0.0.1, beside
// curl's command line moving the same files to the same server in the same
// run. Prints the times and the ratio; run: build/exchange_bench [rounds]
#include "ExchangeServers.h"
#include "TestInstallation.h"

#include "orders/OrderTransferFile.h"
#include "orders/exchange/BranchExchange.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "store/OrderLayouts.h"
#include "store/Table.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

using namespace vigilo;

namespace {

constexpr int kOrders = 20;
constexpr int kPhotos = 2;
// kBranch names the server directory WWW/ZLIN/Data/Imp made in main and the local IMPORT/ZLIN
// outbox and inbox; the curl runs use WWW/CURL instead, so their files never mix with those the
// exchange moves.
const QString kBranch = QStringLiteral("ZLIN");

// Progress receiver with empty bodies, so the timed exchange does no drawing or counting of its
// own; moving answers true on every call.
struct Quiet : transfer::ExchangeProgress {
    void setBusy(bool) override {}
    void start(int) override {}
    void setMaximum(int) override {}
    void setValue(int) override {}
    bool moving(qint64, qint64) override { return true; }
};

// A noisy 1024 x 768 photograph: JPEG of a realistic size.
void writePhoto(const QString& path, int seed)
{
    // Red follows x plus the seed, green follows y, and blue is random per pixel, so the JPEG
    // keeps a realistic size instead of compressing a smooth gradient to almost nothing; e.g. seed
    // 12 at x = 250 gives red (250 + 12) & 0xff = 6.
    QImage image(1024, 768, QImage::Format_RGB32);
    // A fixed seed per photograph makes every run write the same pictures, so rounds and runs
    // compare like with like.
    QRandomGenerator random(static_cast<quint32>(seed));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x + seed) & 0xff, (y * 3) & 0xff, static_cast<int>(random.bounded(256)));
    }
    // The FOTO\FOTO2024 directory may not exist yet in a new installation; without mkpath the save
    // would fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path, "JPG", 85);
}

void putOrder(test::TestInstallation& inst, int n)
{
    // Order n gets the number "n/24", e.g. 3 gives "3/24", the same text fillOutbox later passes
    // as the source number.
    const QString number = QStringLiteral("%1/24").arg(n);
    QStringList photos;
    for (int k = 1; k <= kPhotos; ++k) {
        // For n = 3, k = 2 the entry is "FOTO\FOTO2024\3_24_2.JPG", stored in FOTKY as written and
        // resolved against the data directory only to find where the file goes.
        const QString entry = QStringLiteral("FOTO\\FOTO2024\\%1_24_%2.JPG").arg(n).arg(k);
        photos << entry;
        const QString base = platform::Paths::resolve(inst.dataDirectory(), entry);
        // Seeds n * 10 + k and that plus 5 differ between every picture, e.g. order 3 photo 2 uses
        // 32 and its _WEB copy 37.
        writePhoto(base, n * 10 + k);
        // chopped(4) drops ".JPG", so "...\3_24_2.JPG" gets the companion "...\3_24_2_WEB.JPG".
        writePhoto(base.chopped(4) + QStringLiteral("_WEB.JPG"), n * 10 + k + 5);
    }
    // One row per order goes into each of the four tables; only the prehledy row carries PORADI
    // and the photograph list, and only the prijeti row a date.
    for (const auto* layout : {&store::layouts::prijeti(), &store::layouts::prehledy(), &store::layouts::tsVyb(),
                               &store::layouts::tsCheck()}) {
        store::Table table(inst.session, QStringLiteral("ZURUV1"), layout->tableName);
        table.open();
        table.append();
        if (layout == &store::layouts::prehledy()) {
            table.setInteger(QStringLiteral("PORADI"), n);
            // The entries are joined with CR LF, e.g.
            // "FOTO\FOTO2024\3_24_1.JPG\r\nFOTO\FOTO2024\3_24_2.JPG".
            table.setText(QStringLiteral("FOTKY"), photos.join(QStringLiteral("\r\n")));
        }
        table.setText(QStringLiteral("CIS_ZAK"), number);
        if (layout == &store::layouts::prijeti())
            table.setDate(QStringLiteral("DATUM_PRIJETI"), QDate(2024, 3, 5));
        table.post();
    }
}

// Writes every order into the outbox, as the Export tab does.
void fillOutbox(test::TestInstallation& inst)
{
    // Called at the start of every round in main, so each round times an outbox written afresh
    // from the stored orders.
    for (int n = 1; n <= kOrders; ++n) {
        orders::WriteTransferRequest write;
        write.mode = orders::WriteTransferRequest::Mode::Internet;
        write.programDirectory = inst.programDirectory();
        write.source = {QStringLiteral("ZURUV1"), inst.dataDirectory()};
        write.sourceNumber = QStringLiteral("%1/24").arg(n);
        write.targetNumber = write.sourceNumber;
        // main looks for the outbox at IMPORT/ plus kBranch under the program directory, the same
        // branch name given here.
        write.branchDirectory = kBranch;
        orders::WriteOrderTransfer(inst.session, write);
    }
}

QStringList curlBase()
{
    // Shared options repeated for each transfer, since every --next part takes its own options:
    // TLS required and capped at 1.2, no CWD per path component, the test CA and the server's test
    // user.
    return {"--silent", "--show-error", "--fail", "--ssl-reqd", "--tls-max", "1.2", "--ftp-method", "nocwd", "--cacert",
            test::TestCertificates::get().caFile,
            "--user", test::ProFtpd::user() + ":" + test::ProFtpd::password()};
}

QString serverUrl(const test::ProFtpd& ftp, const QString& path)
{
    return QStringLiteral("ftp://127.0.0.1:%1/%2").arg(ftp.port()).arg(path);
}

void runCurl(const QStringList& arguments)
{
    QProcess curl;
    // Forwarded channels let curl's --show-error text reach this program's standard error.
    curl.setProcessChannelMode(QProcess::ForwardedChannels);
    curl.start(QStringLiteral("curl"), arguments);
    // Waits at most 600000 ms, ten minutes; a timeout or a non-zero exit throws, which ends main.
    if (!curl.waitForFinished(600000) || curl.exitCode() != 0)
        throw std::runtime_error("curl failed");
}

// Every file of the directory to the server directory, over one connection;
// guarded, as Vigilo stores: under a temporary name, its size asked, then renamed.
void curlUpload(const test::ProFtpd& ftp, const QString& directory, const QString& serverDirectory, bool guarded)
{
    QStringList args;
    // Names are sorted, the same order main uses for its download list.
    const QStringList files = QDir(directory).entryList(QDir::Files, QDir::Name);
    for (int i = 0; i < files.size(); ++i) {
        if (i > 0)
            args << "--next";
        const QString target = serverDirectory + "/" + files[i];
        // With guarded set, a file x goes up as "x.1.part" and is renamed to x afterwards.
        const QString stored = guarded ? target + ".1.part" : target;
        args << curlBase() << "--upload-file" << directory + "/" + files[i] << serverUrl(ftp, stored);
        if (guarded)
            args << "--quote" << "-SIZE " + stored << "--quote" << "-RNFR " + stored << "--quote" << "-RNTO " + target;
    }
    runCurl(args);
}

// Every file of the server directory into a local one, each deleted on the server after it.
void curlDownload(const test::ProFtpd& ftp, const QStringList& names, const QString& serverDirectory,
                  const QString& directory)
{
    QStringList args;
    for (int i = 0; i < names.size(); ++i) {
        if (i > 0)
            args << "--next";
        // The "-DELE" command runs after the transfer, so each file is deleted on the server only
        // once it has been fetched.
        args << curlBase() << "--quote" << "-DELE " + serverDirectory + "/" + names[i] << "--output"
             << directory + "/" + names[i] << serverUrl(ftp, serverDirectory + "/" + names[i]);
    }
    runCurl(args);
}

qint64 directoryBytes(const QString& directory)
{
    qint64 bytes = 0;
    // Counts only files directly in the directory, which is how the outbox, curl's copy and the
    // inbox are compared.
    for (const QFileInfo& file : QDir(directory).entryInfoList(QDir::Files))
        bytes += file.size();
    return bytes;
}

double median(std::vector<double> values)
{
    // Takes the vector by value so the caller's order stays; for an even count size / 2 picks the
    // upper middle, e.g. four values give the third smallest. rounds is at least 1, so the vector
    // is never empty.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // A non-number or "0" gives atoi 0, raised to 1 by std::max; with no argument, 5 rounds.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    test::HttpFileServer http;
    test::ProFtpd ftp;
    ftp.makeDirectory("WWW/" + kBranch + "/Data/Imp");
    ftp.makeDirectory("WWW/CURL/Data/Imp");

    test::TestInstallation sender;
    test::TestInstallation receiver;
    for (test::TestInstallation* inst : {&sender, &receiver}) {
        // Both installations get the same address of the information file, FTP port and CA file
        // before the configuration is read.
        platform::IniFile ini(inst->programDirectory() + "Vigilo.ini");
        ini.setText("Vymena", "AdresaInfo", http.url("config/Vymena.txt"));
        ini.setText("Vymena", "Port", QString::number(ftp.port()));
        ini.setText("Vymena", "CaSoubor", test::TestCertificates::get().caFile);
        ini.save();
    }
    // Read from the sender only; the two ini files hold the same values, so one configuration
    // serves both exchanges.
    const transfer::ExchangeConfig config = transfer::ExchangeConfig::read(sender.programDirectory());
    // Served at the same URL written into AdresaInfo above, so each exchange fetches its
    // connection data over HTTP.
    http.putFile("config/Vymena.txt",
                 transfer::makeInformationFile({"127.0.0.1", test::ProFtpd::user(), test::ProFtpd::password(), true},
                                               config));
    // Orders are stored once; only the outbox is rebuilt each round.
    for (int n = 1; n <= kOrders; ++n)
        putOrder(sender, n);

    const QString outbox = sender.programDirectory() + "IMPORT/" + kBranch;
    const QString curlIn = QDir::tempPath() + "/vigilo_exchange_bench_curl";
    std::vector<double> ownSend, ownReceive, curlSend, curlGuardedSend, curlReceive;
    qint64 bytes = 0;
    int files = 0;
    Quiet quiet;
    for (int round = 0; round < rounds; ++round) {
        fillOutbox(sender);
        bytes = directoryBytes(outbox);
        // The listing is taken before any transfer and drives the copy, the server cleanup and
        // curl's download.
        const QStringList names = QDir(outbox).entryList(QDir::Files, QDir::Name);
        files = static_cast<int>(names.size());

        // curl first moves a copy of the same files
        const QString copy = QDir::tempPath() + "/vigilo_exchange_bench_out";
        // Removed and remade so files from an earlier run cannot add to curl's upload.
        QDir(copy).removeRecursively();
        QDir().mkpath(copy);
        for (const QString& name : names)
            QFile::copy(outbox + "/" + name, copy + "/" + name);
        QElapsedTimer timer;
        timer.start();
        curlUpload(ftp, copy, "WWW/CURL/Data/Imp", false);
        curlSend.push_back(timer.elapsed() / 1000.0);
        // Deleted straight from the server's file system, outside the timing, so the guarded run
        // starts from the same empty directory as the plain one.
        for (const QString& name : names)
            QFile::remove(ftp.path("WWW/CURL/Data/Imp/" + name));
        timer.restart();
        curlUpload(ftp, copy, "WWW/CURL/Data/Imp", true);
        curlGuardedSend.push_back(timer.elapsed() / 1000.0);
        QDir(curlIn).removeRecursively();
        QDir().mkpath(curlIn);
        timer.restart();
        // Downloading also deletes, leaving WWW/CURL/Data/Imp empty for the next round.
        curlDownload(ftp, names, "WWW/CURL/Data/Imp", curlIn);
        curlReceive.push_back(timer.elapsed() / 1000.0);
        // A size mismatch here only warns, whereas a mismatch in the exchange's result throws
        // below.
        if (directoryBytes(curlIn) != bytes)
            std::fprintf(stderr, "curl moved %lld of %lld bytes\n", static_cast<long long>(directoryBytes(curlIn)),
                         static_cast<long long>(bytes));

        {
            // Each exchange lives in its own block and is destroyed before the next step; building
            // it stays outside the timed span.
            transfer::ConnectionInfoSource info(config);
            transfer::BranchExchange exchange(sender.programDirectory(), info, sender.dialogs,
                                              environment::Language::Czech);
            timer.restart();
            if (!exchange.upload(kBranch, quiet))
                throw std::runtime_error(("upload failed: " + sender.dialogs.texts().join(" | ")).toStdString());
            ownSend.push_back(timer.elapsed() / 1000.0);
        }
        // The receiver's inbox is emptied so the comparison below sees only this round's files.
        QDir(receiver.programDirectory() + "IMPORT/" + kBranch).removeRecursively();
        {
            transfer::ConnectionInfoSource info(config);
            transfer::BranchExchange exchange(receiver.programDirectory(), info, receiver.dialogs,
                                              environment::Language::Czech);
            timer.restart();
            // Anything but Received::Done counts as a failed download.
            if (exchange.download(kBranch, quiet) != transfer::BranchExchange::Received::Done)
                throw std::runtime_error(("download failed: " + receiver.dialogs.texts().join(" | ")).toStdString());
            ownReceive.push_back(timer.elapsed() / 1000.0);
        }
        const QString inbox = receiver.programDirectory() + "IMPORT/" + kBranch;
        // Both the byte total and the file count must equal the outbox's.
        if (directoryBytes(inbox) != bytes || QDir(inbox).entryList(QDir::Files).size() != files) {
            std::fprintf(stderr, "sent %d files, %lld bytes; received %lld files, %lld bytes\n", files,
                         static_cast<long long>(bytes), static_cast<long long>(QDir(inbox).entryList(QDir::Files).size()),
                         static_cast<long long>(directoryBytes(inbox)));
            throw std::runtime_error("the received files differ from the sent ones");
        }
        QDir(copy).removeRecursively();
    }
    // Left in place if a round throws, since the exception skips this line.
    QDir(curlIn).removeRecursively();

    std::printf("exchange of %d orders with %d photographs each: %d files, %.1f MB, TLS, median of %d rounds\n",
                kOrders, kPhotos, files, bytes / 1e6, rounds);
    std::printf("%-24s %10s %10s %8s\n", "", "Vigilo s", "curl s", "ratio");
    // Each ratio is Vigilo over curl, so above 1 means Vigilo was slower; e.g. 2.0 s against 1.6 s
    // gives 1.25.
    const double s = median(ownSend), cs = median(curlSend), cg = median(curlGuardedSend), r = median(ownReceive),
                 cr = median(curlReceive);
    std::printf("%-24s %10.3f %10.3f %8.2f\n", "send, curl plain STOR", s, cs, s / cs);
    std::printf("%-24s %10.3f %10.3f %8.2f\n", "send, curl same steps", s, cg, s / cg);
    std::printf("%-24s %10.3f %10.3f %8.2f\n", "receive (RETR, DELE)", r, cr, r / cr);
    return 0;
}
