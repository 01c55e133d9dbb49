/*
 * Starts and stops the local helper processes the import tests talk to, and makes the data they
 * serve. One helper is a Python HTTP server, over TLS with a freshly made self-signed certificate
 * when asked; the other is an authenticating tinyproxy. The data are JPEG images, some with a
 * frame header rewritten to claim a false size, and portal list offers. Each peer keeps its files
 * in its own temporary directory and runs in a QProcess tied to the test program by a parent-death
 * signal. The HTTP peer learns its port from the script's first output line, while the proxy is
 * given a port from unusedPort and polled until it accepts connections.
 */
#include "ImportPeers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vigilo::test {

namespace {

bool waitForListener(int port)
{
    // Each try opens a fresh TCP connection to the loopback port. With up to 200 tries 25 ms
    // apart, a listener has about five seconds plus connect time to come up; the first accepted
    // connection returns true.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (up)
            return true;
        QThread::msleep(25);
    }
    return false;
}

// A peer ends with the test program, also when that one crashes.
void endWithParent(QProcess& process)
{
    // The modifier runs in the child between fork and exec, so PR_SET_PDEATHSIG is set on the peer
    // itself, and it receives SIGTERM when its parent goes away.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void endProcess(QProcess& process)
{
    // A process that never started or has already ended is left alone. Otherwise it gets SIGTERM
    // and up to 3 s to finish, then SIGKILL with another 3 s wait.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

HttpPeer::HttpPeer(bool tls) : m_tls(tls)
{
    // The served directory files/ and the request log both live in the temporary directory, and
    // their paths are passed to the script as arguments.
    QDir(m_dir.path()).mkpath(QStringLiteral("files"));
    QStringList arguments{QStringLiteral(IMPORTS_TEST_DIR "/http_peer.py"), m_dir.path() + QStringLiteral("/files"),
                          m_dir.path() + QStringLiteral("/requests.log")};
    if (tls) {
        const QString cert = certificate();
        const QString key = m_dir.path() + QStringLiteral("/key.pem");
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.setStandardOutputFile(QProcess::nullDevice());
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                       QStringLiteral("-out"), cert});
        openssl.waitForFinished(60000);
        // A crash counts as failure just like a non-zero exit code; the failure is recorded, but
        // the constructor still goes on to start the script.
        const int made = openssl.exitStatus() == QProcess::NormalExit ? openssl.exitCode() : -1;
        if (made != 0)
            ADD_FAILURE() << "openssl could not make a certificate";
        arguments << QStringLiteral("--tls") << cert << key;
    }
    // Only stderr is forwarded to the test output, so stdout stays readable here for the port
    // announcement.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithParent(m_process);
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process.waitForReadyRead(10000)) {
        ADD_FAILURE() << "http_peer.py did not start";
        return;
    }
    const QByteArray line = m_process.readLine().trimmed();
    // The script must first print a line such as "PORT 40123". mid(5) skips "PORT ", and toInt
    // gives 0 for anything unparsable, which the check below reports. If nothing arrives within 10
    // s, the port stays 0.
    m_port = line.mid(5).toInt();
    if (!line.startsWith("PORT ") || m_port <= 0)
        ADD_FAILURE() << "http_peer.py said " << line.constData();
}

HttpPeer::~HttpPeer()
{
    stop();
}

void HttpPeer::stop()
{
    endProcess(m_process);
}

QString HttpPeer::url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port).arg(path);
}

QString HttpPeer::certificate() const
{
    return m_dir.path() + QStringLiteral("/cert.pem");
}

void HttpPeer::put(const QString& path, const QByteArray& bytes)
{
    // The file goes under files/, where the script serves it, and intermediate directories are
    // made for nested paths such as "import/import_install_data.asp". WriteOnly truncates, so
    // putting to an existing path replaces it.
    const QString file = m_dir.path() + QStringLiteral("/files/") + path;
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

QStringList HttpPeer::requests() const
{
    QFile log(m_dir.path() + QStringLiteral("/requests.log"));
    // A missing log means no request has been logged yet and gives an empty list. Blank lines,
    // including the one after the final newline, are dropped.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

QStringList HttpPeer::targets() const
{
    QStringList targets;
    // Keeps the second tab-separated field of each logged request, the target.
    for (const QString& request : requests())
        targets << request.section(QLatin1Char('\t'), 1, 1);
    return targets;
}

ProxyPeer::ProxyPeer(const QString& user, const QString& password)
{
    m_port = unusedPort();
    const QString config = m_dir.path() + QStringLiteral("/tinyproxy.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << config.toStdString();
        return;
    }
    file.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\nAllow 127.0.0.1\n"
                              "BasicAuth %2 %3\nLogLevel Critical\n")
                   .arg(m_port)
                   .arg(user, password)
                   .toUtf8());
    file.close();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithParent(m_process);
    // -d keeps tinyproxy in the foreground so QProcess can track and end it. Because the proxy
    // announces no port, readiness is known only by polling it with waitForListener.
    m_process.start(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), config});
    if (!m_process.waitForStarted(5000) || !waitForListener(m_port))
        ADD_FAILURE() << "tinyproxy did not start";
}

ProxyPeer::~ProxyPeer()
{
    endProcess(m_process);
}

