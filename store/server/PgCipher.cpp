/*
 * Enciphers single values of a server table with AES-256-GCM and turns them back, under a key
 * derived once per cipher from the session's table key. A value is flattened to a kind byte and
 * its bytes (plainBytes), sealed under a fresh nonce with additional data naming the table and
 * field (and, in the bound form, the schema and row), and written as bytea hex text (byteaText).
 * open runs the same steps backward and answers false for anything whose form, names, row or tag
 * differ. Both OpenSSL contexts get the key once in start and only a new nonce per call, so every
 * seal and open on one cipher works on the same two contexts. The verifier is an ordinary sealed
 * value of the table's name, and adopt switches the cipher to the form a stored verifier is in.
 */
#include "store/server/PgCipher.h"

#include "store/EngineError.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstring>
#include <utility>

namespace vigilo::store::pg {

namespace {

// Twelve bytes is GCM's default nonce length, so neither context is ever told a nonce length.
constexpr size_t kNonceSize = 12;
// A sealed value is 1 form byte, 12 nonce bytes, the plain bytes and these 16, so open refuses
// anything under 29 bytes.
constexpr size_t kTagSize = 16;
// The length of an HMAC-SHA256 output; the derived key must be exactly this long.
constexpr size_t kKeySize = 32;
constexpr char kHex[] = "0123456789abcdef";
// The engine's substitution key serves SQLCipher too: a key of its own for the values.
constexpr char kPurpose[] = "Vigilo server table values";
// The verifier is sealed under this field name and an empty row identity, so it is bound to the
// table's name like any other value.
constexpr char kVerifierField[] = "";

// The value of a hex digit in either case, -1 for any other character.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes pairs of hex digits into bytes, "0aFF" into 0x0A 0xFF; false for an odd length or any
// non-hex character, with into left partly written.
bool fromHex(std::string_view hex, std::string& into)
{
    if (hex.size() % 2)
        return false;
    into.resize(hex.size() / 2);
    for (size_t i = 0; i < into.size(); ++i) {
        const int high = hexDigit(hex[2 * i]);
        const int low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        into[i] = static_cast<char>(high * 16 + low);
    }
    return true;
}

// bytea's hex text form: "\x" then two lower-case digits per byte, high half first, so 0xA7 gives
// "a7" and 38 bytes give 78 characters.
std::string byteaText(const unsigned char* bytes, size_t size)
{
    std::string out = "\\x";
    out.reserve(2 + 2 * size);
    for (size_t i = 0; i < size; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0x0F];
    }
    return out;
}

// The kind byte, then for an integer its eight bytes lowest first (258 gives 02 01 00 00 00 00 00
// 00, -1 gives eight 0xFF), for text its bytes as they are; any other kind is the kind byte alone.
std::string plainBytes(const Value& value)
{
    std::string plain(1, static_cast<char>(value.kind));
    if (value.kind == Value::Kind::Integer) {
        auto number = static_cast<quint64>(value.number);
        for (int i = 0; i < 8; ++i, number >>= 8)
            plain += static_cast<char>(number & 0xFF);
    } else if (value.kind == Value::Kind::Text) {
        plain += value.text;
    }
    return plain;
}

// Reverses plainBytes: a null must have nothing after its kind byte, an integer exactly eight
// bytes, read from the last one down to rebuild the number; text takes the rest whole. Empty input
// or a kind other than these three gives false.
bool valueOf(std::string_view plain, Value& into)
{
    if (plain.empty())
        return false;
    const auto kind = static_cast<Value::Kind>(plain[0]);
    plain.remove_prefix(1);
    switch (kind) {
    case Value::Kind::Null:
        into.kind = kind;
        return plain.empty();
    case Value::Kind::Integer: {
        if (plain.size() != 8)
            return false;
        quint64 number = 0;
        for (int i = 7; i >= 0; --i)
            number = (number << 8) | static_cast<unsigned char>(plain[static_cast<size_t>(i)]);
        into.kind = kind;
        into.number = static_cast<qint64>(number);
        return true;
    }
    case Value::Kind::Text:
        into.kind = kind;
        into.text.assign(plain.data(), plain.size());
        return true;
    }
    return false;
}

// Every OpenSSL failure except a failed tag check ends here, as an EngineError.
[[noreturn]] void cipherFailed()
{
    throw EngineError(QStringLiteral("The cipher of the table library failed."));
}

// The form a sealed value's first byte names, or nothing for a byte that is neither form.
std::optional<ValueCipher::Form> formOf(unsigned char first)
{
    if (first == static_cast<unsigned char>(ValueCipher::Form::Unbound))
        return ValueCipher::Form::Unbound;
    if (first == static_cast<unsigned char>(ValueCipher::Form::Bound))
        return ValueCipher::Form::Bound;
    return std::nullopt;
}

} // namespace

