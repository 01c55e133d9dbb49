#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vigilo::platform {

// A Windows-style INI file as the records program writes it: section and key
// names without regard to case, flags stored as integers (0 off, any other
// number on), Windows-1250 values. Writing keeps the rest of the file.
class IniFile {
public:
    explicit IniFile(QString path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& path() const { return m_path; }
    bool exists() const { return m_loaded; }
    // The file's lines as it was read, for readers of a section's own form.
    QStringList lines() const;

    QString text(const QString& section, const QString& key, const QString& fallback = {}) const;
    // Decimal or 0x hexadecimal; anything else gives the fallback.
    qint64 integer(const QString& section, const QString& key, qint64 fallback) const;
    bool flag(const QString& section, const QString& key, bool fallback) const;
    bool hasKey(const QString& section, const QString& key) const;

    void setText(const QString& section, const QString& key, const QString& value);
    void setInteger(const QString& section, const QString& key, qint64 value);
    void setFlag(const QString& section, const QString& key, bool value);
    // Every line of the key goes; the section stays, also when it is left empty.
    void removeKey(const QString& section, const QString& key);
    // Who may read the file once saved: as before (a new file as the umask
    // allows), or no more than the umask allows, for a file that may hold a
    // password (a server's address in Vigilo.ini).
    enum class Access { Kept, WithinUmask };
    // Replaces the file whole. Throws UserError when it cannot be written.
    void save(Access access = Access::Kept);

    // Parses an INI integer the records program's way.
    static std::optional<qint64> parseInteger(const QString& text);

private:
    struct Impl;
    QString m_path;
    bool m_loaded = false;
    QByteArray m_read;
    std::unique_ptr<Impl> m_impl;
};

} // namespace vigilo::platform
