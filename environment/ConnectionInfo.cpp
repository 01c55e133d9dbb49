/*
 * Reads the exchange settings from the [Vymena] section, and builds and parses the
 * connection-information file whose server, user and password lines are byte-shifted by a sum of
 * each field's key. makeInformationFile writes the layout that ConnectionInfoSource::apply reads
 * back: scramble and unscramble are inverse shifts, and both sides cut values to kValueWidth
 * characters. refresh picks the live or test address, fetches the file into memory with the limits
 * of informationFileLimits and hands it to apply. A failed fetch leaves the values as they were
 * and is kept for the caller.
 */
#include "environment/ConnectionInfo.h"

#include "platform/Codec.h"
#include "platform/Error.h"
#include "platform/HttpClient.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QList>

namespace vigilo::transfer {

namespace {

const QString kSection = QStringLiteral("Vymena");
constexpr int kValueWidth = 20;

// Only the low eight bits of the sum of UTF-16 code units count, so the shift lies in 0..255; for
// the key "12" the sum is 49 + 50 = 99.
unsigned keySum(const QString& key)
{
    unsigned sum = 0;
    for (const QChar c : key)
        sum += c.unicode();
    return sum & 0xffu;
}

// Adds by to every byte modulo 256, so a shift of 256 - n undoes a shift of n, and a shift of 0 or
// 256 leaves the bytes unchanged.
QByteArray shifted(const QByteArray& value, unsigned by)
{
    QByteArray out = value;
    for (char& c : out)
        c = static_cast<char>((static_cast<unsigned char>(c) + by) & 0xffu);
    return out;
}

} // namespace

ExchangeConfig ExchangeConfig::read(const QString& programDirectory)
{
    const platform::IniFile ini(platform::Paths::resolve(programDirectory, QStringLiteral("Vigilo.ini")));
    ExchangeConfig c;
    c.infoUrl = ini.text(kSection, QStringLiteral("AdresaInfo"));
    c.infoTestUrl = ini.text(kSection, QStringLiteral("AdresaInfoTest"));
    const QString marker = ini.text(kSection, QStringLiteral("ZnackaTestu"), QStringLiteral("FTP_Test.txt"));
    // A relative marker name, the default included, is taken from the program directory.
    c.testMarker = QFileInfo(marker).isAbsolute() ? marker : platform::Paths::resolve(programDirectory, marker);
    c.serverKey = ini.text(kSection, QStringLiteral("KlicServer"));
    c.userKey = ini.text(kSection, QStringLiteral("KlicUzivatel"));
    c.passwordKey = ini.text(kSection, QStringLiteral("KlicHeslo"));
    // 21 is passed as the default for a missing Port key.
    c.port = static_cast<int>(ini.integer(kSection, QStringLiteral("Port"), 21));
    c.caFile = ini.text(kSection, QStringLiteral("CaSoubor"));
    return c;
}

QString ExchangeConfig::activeInfoUrl() const
{
    // The marker is checked on every call, so creating or deleting the file switches the address
    // without a restart; an empty marker always gives the live address.
    return !testMarker.isEmpty() && QFileInfo::exists(testMarker) ? infoTestUrl : infoUrl;
}

QByteArray unscramble(const QByteArray& value, const QString& key)
{
    return shifted(value, keySum(key));
}

QByteArray scramble(const QByteArray& value, const QString& key)
{
    // With key sum 99 this shifts by 157: byte 65 becomes 222, and unscramble adds 99 back, 321 &
    // 0xff = 65. A key sum of 0 gives a shift of 256, which changes nothing.
    return shifted(value, 256u - keySum(key));
}

QByteArray makeInformationFile(const ConnectionInfo& info, const ExchangeConfig& config)
{
    QByteArray file = "1\r\n";
    const std::pair<const QString*, const QString*> lines[] = {
        {&info.server, &config.serverKey}, {&info.user, &config.userKey}, {&info.password, &config.passwordKey}};
    for (const auto& [value, key] : lines) {
        // Cut to kValueWidth characters before encoding, the same cut apply makes after decoding.
        const QByteArray scrambled = scramble(platform::toCp1250(value->left(kValueWidth)), *key);
        // apply splits the file on LF and drops one trailing CR, so a value shifted into either
        // byte would break the line layout; with key sum 99 the letter 'm' (109) becomes 10, a LF.
        if (scrambled.contains('\r') || scrambled.contains('\n'))
            throw UserError(QStringLiteral("The value \"%1\" cannot be scrambled with this key into one line").arg(*value));
        file += scrambled + "\r\n";
    }
    file += info.tls ? "1\r\n" : "0\r\n";
    // apply reads only the first five lines; this last flag is written as 0 and not read back.
    file += "0\r\n";
    return file;
}

platform::HttpLimits informationFileLimits()
{
    platform::HttpLimits limits;
    limits.maxBodyBytes = 1024 * 1024;
    limits.connectTimeoutMs = 10'000;
    limits.lowSpeedSeconds = 10;
    limits.totalTimeoutMs = 20'000;
    return limits;
}

QByteArray fetchInformationFile(const QString& url, platform::TransferObserver* observer,
                                const platform::HttpLimits& limits)
{
    // A new client for each fetch, built from an empty first argument and the given limits.
    platform::CurlHttpClient client({}, limits);
    return client.get(url, observer);
}

void ConnectionInfoSource::refresh(platform::TransferObserver* observer)
{
    // Cleared first so that a successful fetch, or one skipped for want of an address, reports no
    // failure.
    m_lastFailure.reset();
    const QString url = m_config.activeInfoUrl();
    // No address configured: the values stay as they are and no failure is recorded.
    if (url.isEmpty())
        return;
    try {
        // Read from memory: the credentials are never left in a file.
        apply(fetchInformationFile(url, observer, m_limits));
    } catch (const platform::HttpError& error) {
        qWarning("exchange: connection information: %s", qPrintable(error.message()));
        // apply is not reached, so server, user and password keep the values of the last
        // successful fetch.
        m_lastFailure = error;
    } catch (const platform::TransferAborted&) {
        // Stopped by the user: the values of an earlier fetch stay.
        m_lastFailure = platform::HttpError(platform::HttpError::Kind::Failed, url, QStringLiteral("Stopped."));
    }
}

void ConnectionInfoSource::apply(const QByteArray& content)
{
    // Cleared before the header check, so a file whose first line is not "1" leaves them empty;
    // tls is not touched here and is only ever set to true below.
    m_info.server.clear();
    m_info.user.clear();
    m_info.password.clear();
    // Splitting on LF and chopping one CR accepts both CRLF and bare LF line ends.
    QList<QByteArray> lines = content.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (lines.value(0) != "1")
        return;
    const auto value = [&lines](int index, const QString& key) {
        // lines.value gives an empty array for a missing line, so a short file yields empty values
        // rather than an error.
        return platform::fromCp1250(unscramble(lines.value(index), key)).left(kValueWidth);
    };
    m_info.server = value(1, m_config.serverKey);
    m_info.user = value(2, m_config.userKey);
    m_info.password = value(3, m_config.passwordKey);
    if (lines.value(4) == "1")
        m_info.tls = true;
}

} // namespace vigilo::transfer