int unusedPort()
{
    // Binding to port 0 lets the kernel pick a free loopback port, which getsockname reads back.
    // The socket is closed before returning, so another process may take the port before the
    // caller binds it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

QByteArray jpegOf(int width, int height, const QColor& left, const QColor& right, int quality)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // The left width/2 columns get one colour and the rest the other, so width 7 gives 3 left and
    // 4 right. The image is encoded at the given quality into memory.
    painter.fillRect(0, 0, width / 2, height, left);
    painter.fillRect(width / 2, 0, width - width / 2, height, right);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

QByteArray jpegClaiming(int width, int height, bool progressive, bool fullChroma)
{
    // The real image is 8 × 8, and only its header is then rewritten, so decoding the pixels
    // disagrees with the claimed size.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    // The frame header: FF C0 (baseline) or FF C2 (progressive), length,
    // precision, height, width, components, then id, sampling, table of each.
    const qsizetype sof = bytes.indexOf(progressive ? "\xFF\xC2" : "\xFF\xC0");
    // Gives an empty array when the encoder wrote no frame marker of the expected kind.
    if (sof < 0)
        return {};
    // Offsets count from the marker's FF: +2..3 length, +4 precision, +5..6 height and +7..8
    // width, both big-endian. Height 3000 becomes the bytes 0x0B and 0xB8.
    bytes[sof + 5] = static_cast<char>(height >> 8);
    bytes[sof + 6] = static_cast<char>(height & 0xFF);
    bytes[sof + 7] = static_cast<char>(width >> 8);
    bytes[sof + 8] = static_cast<char>(width & 0xFF);
    if (fullChroma) {
        // Byte +9 holds the component count, and each component takes three bytes from +10 (id,
        // sampling, table). The sampling byte of component c is therefore at +11+3c, and 0x11 sets
        // both of its factors to one.
        for (int c = 0; c < static_cast<unsigned char>(bytes[sof + 9]); ++c)
            bytes[sof + 11 + 3 * c] = 0x11;
    }
    return bytes;
}

QByteArray jpegOf(int width, int height, const QColor& colour)
{
    return jpegOf(width, height, colour, colour);
}

QSize jpegSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "JPG");
    // Only the size is asked of the reader, so this is the size the header claims. Data that is
    // not a readable JPEG gives an invalid QSize.
    return reader.size();
}

QSize jpegSizeOf(const QString& path)
{
    QFile file(path);
    // An unreadable file gives the same invalid QSize as bad data.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return jpegSize(file.readAll());
}

Offer::Offer(imports::PortalSource source)
{
    // The offer holds linesPerOffer(source) lines, all empty except the last, which is the
    // separator row.
    const int count = imports::linesPerOffer(source);
    for (int i = 0; i < count; ++i)
        m_lines << QString();
    m_lines.last() = QStringLiteral("--------------------");
}

Offer& Offer::set(int line, const QString& text)
{
    // Line numbers are one-based and must lie in 1..linesPerOffer, so set(1, ...) writes the first
    // line. Returning *this lets calls chain.
    m_lines[line - 1] = text;
    return *this;
}

Offer sampleOffer(imports::PortalSource source, int index)
{
    using namespace imports;
    Offer offer(source);
    // Only AutoVia gets a car; every other source gets the same motorcycle. index keeps offers
    // apart: index 2 gives key 1002, mileage 120002 and price 102000.
    const bool moto = source != PortalSource::AutoVia;
    offer.set(Line::Key, QString::number(1000 + index))
        .set(Line::Kind, moto ? QStringLiteral("motocykl") : QStringLiteral("Osobné"))
        .set(Line::Brand, moto ? QStringLiteral("Honda") : QStringLiteral("Škoda"))
        .set(Line::Model, moto ? QStringLiteral("CBF") : QStringLiteral("Octavia"))
        .set(Line::Version, moto ? QStringLiteral("600 S") : QStringLiteral("1.9 TDI Elegance"))
        .set(Line::FirstRegistration, QStringLiteral("5/2009"))
        .set(Line::Year, QStringLiteral("2009"))
        .set(Line::Month, QStringLiteral("4"))
        .set(Line::BodyName, moto ? QStringLiteral("silniční cestovní") : QStringLiteral("kombi"))
        .set(Line::Doors, moto ? QString() : QStringLiteral("5"))
        .set(Line::Engine, moto ? QStringLiteral("599") : QStringLiteral("1896"))
        .set(Line::FuelCode, QStringLiteral("D"))
        .set(Line::FuelName, moto ? QStringLiteral("benzín") : QStringLiteral("nafta"))
        .set(Line::ColourCode, QStringLiteral("7"))
        .set(Line::ColourName, QStringLiteral("modrá metalíza"))
        .set(Line::ConditionCode, QStringLiteral("P"))
        .set(Line::ConditionName, QStringLiteral("ojeté"))
        .set(Line::Mileage, QString::number(120000 + index))
        .set(Line::Inspection, QStringLiteral("201803"))
        .set(Line::Price, QString::number(100000 + 1000 * index))
        .set(Line::MileageUnit, moto ? QStringLiteral("mil") : QString())
        .set(Line::OfferDate, QStringLiteral("12.3.2017"))
        .set(Line::Power, QStringLiteral("77"))
        .set(Line::Note, QStringLiteral("Poznámka %1").arg(index))
        .set(Line::Equipment, QStringLiteral("klimatizace, ABS"))
        .set(Line::StockNumber, QStringLiteral("SKL-%1").arg(index));
    return offer;
}

QStringList listLines(const QList<Offer>& offers)
{
    QStringList lines;
    // Offers are concatenated without anything in between, since each already ends with its own
    // separator line.
    for (const Offer& offer : offers)
        lines << offer.lines();
    return lines;
}

} // namespace vigilo::test
