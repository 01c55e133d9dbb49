#include "ExchangeServers.h"

#include "platform/FtpClient.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vigilo;
using platform::FtpClient;
using platform::FtpEndpoint;
using platform::FtpError;

namespace {

FtpEndpoint endpointOf(const test::ProFtpd& server, bool tls = true)
{
    FtpEndpoint e;
    e.host = QStringLiteral("127.0.0.1");
    e.port = server.port();
    e.user = test::ProFtpd::user();
    e.password = test::ProFtpd::password();
    e.tls = tls;
    e.caFile = test::TestCertificates::get().caFile;
    e.limits.deadlineSeconds = 20;
    return e;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QByteArray sample(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

} // namespace

TEST(FtpClientTest, MovesFilesBothWaysOverTlsOnOneConnection)
{
    test::ProFtpd server;
    server.makeDirectory("WWW/X/Data/Imp/Sub");
    server.putFile("WWW/X/Data/Imp/there.xxx", sample(70000));
    QTemporaryDir local;
    const QString upload = local.filePath("photo.jpg");
    {
        QFile f(upload);
        f.open(QIODevice::WriteOnly);
        f.write(sample(1234567));
    }

    FtpClient client;
    client.connect(endpointOf(server));
    client.store(upload, "WWW/X/Data/Imp/Photo.JPG");
    EXPECT_EQ(server.files("WWW/X/Data/Imp"), QStringList({"Photo.JPG", "there.xxx"})); // no piece left behind
    EXPECT_EQ(readAll(server.path("WWW/X/Data/Imp/Photo.JPG")), sample(1234567));

    const auto entries = client.list("WWW/X/Data/Imp");
    int files = 0;
    bool sub = false;
    for (const auto& e : entries) {
        if (e.name == "Sub" || e.name == "." || e.name == "..") {
            EXPECT_TRUE(e.directory) << e.name.toStdString();
            sub = sub || e.name == "Sub";
        } else {
            ++files;
            EXPECT_FALSE(e.directory) << e.name.toStdString();
            EXPECT_EQ(e.size, e.name == "there.xxx" ? 70000 : 1234567);
        }
    }
    EXPECT_EQ(files, 2);
    EXPECT_TRUE(sub);

    const QString down = local.filePath("down.xxx");
    EXPECT_EQ(client.retrieve("WWW/X/Data/Imp/there.xxx", down, 70000), 70000);
    EXPECT_EQ(readAll(down), sample(70000));
    client.remove("WWW/X/Data/Imp/there.xxx");
    EXPECT_EQ(server.files("WWW/X/Data/Imp"), QStringList{"Photo.JPG"});
    EXPECT_THROW(client.remove("WWW/X/Data/Imp/there.xxx"), FtpError);
    client.logOut();
}

TEST(FtpClientTest, RefusesEveryConnectionItCannotTrust)
{
    struct Case {
        const char* what;
        bool serverTls;
        bool otherHostCertificate;
        bool strangerAuthority;
        QString password;
    };
    const Case cases[] = {
        {"wrong password", true, false, false, "spatne"},
        {"certificate for another host", true, true, false, test::ProFtpd::password()},
        {"certificate of an unknown authority", true, false, true, test::ProFtpd::password()},
        {"server without TLS", false, false, false, test::ProFtpd::password()},
    };
    for (const Case& c : cases) {
        test::ProFtpd server({c.serverTls, c.otherHostCertificate, 0});
        FtpEndpoint e = endpointOf(server);
        e.password = c.password;
        if (c.strangerAuthority)
            e.caFile = test::TestCertificates::get().strangerCaFile;
        FtpClient client;
        try {
            client.connect(e);
            ADD_FAILURE() << c.what << ": connected";
        } catch (const FtpError& error) {
            EXPECT_EQ(error.kind(), FtpError::Kind::Connect) << c.what;
        }
    }
}

TEST(FtpClientTest, APlainServerWorksWhenTlsIsNotAsked)
{
    test::ProFtpd server({false, false, 0});
    server.makeDirectory("WWW/A/Data/Imp");
    FtpClient client;
    client.connect(endpointOf(server, false));
    for (const auto& e : client.list("WWW/A/Data/Imp"))
        EXPECT_TRUE(e.directory) << e.name.toStdString();
    // a refused log-in on a plain server is a connection failure too
    FtpEndpoint wrong = endpointOf(server, false);
    wrong.user = "nikdo";
    FtpClient other;
    EXPECT_THROW(other.connect(wrong), FtpError);
}

TEST(FtpClientTest, ABrokenRetrieveIsAnErrorAndLeavesTheServerFile)
{
    test::ProFtpd server({true, false, 64});
    server.makeDirectory("WWW/O/Data/Imp");
    server.putFile("WWW/O/Data/Imp/big.xxx", sample(400000));
    QTemporaryDir local;
    FtpClient client;
    client.setProgress([&server](qint64 done, qint64) {
        if (done > 0)
            server.killSessions(); // the line drops half-way
        return true;
    });
    client.connect(endpointOf(server));
    try {
        client.retrieve("WWW/O/Data/Imp/big.xxx", local.filePath("big.part"), 400000);
        ADD_FAILURE() << "the broken retrieve was taken for complete";
    } catch (const FtpError& error) {
        EXPECT_EQ(error.kind(), FtpError::Kind::Transfer);
    }
    EXPECT_LT(QFile(local.filePath("big.part")).size(), 400000);
    EXPECT_EQ(server.files("WWW/O/Data/Imp"), QStringList{"big.xxx"});
}

TEST(FtpClientTest, ReadsBothListingForms)
{
    const auto mlsd = FtpClient::parseMlsd("type=cdir;modify=20240101; .\r\n"
                                           "type=dir;modify=20240101; Sub dir\r\n"
                                           "type=file;size=12;modify=20240101; V124_24.xxx\r\n"
                                           "Type=File;Size=3; name with  blanks.jpg\r\n"
                                           "type=OS.unix=slink:/etc;size=4; link\r\n");
    ASSERT_EQ(mlsd.size(), 5u);
    EXPECT_TRUE(mlsd[0].directory);
    EXPECT_EQ(mlsd[1].name, "Sub dir");
    EXPECT_TRUE(mlsd[1].directory);
    EXPECT_EQ(mlsd[2].name, "V124_24.xxx");
    EXPECT_FALSE(mlsd[2].directory);
    EXPECT_EQ(mlsd[2].size, 12);
    EXPECT_EQ(mlsd[3].name, "name with  blanks.jpg");
    EXPECT_FALSE(mlsd[3].directory);
    EXPECT_TRUE(mlsd[4].directory); // a link is no file of the inbox

    const auto list = FtpClient::parseList("total 8\r\n"
                                           "drwxr-xr-x   2 ftp ftp 4096 Jan  1 12:00 Sub\r\n"
                                           "-rw-r--r--   1 ftp ftp   12 Jan  1 12:00 V124_24.xxx\r\n"
                                           "-rw-r--r--   1 ftp ftp    3 Jan  1  2023 a  b.jpg\n"
                                           "lrwxrwxrwx   1 ftp ftp    4 Jan  1 12:00 l -> x\r\n");
    ASSERT_EQ(list.size(), 4u);
    EXPECT_TRUE(list[0].directory);
    EXPECT_EQ(list[1].name, "V124_24.xxx");
    EXPECT_EQ(list[1].size, 12);
    EXPECT_EQ(list[2].name, "a  b.jpg");
    EXPECT_FALSE(list[2].directory);
    EXPECT_TRUE(list[3].directory);
}