// The table's name is kept upper-cased and the schema's as given; both go into each value's
// additional data, so they must match between sealing and opening.
ValueCipher::ValueCipher(const QByteArray& tableKey, const QString& schema, const QString& tableName, Form form)
    : m_schema(schema.toStdString()), m_table(tableName.toUpper().toStdString()), m_form(form)
{
    // The session's key reads "x'<64 hex digits>'".
    std::string raw;
    // A key x'…' whose inner hex decodes to exactly 32 bytes is used as those bytes; any other key
    // is used as its own bytes.
    if (!tableKey.startsWith("x'") || !fromHex(std::string_view(tableKey.constData() + 2, tableKey.size() - 3), raw)
        || raw.size() != kKeySize) {
        raw = tableKey.toStdString();
    }
    // The value key is HMAC-SHA256 of the purpose text under that key: it differs from the key
    // used elsewhere and needs nothing stored.
    unsigned int length = 0;
    const bool derived = HMAC(EVP_sha256(), raw.data(), static_cast<int>(raw.size()),
                              reinterpret_cast<const unsigned char*>(kPurpose), sizeof kPurpose - 1, m_key, &length)
        && length == kKeySize;
    // The raw key is wiped before a failed derivation throws, so neither path leaves it behind.
    OPENSSL_cleanse(raw.data(), raw.size());
    if (!derived)
        cipherFailed();
    start();
}

// For bound(): the key is already derived, so it is copied as it stands.
ValueCipher::ValueCipher(const unsigned char* key, std::string schema, std::string table, Form form)
    : m_schema(std::move(schema)), m_table(std::move(table)), m_form(form)
{
    std::memcpy(m_key, key, sizeof m_key);
    start();
}

void ValueCipher::start()
{
    m_encrypt = EVP_CIPHER_CTX_new();
    m_decrypt = EVP_CIPHER_CTX_new();
    // A constructor that throws runs no destructor, so the key is wiped and the contexts freed
    // here; freeing a null context does nothing.
    if (!m_encrypt || !m_decrypt || EVP_EncryptInit_ex(m_encrypt, EVP_aes_256_gcm(), nullptr, m_key, nullptr) != 1
        || EVP_DecryptInit_ex(m_decrypt, EVP_aes_256_gcm(), nullptr, m_key, nullptr) != 1) {
        OPENSSL_cleanse(m_key, sizeof m_key);
        EVP_CIPHER_CTX_free(m_encrypt);
        EVP_CIPHER_CTX_free(m_decrypt);
        cipherFailed();
    }
}

ValueCipher::~ValueCipher()
{
    OPENSSL_cleanse(m_key, sizeof m_key);
    EVP_CIPHER_CTX_free(m_encrypt);
    EVP_CIPHER_CTX_free(m_decrypt);
}

// The copy has contexts of its own, so old values can be opened with this cipher while the copy
// seals their bound replacements.
std::unique_ptr<ValueCipher> ValueCipher::bound() const
{
    return std::unique_ptr<ValueCipher>(new ValueCipher(m_key, m_schema, m_table, Form::Bound));
}

std::string ValueCipher::additionalData(const QString& field, const RowIdentity& row, Form form) const
{
    // The form byte leads, so a value sealed in one form never authenticates in the other.
    std::string data(1, static_cast<char>(form));
    // Another environment's table of the same name holds rows of the same keys and order numbers.
    if (form == Form::Bound)
        data += m_schema + '\0';
    // The nul bytes keep names apart: table "AB" with field "C" and table "A" with field "BC" give
    // different data.
    data += m_table;
    data += '\0';
    data += field.toUpper().toStdString();
    if (form == Form::Unbound)
        return data;
    data += '\0';
    // The row's key, eight bytes lowest first as in plainBytes.
    auto key = static_cast<quint64>(row.key);
    for (int i = 0; i < 8; ++i, key >>= 8)
        data += static_cast<char>(key & 0xFF);
    // Last, so its length needs no mark; whether there is one is the table's layout.
    if (row.order)
        data += plainBytes(*row.order);
    return data;
}

