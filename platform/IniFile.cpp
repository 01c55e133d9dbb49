#include "platform/IniFile.h"

#include "platform/Codec.h"
#include "platform/Error.h"
#include "platform/TextFile.h"

// Values are Windows-1250 bytes; we convert them ourselves.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <QFile>
#include <QSaveFile>

#include <optional>

#include <sys/stat.h>

namespace vigilo::platform {

struct IniFile::Impl {
    // Case-insensitive names. Equal keys are all kept, as in the file:
    // Windows reads the first of them, and a save must not change which
    // value that is.
    CSimpleIniA ini{false, true, false};
    Impl() { ini.SetSpaces(false); }
};

namespace {

std::string encoded(const QString& text)
{
    return toCp1250(text).toStdString();
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The open scratch file of a save: its mode (the old file's, which QSaveFile
// copied) without what the umask takes away.
bool narrowToUmask(QSaveFile& file)
{
    struct stat info {};
    if (::fstat(file.handle(), &info) != 0)
        return false;
    return ::fchmod(file.handle(), info.st_mode & 0777 & ~currentUmask()) == 0;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)), m_impl(std::make_unique<Impl>())
{
    std::optional<QByteArray> bytes = TextFile::readBytes(m_path);
    if (!bytes)
        return;
    m_read = std::move(*bytes);
    m_loaded = m_impl->ini.LoadData(m_read.constData(), static_cast<size_t>(m_read.size())) >= 0;
}

QStringList IniFile::lines() const
{
    return m_loaded ? TextFile::linesOf(m_read) : QStringList();
}

IniFile::~IniFile() = default;

QString IniFile::text(const QString& section, const QString& key, const QString& fallback) const
{
    const char* value = m_impl->ini.GetValue(encoded(section).c_str(), encoded(key).c_str(), nullptr);
    if (!value)
        return fallback;
    return fromCp1250(QByteArray(value));
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return m_impl->ini.GetValue(encoded(section).c_str(), encoded(key).c_str(), nullptr) != nullptr;
}

std::optional<qint64> IniFile::parseInteger(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    qint64 value = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toLongLong(&ok, 16);
    else
        value = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

qint64 IniFile::integer(const QString& section, const QString& key, qint64 fallback) const
{
    if (!hasKey(section, key))
        return fallback;
    return parseInteger(text(section, key)).value_or(fallback);
}

bool IniFile::flag(const QString& section, const QString& key, bool fallback) const
{
    return integer(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::setText(const QString& section, const QString& key, const QString& value)
{
    const std::string sectionName = encoded(section);
    std::string keyName = encoded(key);
    // The key keeps the spelling it has in the file.
    CSimpleIniA::TNamesDepend keys;
    m_impl->ini.GetAllKeys(sectionName.c_str(), keys);
    for (const auto& stored : keys) {
        if (qstricmp(stored.pItem, keyName.c_str()) == 0) {
            keyName = stored.pItem;
            break;
        }
    }
    // Replaces every value of the key by one, in the place of the first.
    m_impl->ini.SetValue(sectionName.c_str(), keyName.c_str(), encoded(value).c_str(), nullptr, true);
}

void IniFile::setInteger(const QString& section, const QString& key, qint64 value)
{
    setText(section, key, QString::number(value));
}

void IniFile::setFlag(const QString& section, const QString& key, bool value)
{
    setText(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::removeKey(const QString& section, const QString& key)
{
    m_impl->ini.Delete(encoded(section).c_str(), encoded(key).c_str());
}

void IniFile::save(Access access)
{
    std::string data;
    m_impl->ini.Save(data);
    // The records program writes CR LF; keep its form.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(data.size() + data.size() / 16));
    for (char c : data) {
        if (c == '\n' && (bytes.isEmpty() || bytes.back() != '\r'))
            bytes.append('\r');
        bytes.append(c);
    }
    QSaveFile file(m_path);
    // The new file takes the old one's mode: narrowed before a byte is in it.
    if (!file.open(QIODevice::WriteOnly) || (access == Access::WithinUmask && !narrowToUmask(file))
        || file.write(bytes) != bytes.size() || !file.commit())
        throw UserError(QStringLiteral("Cannot write file %1: %2").arg(m_path, file.errorString()));
    m_loaded = true;
}

} // namespace vigilo::platform
