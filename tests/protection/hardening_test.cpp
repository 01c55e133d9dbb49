/*
 * Tests the table hardening that the store and environment layers build on. A password is reduced
 * to a keyed checksum, the checksum drives a 256-entry permutation, and a Session hardened with a
 * master password derives its table keys through that permutation. The checksum and the
 * permutation are checked against hand-worked values and against reference versions written here
 * from their description. Further checks cover how master and table passwords are padded from an
 * installation code, and the texts shown for failure codes.
 */
#include "environment/TableProtection.h"
#include "store/Hardening.h"
#include "store/Session.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace vigilo;
using store::Session;

namespace {

// A second implementation, written from the description alone: each table
// entry is divided out bit by bit when it is needed.
std::uint32_t referenceEntry(std::uint32_t index)
{
    // The index is moved into the top byte and shifted out over eight steps, with the polynomial
    // XOR-ed in whenever the top bit is set. For example, index 1 reaches 0x80000000 after seven
    // shifts, and the eighth shift leaves exactly the polynomial.
    std::uint32_t entry = index << 24;
    for (int bit = 0; bit < 8; ++bit)
        entry = (entry & 0x80000000u) ? (entry << 1) ^ 0x04C11DB7u : entry << 1;
    return entry;
}

std::uint32_t referenceCrc(const QByteArray& bytes, std::uint32_t key)
{
    std::uint32_t value = 0xFFFFFFFFu;
    for (const char c : bytes)
        value = (referenceEntry((value ^ static_cast<unsigned char>(c)) & 0xFFu) ^ key) ^ (value >> 8);
    return ~value;
}

std::vector<int> referencePermutation(const QByteArray& password)
{
    std::vector<int> table(256);
    std::iota(table.begin(), table.end(), 0);
    std::uint32_t seed = referenceCrc(password, 0);
    for (std::uint32_t i = 0; i < 256; ++i) {
        // The 32-bit word times the count still unplaced (256 − i) has a top half from 0 to 255 −
        // i. This keeps the swap partner within table[i..255].
        const std::uint64_t scaled = std::uint64_t{referenceCrc(password, seed)} * (256u - i);
        // The seed advances each round, so each round's word is keyed differently.
        seed = seed * 134775813u + 1u;
        std::swap(table[i], table[i + static_cast<std::uint32_t>(scaled >> 32)]);
    }
    return table;
}

// Converts the substitution to a vector so that EXPECT_EQ can compare it with the reference and
// print both.
std::vector<int> asVector(const store::Substitution& table)
{
    return {table.begin(), table.end()};
}

QByteArray allByteValues()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

// The passwords cover a single byte, plain ASCII, a long text, multibyte UTF-8, and all 256 byte
// values, including the zero byte.
const QByteArray kPasswords[] = {
    QByteArray("a"), QByteArray("heslo"), QByteArray("V7gQ2kLm9Rx4TzDEMO0001"),
    QStringLiteral("Vigilo-ěšč").toUtf8(), allByteValues(),
};

} // namespace

TEST(Hardening, ChecksumGivesTheValuesWorkedOutByHand)
{
    // One byte b: the start 0xFFFFFFFF picks entry 0xFF ^ b; entry 0 is 0 and
    // entry 1 the polynomial itself, each XOR-ed with the key and 0x00FFFFFF,
    // then complemented.
    struct Case {
        QByteArray bytes;
        std::uint32_t key;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {QByteArray(), 0, 0},
        {QByteArray(), 0xDEADBEEFu, 0},
        {QByteArray("\xFF"), 0, 0xFF000000u},
        {QByteArray("\xFE"), 0, 0xFBC11DB7u},
        {QByteArray("\xFF"), 0x12345678u, 0xED345678u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store::hardeningCrc(c.bytes, c.key), c.crc) << c.bytes.toHex().constData() << " key " << c.key;
}

TEST(Hardening, ChecksumAgreesWithASecondImplementation)
{
    for (const QByteArray& password : kPasswords) {
        for (const std::uint32_t key : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x9E3779B9u})
            EXPECT_EQ(store::hardeningCrc(password, key), referenceCrc(password, key)) << password.toHex().constData();
    }
}

