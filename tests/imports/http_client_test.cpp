/*
 * Exercises CurlHttpClient, built from imports::portalClientSettings(), against a local
 * test::HttpPeer, so the headers checked are the ones the portal imports send. Each test creates
 * its own peer, puts bodies under paths, makes one or more get calls and then reads
 * peer.requests() to see what reached the server. Recorder stands in for the TransferObserver and
 * logs the announced size, the byte counts and how often it was polled. Its stop flag is what
 * makes keepGoing return false, which ends the transfer with TransferAborted. The cases cover
 * progress, redirects, failures, aborts, proxies and certificate checks.
 */
#include "ImportPeers.h"

#include "environment/EngineMessages.h"
#include "imports/PortalImport.h"
#include "platform/HttpClient.h"

#include <QtGlobal>

#include <gtest/gtest.h>

using namespace vigilo;
using platform::CurlHttpClient;
using platform::HttpError;
using platform::TransferAborted;

namespace {

// Records what the client reports and stops the transfer when told to.
class Recorder : public platform::TransferObserver {
public:
    // Each call is appended, so a test can check that the start was announced exactly once and
    // with which size.
    void started(qint64 announced) override { starts << announced; }
    void received(qint64 bytes) override { progress << bytes; }
    // Counts every poll, so a test can check the client polls while the server sends nothing.
    bool keepGoing() override
    {
        ++asked;
        // Returns false only when stopping was asked for and at least one progress report has come
        // in, so the abort falls in the middle of the body.
        return !(stopAfterFirstBytes && !progress.isEmpty());
    }
    // One entry per started call.
    QList<qint64> starts;
    // Byte counts in the order they were reported.
    QList<qint64> progress;
    int asked = 0;
    bool stopAfterFirstBytes = false;
};

// Builds a body of the given size whose byte at i is i * 7 % 251, so a truncated, shifted or
// zero-filled body does not compare equal.
QByteArray bytesOf(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
}

// Uses the import's own client settings, so the headers and behaviour under test are what the
// portal imports get.
CurlHttpClient portalClient()
{
    return CurlHttpClient(imports::portalClientSettings());
}

} // namespace

