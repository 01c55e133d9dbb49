#include "store/Session.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>

namespace vigilo::store {

using platform::Paths::resolve;
using platform::Paths::withTrailingSeparator;

namespace {

const char kPlainHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

QString tableMessage(const QString& reason, const QString& path)
{
    return QStringLiteral("%1\nTable: %2").arg(reason, path);
}

} // namespace

void Session::loadAliases(const QString& programDirectory)
{
    const platform::IniFile ini(resolve(programDirectory, QStringLiteral("Vigilo.ini")));
    if (ini.exists()) {
        // SimpleIni does not list keys through our wrapper; read the section by lines.
        if (auto lines = platform::TextFile::readLines(ini.path())) {
            bool inSection = false;
            for (const QString& raw : *lines) {
                const QString line = raw.trimmed();
                if (line.startsWith(QLatin1Char('['))) {
                    inSection = line.compare(QLatin1String("[Aliasy]"), Qt::CaseInsensitive) == 0;
                    continue;
                }
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                if (inSection && eq > 0)
                    setAlias(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
            }
        }
    }
    auto addTriples = [this, &programDirectory](const QString& fileName, int stride) {
        auto lines = platform::TextFile::readLines(resolve(programDirectory, fileName));
        if (!lines)
            return;
        for (qsizetype i = 0; i + 1 < lines->size(); i += stride) {
            const QString dir = (*lines)[i].left(150).trimmed();
            const QString alias = (*lines)[i + 1].left(20).trimmed().left(15);
            if (!dir.isEmpty() && !alias.isEmpty() && !hasAlias(alias))
                setAlias(alias, dir);
        }
    };
    addTriples(QStringLiteral("Route_Seznam.ddd"), 3);
    addTriples(QStringLiteral("Route.ddd"), 3);
}

void Session::setAlias(const QString& alias, const QString& directory)
{
    m_aliases.insert(alias.trimmed().toUpper(), withTrailingSeparator(directory));
}

bool Session::hasAlias(const QString& alias) const
{
    return m_aliases.contains(alias.trimmed().toUpper());
}

QString Session::directoryOf(const QString& alias) const
{
    const auto it = m_aliases.constFind(alias.trimmed().toUpper());
    if (alias.trimmed().isEmpty() || it == m_aliases.constEnd())
        throw EngineError(QStringLiteral("Unknown database alias: %1").arg(alias));
    return it.value();
}

QString Session::tablePath(const QString& alias, const QString& tableName) const
{
    return resolve(directoryOf(alias), tableName);
}

void Session::addPassword(const QString& password)
{
    if (!password.isEmpty() && !m_passwords.contains(password))
        m_passwords << password;
}

std::array<unsigned char, 256> Session::standardSubstitution()
{
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
    return table;
}

QByteArray Session::keyFor(const QString& password) const
{
    QByteArray bytes = password.toUtf8();
    if (m_substitution) {
        for (char& c : bytes)
            c = static_cast<char>((*m_substitution)[static_cast<unsigned char>(c)]);
    }
    return bytes.toHex();
}

bool Session::isProtectedFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = file.read(16);
    if (head.isEmpty())
        return false; // a new, empty file is a plain table to be
    return head != QByteArray(kPlainHeader, 16);
}

bool Session::tryKey(sqlite3* db, const QString& password) const
{
    const QByteArray key = keyFor(password);
    if (sqlite3_key(db, key.constData(), static_cast<int>(key.size())) != SQLITE_OK)
        return false;
    return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
}

Connection Session::open(const QString& path, bool create) const
{
    if (!create && !QFileInfo::exists(path))
        throw EngineError(tableMessage(QStringLiteral("Table does not exist."), path));
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK)
        throw EngineError(tableMessage(QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)), path));
    sqlite3_busy_timeout(db.get(), m_busyTimeoutMs);

    if (!create && isProtectedFile(path)) {
        bool opened = false;
        for (const QString& password : m_passwords) {
            if ((opened = tryKey(db.get(), password)))
                break;
            db.reset();
            sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
            db.reset(raw);
            sqlite3_busy_timeout(db.get(), m_busyTimeoutMs);
        }
        while (!opened && m_prompt) {
            const auto answer = m_prompt(QFileInfo(path).fileName());
            if (!answer)
                break;
            if ((opened = tryKey(db.get(), *answer)))
                break;
            db.reset();
            sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
            db.reset(raw);
            sqlite3_busy_timeout(db.get(), m_busyTimeoutMs);
        }
        if (!opened)
            throw EngineError(tableMessage(QStringLiteral("Invalid password or damaged table."), path));
    }
    exec(db.get(), QStringLiteral("PRAGMA journal_mode=DELETE"));
    exec(db.get(), QStringLiteral("PRAGMA synchronous=FULL"));
    return db;
}

void Session::rekey(sqlite3* db, const QString& password) const
{
    const QByteArray key = password.isEmpty() ? QByteArray() : keyFor(password);
    if (sqlite3_rekey(db, key.constData(), static_cast<int>(key.size())) != SQLITE_OK)
        throw EngineError(QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace vigilo::store