TEST(Hardening, PermutationOfAPassword)
{
    // "\xFF": the seed is 0xFF000000, the first word 0 (no exchange), the
    // second 0x04000001, scaled by 255 into 3: P[1] takes the value 4.
    const store::Substitution byHand = store::substitutionFor(QByteArray("\xFF"));
    EXPECT_EQ(byHand[0], 0);
    EXPECT_EQ(byHand[1], 4);

    // An empty password must yield the standard substitution and not a derived one.
    EXPECT_EQ(store::substitutionFor(QByteArray()), store::standardSubstitution());
    std::vector<int> identity(256);
    std::iota(identity.begin(), identity.end(), 0);
    for (const QByteArray& password : kPasswords) {
        const std::vector<int> derived = asVector(store::substitutionFor(password));
        EXPECT_EQ(derived, referencePermutation(password)) << password.toHex().constData();
        std::vector<int> sorted = derived;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, identity); // every byte value exactly once
        // None of these passwords may derive the identity permutation.
        EXPECT_NE(derived, identity);
    }
    // Changing a single letter must change the permutation.
    EXPECT_NE(store::substitutionFor("heslo"), store::substitutionFor("hesla"));
}

TEST(Hardening, TheTableKeyNeedsBothThePasswordAndTheSubstitution)
{
    // Fixed values from an outside HMAC-SHA256 (Python's hmac), keyed by the
    // 256 bytes of the substitution: the identity, and the permutation of "abc".
    Session standard;
    EXPECT_EQ(standard.keyFor("heslo"), "x'356E4F3A1B5D2A13EE811EDFADB0FAA2A15580D404DAC617A88924720508F407'");
    Session hardened;
    // harden must report 0 before the hardened keys are compared.
    ASSERT_EQ(hardened.harden("abc"), 0);
    EXPECT_EQ(hardened.keyFor("heslo"), "x'0EC0DBA9F031A19A1E191B6385B01FA15D4C9AAFF9295B381F6AC794B3574370'");

    const QRegularExpression rawKey(QStringLiteral("^x'[0-9A-F]{64}'$"));
    // Even an empty table password yields a raw key of 64 upper-case hex digits.
    EXPECT_TRUE(rawKey.match(QString::fromLatin1(hardened.keyFor(QString()))).hasMatch());
    EXPECT_NE(hardened.keyFor("heslo"), hardened.keyFor("hesla"));
    // A second session hardened with the same master password must derive the same table keys.
    Session sameMaster;
    sameMaster.harden("abc");
    EXPECT_EQ(sameMaster.keyFor("heslo"), hardened.keyFor("heslo"));
    sameMaster.harden(QString()); // the empty master password leaves the standard table
    EXPECT_EQ(sameMaster.keyFor("heslo"), standard.keyFor("heslo"));
}

TEST(Hardening, PasswordsAndFailureTexts)
{
    using environment::masterPassword;
    using environment::tablePassword;
    // The master password is a fixed 15-character base with the installation code appended.
    EXPECT_EQ(masterPassword("DEMO0001"), masterPassword(QString()) + "DEMO0001");
    EXPECT_EQ(masterPassword(QString()).size(), 15);
    EXPECT_EQ(tablePassword(QString()).size(), 15);
    EXPECT_NE(masterPassword(QString()), tablePassword(QString()));
    // The table password starts with the code and is filled up to 15 characters from the start of
    // the base. For example, "DEMO0001" has 8 characters and takes the first 7 of the base. A
    // longer code is cut to its first 15 characters.
    EXPECT_EQ(tablePassword("DEMO0001"), "DEMO0001" + tablePassword(QString()).left(7));
    EXPECT_EQ(tablePassword("ABCDEFGHIJKLMNOPQ"), "ABCDEFGHIJKLMNO");

    // The unlisted codes 8 and 100 share one text, and a code with no text of its own is shown by
    // its number.
    const std::pair<int, QString> texts[] = {
        {1, "PX3PProtect failed - BDE not installed or interface ver. mismatch"},
        {3, "PX3PProtect failed - PETGV cannot be altered"},
        {7, "PX3PProtect failed - Unknown OS"},
        {8, "PX3PProtect failed - Unknown error"},
        {100, "PX3PProtect failed - Unknown error"},
        {102, "PX3PProtect failed - No such file or directory"},
        {100100, "PX3PProtect failed - # 100100"},
    };
    for (const auto& [code, text] : texts)
        EXPECT_EQ(environment::hardeningFailureText(code), text) << code;
}
