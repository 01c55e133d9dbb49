#pragma once

#include "store/Record.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct evp_cipher_ctx_st;

namespace vigilo::store::pg {

// The values of a protected table on a server, enciphered on the client:
// AES-256-GCM with a fresh random nonce per value, authenticated together
// with the schema's, the table's and the field's names and the row's
// identity, so the server (or its dump) holds neither the personal data nor
// a way to move a value to another field, row or environment unnoticed. A sealed value is
// "\x<hex>" of form, nonce, ciphertext and tag, as a bytea column takes it
// in text form.
class ValueCipher {
public:
    // The first byte of a sealed value. A table holds values of one form
    // only, the one its verifier is in.
    enum class Form : unsigned char {
        Unbound = 1, // the table's and the field's names only: tables protected before rows were bound
        Bound = 2,   // also the schema's name, the row's key and its order number
    };

    // The row a value belongs to: its key and, in a table of orders, its
    // order number as stored (null where the table has none).
    struct RowIdentity {
        qint64 key = 0;
        const Value* order = nullptr;
    };

    // The key is the table password's key of the session (Session::keyFor),
    // never sent to the server. A table's cipher takes its verifier's form (adopt).
    ValueCipher(const QByteArray& tableKey, const QString& schema, const QString& tableName, Form form = Form::Bound);
    ~ValueCipher();
    ValueCipher(const ValueCipher&) = delete;
    ValueCipher& operator=(const ValueCipher&) = delete;

    Form form() const { return m_form; }
    // The same key sealing in the bound form, to rewrite an unbound table.
    std::unique_ptr<ValueCipher> bound() const;

    std::string seal(const Value& value, const QString& field, const RowIdentity& row) const;
    // False when the sealed text is not one this key made in this cipher's
    // form for this table, field and row.
    bool open(std::string_view sealed, const QString& field, const RowIdentity& row, Value& into) const;

    // What the table keeps to tell whether a password is its own; in the
    // bound form it records the layout of the sealed fields too.
    std::string verifier(const std::string& sealedLayout) const;
    // Whether the verifier is this key's for this table: then the cipher
    // takes the verifier's form, and the layout it records (empty in the
    // unbound form) is answered.
    std::optional<std::string> adopt(std::string_view verifier);

private:
    ValueCipher(const unsigned char* key, std::string schema, std::string table, Form form);
    void start();
    std::string additionalData(const QString& field, const RowIdentity& row, Form form) const;

    unsigned char m_key[32];
    std::string m_schema;
    std::string m_table;
    Form m_form = Form::Bound;
    evp_cipher_ctx_st* m_encrypt = nullptr;
    evp_cipher_ctx_st* m_decrypt = nullptr;
};

} // namespace vigilo::store::pg
