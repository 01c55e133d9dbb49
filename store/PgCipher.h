#pragma once

#include "store/Record.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <string_view>

struct evp_cipher_ctx_st;

namespace vigilo::store::pg {

// The values of a protected table on a server, enciphered on the client:
// AES-256-GCM with a fresh random nonce per value, authenticated together
// with the table's and the field's names, so the server (or its dump) holds
// neither the personal data nor a way to move a value to another field
// unnoticed. A sealed value is "\x<hex>" of version, nonce, ciphertext and tag,
// as a bytea column takes it in text form.
class ValueCipher {
public:
    // The key is the table password's key of the session (Session::keyFor),
    // never sent to the server.
    ValueCipher(const QByteArray& tableKey, const QString& tableName);
    ~ValueCipher();
    ValueCipher(const ValueCipher&) = delete;
    ValueCipher& operator=(const ValueCipher&) = delete;

    std::string seal(const Value& value, const QString& field) const;
    // False when the sealed text is not one this key made for this table and field.
    bool open(std::string_view sealed, const QString& field, Value& into) const;

    // What the table keeps to tell whether a password is its own.
    std::string verifier() const;
    bool fits(std::string_view verifier) const;

private:
    std::string additionalData(const QString& field) const;

    unsigned char m_key[32];
    std::string m_table;
    evp_cipher_ctx_st* m_encrypt;
    evp_cipher_ctx_st* m_decrypt;
};

} // namespace vigilo::store::pg