std::string ValueCipher::seal(const Value& value, const QString& field, const RowIdentity& row) const
{
    // An integer is 9 plain bytes, so its sealed value is 1 + 12 + 9 + 16 = 38 bytes.
    const std::string plain = plainBytes(value);
    const std::string aad = additionalData(field, row, m_form);
    std::string sealed(1 + kNonceSize + plain.size() + kTagSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    out[0] = static_cast<unsigned char>(m_form);
    unsigned char* nonce = out + 1;
    unsigned char* body = nonce + kNonceSize;
    int length = 0;
    // Initialising with only a nonce keeps the cipher and key from start; the additional data goes
    // in with no output, GCM's final step writes no bytes here, and the tag is put right after the
    // ciphertext.
    if (RAND_bytes(nonce, kNonceSize) != 1 || EVP_EncryptInit_ex(m_encrypt, nullptr, nullptr, nullptr, nonce) != 1
        || EVP_EncryptUpdate(m_encrypt, nullptr, &length, reinterpret_cast<const unsigned char*>(aad.data()),
                             static_cast<int>(aad.size()))
            != 1
        || EVP_EncryptUpdate(m_encrypt, body, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                             static_cast<int>(plain.size()))
            != 1
        || EVP_EncryptFinal_ex(m_encrypt, body + length, &length) != 1
        || EVP_CIPHER_CTX_ctrl(m_encrypt, EVP_CTRL_GCM_GET_TAG, kTagSize, body + plain.size()) != 1)
        cipherFailed();
    return byteaText(out, sealed.size());
}

bool ValueCipher::open(std::string_view sealed, const QString& field, const RowIdentity& row, Value& into) const
{
    std::string bytes;
    // A value of the other form is refused: an older value must not escape the row's binding.
    if (!sealed.starts_with("\\x") || !fromHex(sealed.substr(2), bytes) || bytes.size() < 1 + kNonceSize + kTagSize
        || static_cast<unsigned char>(bytes[0]) != static_cast<unsigned char>(m_form))
        return false;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* nonce = in + 1;
    const unsigned char* body = nonce + kNonceSize;
    // For the 38-byte integer above, 38 - 1 - 12 - 16 = 9 bytes of ciphertext.
    const size_t bodySize = bytes.size() - 1 - kNonceSize - kTagSize;
    const std::string aad = additionalData(field, row, m_form);
    std::string plain(bodySize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    // The control call takes a writable pointer while body points into const bytes, hence the
    // copy.
    unsigned char tag[kTagSize];
    std::memcpy(tag, body + bodySize, kTagSize);
    int length = 0;
    // Another key, form, name or row, or any changed byte, makes the final tag check fail, and the
    // value is refused with false, not an exception.
    if (EVP_DecryptInit_ex(m_decrypt, nullptr, nullptr, nullptr, nonce) != 1
        || EVP_DecryptUpdate(m_decrypt, nullptr, &length, reinterpret_cast<const unsigned char*>(aad.data()),
                             static_cast<int>(aad.size()))
            != 1
        || EVP_DecryptUpdate(m_decrypt, out, &length, body, static_cast<int>(bodySize)) != 1
        || EVP_CIPHER_CTX_ctrl(m_decrypt, EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1
        || EVP_DecryptFinal_ex(m_decrypt, out + length, &length) != 1)
        return false;
    return valueOf(plain, into);
}

std::string ValueCipher::verifier(const std::string& sealedLayout) const
{
    // In the bound form the layout follows the name after a newline: table "T" with layout "L"
    // gives "T\nL".
    std::string text = m_table;
    if (m_form == Form::Bound)
        text += '\n' + sealedLayout;
    return seal(Value{Value::Kind::Text, 0, text}, QString::fromLatin1(kVerifierField), RowIdentity{});
}

std::optional<std::string> ValueCipher::adopt(std::string_view verifier)
{
    std::string first;
    // Only the first byte, the two hex digits after "\x", is decoded, to learn the form before
    // opening the whole.
    if (verifier.size() < 4 || !verifier.starts_with("\\x") || !fromHex(verifier.substr(2, 2), first))
        return std::nullopt;
    const std::optional<Form> form = formOf(static_cast<unsigned char>(first[0]));
    if (!form)
        return std::nullopt;
    // Switched before open, which checks the first byte against m_form and builds the additional
    // data in that form.
    const Form before = std::exchange(m_form, *form);
    Value value;
    if (open(verifier, QString::fromLatin1(kVerifierField), RowIdentity{}, value) && value.kind == Value::Kind::Text) {
        if (m_form == Form::Unbound && value.text == m_table)
            return std::string();
        // "T\nL" gives "L"; in the unbound form the whole text must be the name, and the layout
        // answered is empty.
        if (m_form == Form::Bound && value.text.starts_with(m_table + '\n'))
            return value.text.substr(m_table.size() + 1);
    }
    // A verifier that does not open leaves the cipher in the form it had.
    m_form = before;
    return std::nullopt;
}

} // namespace vigilo::store::pg
