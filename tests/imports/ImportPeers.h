#pragma once

#include "imports/PortalListFile.h"

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QProcess>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vigilo::test {

// The import tests' HTTP server (http_peer.py) on 127.0.0.1, serving the
// files put into it; see the script for its special paths.
class HttpPeer {
public:
    // With tls, HTTPS with a self-signed certificate (certificate() names it).
    explicit HttpPeer(bool tls = false);
    ~HttpPeer();

    QString url(const QString& path) const;
    int port() const { return m_port; }
    void put(const QString& path, const QByteArray& bytes);
    QString certificate() const;
    // Every request so far: method, target, User-Agent, Accept,
    // Content-Type, Via (tab-separated).
    QStringList requests() const;
    QStringList targets() const;
    // Ends the server: its port then refuses connections.
    void stop();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    bool m_tls = false;
};

// Debian's tinyproxy with basic authentication, on 127.0.0.1.
class ProxyPeer {
public:
    ProxyPeer(const QString& user, const QString& password);
    ~ProxyPeer();
    int port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// A port nothing listens on (it was free a moment ago).
int unusedPort();

// A real JPEG: a left half and a right half of two colours, or a pattern.
QByteArray jpegOf(int width, int height, const QColor& left, const QColor& right, int quality = 90);
QByteArray jpegOf(int width, int height, const QColor& colour);
QSize jpegSize(const QByteArray& bytes);
// A small real JPEG (8 × 8, progressive when asked) whose frame header is
// patched to claim another size, as a hostile or broken server sends it;
// with fullChroma every component is sampled at full resolution (4:4:4).
QByteArray jpegClaiming(int width, int height, bool progressive = false, bool fullChroma = false);
QSize jpegSizeOf(const QString& path);

// One offer of a portal list as the lines of the file; every line empty
// until set, the separator in place.
class Offer {
public:
    explicit Offer(imports::PortalSource source = imports::PortalSource::AutoVia);
    Offer& set(int line, const QString& text);
    QString line(int number) const { return m_lines.value(number - 1); }
    const QStringList& lines() const { return m_lines; }

private:
    QStringList m_lines;
};

// A typical car of each list, filled in every line the mapping reads.
Offer sampleOffer(imports::PortalSource source, int index);
QStringList listLines(const QList<Offer>& offers);

} // namespace vigilo::test