TEST(HttpClient, GetsTheBodyWithThePortalsHeadersAndReportsProgress)
{
    test::HttpPeer peer;
    const QByteArray photo = bytesOf(300000);
    peer.put("fotky/a.jpg", photo);
    CurlHttpClient client = portalClient();
    Recorder recorder;
    EXPECT_EQ(client.get(peer.url("/fotky/a.jpg"), &recorder), photo);

    // The announced size comes once and equals the full body, here 300000 bytes.
    ASSERT_EQ(recorder.starts, QList<qint64>{photo.size()});
    ASSERT_FALSE(recorder.progress.isEmpty());
    EXPECT_EQ(recorder.progress.last(), photo.size());
    // Reported counts never go down, and the last one is the whole body.
    EXPECT_TRUE(std::is_sorted(recorder.progress.begin(), recorder.progress.end()));
    ASSERT_EQ(peer.requests().size(), 1);
    // The peer logs each request as tab-separated fields. Positions 2 to 5 carry the header values
    // compared below, and position 5 stays empty when no proxy relayed the request.
    const QStringList request = peer.requests()[0].split('\t');
    EXPECT_EQ(request[2], "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(request[3], "text/html, */*");
    EXPECT_EQ(request[4], "text/html");
    EXPECT_EQ(request[5], "") << "no proxy on the way";
}

TEST(HttpClient, FollowsRedirects)
{
    test::HttpPeer peer;
    peer.put("list.txt", "offers");
    CurlHttpClient client = portalClient();
    // The peer answers the /redirect/ path with a redirect to the rest of it, so the body can only
    // arrive if the client follows it.
    EXPECT_EQ(client.get(peer.url("/redirect/list.txt")), "offers");
}

TEST(HttpClient, FailuresAreErrorsThatNameTheUrlAndTheReason)
{
    test::HttpPeer peer;
    peer.put("half.jpg", bytesOf(100000));
    // Nothing listens on this port, so that case fails while connecting. Its reason text is
    // "onnect" so that it matches whichever capitalisation the message uses.
    const int deadPort = test::unusedPort();
    struct Case {
        QString url;
        const char* reason;
    };
    const Case cases[] = {
        {peer.url("/status/404"), "404"},
        {peer.url("/status/500"), "500"},
        {peer.url("/truncated/half.jpg"), "transfer closed"},
        {QStringLiteral("http://127.0.0.1:%1/list.txt").arg(deadPort), "onnect"},
        // A list may name any scheme; only the web is fetched.
        {QStringLiteral("file:///etc/hostname"), "not supported"},
    };
    CurlHttpClient client = portalClient();
    for (const Case& c : cases) {
        try {
            client.get(c.url);
            // Every case must throw. Reaching this line means one of them returned a body.
            ADD_FAILURE() << "no error for " << c.url.toStdString();
        } catch (const HttpError& error) {
            // The message opens with the URL that failed and somewhere names the reason from the
            // table.
            EXPECT_TRUE(error.message().startsWith(c.url)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QLatin1String(c.reason))) << error.message().toStdString();
        }
    }
}

TEST(HttpClient, TheObserverIsAskedWhileTheServerIsQuietAndCanStopTheTransfer)
{
    test::HttpPeer peer;
    const QByteArray photo = bytesOf(20000); // ten pieces, 0.3 s apart
    peer.put("big.jpg", photo);
    CurlHttpClient client = portalClient();

    Recorder whole;
    EXPECT_EQ(client.get(peer.url("/slow/big.jpg"), &whole), photo);
    // A window asked this often repaints and takes clicks while a photo comes.
    EXPECT_GT(whole.asked, 3 * 10);

    Recorder stopping;
    stopping.stopAfterFirstBytes = true;
    // Stopping after the first bytes throws TransferAborted, and the last count below the body
    // size shows the transfer really stopped part way.
    EXPECT_THROW(client.get(peer.url("/slow/big.jpg"), &stopping), TransferAborted);
    ASSERT_FALSE(stopping.progress.isEmpty());
    EXPECT_LT(stopping.progress.last(), photo.size());
}

TEST(HttpClient, GoesThroughTheProxyWithItsCredentials)
{
    test::HttpPeer peer;
    peer.put("list.txt", "offers");
    // This proxy accepts only this user name and password.
    test::ProxyPeer proxy("prodejce", "tajne");
    CurlHttpClient client = portalClient();

    client.setProxy({"127.0.0.1", proxy.port(), "prodejce", "tajne"});
    EXPECT_EQ(client.get(peer.url("/list.txt")), "offers");
    ASSERT_EQ(peer.requests().size(), 1);
    // The request that reached the peer carries the proxy's own name in field 5, so it went
    // through the proxy and not directly.
    EXPECT_TRUE(peer.requests()[0].section('\t', 5, 5).contains("tinyproxy")) << peer.requests()[0].toStdString();

    client.setProxy({"127.0.0.1", proxy.port(), "prodejce", "spatne"});
    try {
        client.get(peer.url("/list.txt"));
        ADD_FAILURE() << "the proxy let a wrong password through";
    } catch (const HttpError& error) {
        // tinyproxy answers a wrong password with 401 rather than 407.
        EXPECT_TRUE(error.message().contains("407") || error.message().contains("401")) << error.message().toStdString();
    }
    // The refused request never reached the peer, so its count is still the one from the first
    // request.
    EXPECT_EQ(peer.requests().size(), 1);
}

TEST(HttpClient, WithoutAProxyIgnoresTheEnvironmentsProxy)
{
    test::HttpPeer peer;
    peer.put("list.txt", "offers");
    const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(test::unusedPort());
    // Both spellings point at a dead port. If the client honoured either one, the request would
    // fail to connect.
    qputenv("http_proxy", dead.toUtf8());
    qputenv("HTTP_PROXY", dead.toUtf8());
    CurlHttpClient client = portalClient();
    // An empty proxy means a direct connection, whatever the environment says.
    client.setProxy({});
    QByteArray body;
    // EXPECT rather than ASSERT, so the variables below are always unset and later tests are not
    // affected.
    EXPECT_NO_THROW(body = client.get(peer.url("/list.txt")));
    EXPECT_EQ(body, "offers");
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
}

TEST(HttpClient, HttpsVerifiesTheServersCertificate)
{
    // true makes the peer serve HTTPS with its own self-signed certificate, which no default
    // authority vouches for.
    test::HttpPeer peer(true);
    peer.put("list.txt", "offers");
    CurlHttpClient client = portalClient();
    try {
        client.get(peer.url("/list.txt"));
        ADD_FAILURE() << "a self-signed certificate was taken";
    } catch (const HttpError& error) {
        EXPECT_TRUE(error.message().contains("certificate", Qt::CaseInsensitive)) << error.message().toStdString();
        // The user is told it was the certificate, not a connection that failed.
        EXPECT_EQ(error.kind(), HttpError::Kind::Certificate);
        EXPECT_TRUE(environment::userMessage(error, environment::Language::Czech)
                        .startsWith("Certifikát serveru se nepodařilo ověřit"))
            << environment::userMessage(error, environment::Language::Czech).toStdString();
    }
    // Once the peer's certificate is trusted, the same request succeeds, so the earlier failure
    // came from verification alone.
    client.setCertificateAuthorities(peer.certificate());
    EXPECT_EQ(client.get(peer.url("/list.txt")), "offers");
}
