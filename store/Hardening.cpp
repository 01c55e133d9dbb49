/*
 * Builds the engine's substitution permutation from a password, using a keyed checksum whose
 * lookup table is computed once and shared. hardeningCrc runs over the password unkeyed to seed a
 * linear congruential walk. Each step of the walk keys one more checksum of the same password, and
 * that checksum picks the partner of one exchange. The exchanges walk the identity table front to
 * back.
 */
#include "store/Hardening.h"

namespace vigilo::store {
namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7u;
constexpr std::uint32_t kLcgMultiplier = 134775813u;

using CrcTable = std::array<std::uint32_t, 256>;

CrcTable unkeyedTable()
{
    CrcTable table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t entry = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            entry = (entry & 0x80000000u) ? (entry << 1) ^ kPolynomial : entry << 1;
        table[i] = entry;
    }
    return table;
}

const CrcTable& crcTable()
{
    // A function-local static, so the table is built once, on the first checksum.
    static const CrcTable table = unkeyedTable();
    return table;
}

} // namespace

Substitution standardSubstitution()
{
    Substitution table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
    return table;
}

std::uint32_t hardeningCrc(const QByteArray& bytes, std::uint32_t key)
{
    const CrcTable& table = crcTable();
    std::uint32_t value = 0xFFFFFFFFu;
    for (const char c : bytes) {
        const auto index = (value & 0xFFu) ^ static_cast<unsigned char>(c);
        // The key is XOR-ed into each looked-up entry; with key 0 this is the plain table walk.
        value = (table[index] ^ key) ^ (value >> 8);
    }
    return ~value;
}

Substitution substitutionFor(const QByteArray& password)
{
    // An empty password makes every checksum 0 and every exchange a no-op,
    // which is the standard table the engine ships with.
    Substitution permutation = standardSubstitution();
    std::uint32_t seed = hardeningCrc(password, 0);
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint32_t word = hardeningCrc(password, seed);
        // Unsigned arithmetic, so the walk wraps modulo 2^32.
        seed = seed * kLcgMultiplier + 1u;
        // j always lies in [i, 255]: for i = 0 and word 0x80000000 the product is 0x80000000 *
        // 256, and shifting it right by 32 gives 128, so j = 128; for i = 255 the shift always
        // gives 0, so the last entry stays.
        const auto j = i + static_cast<std::uint32_t>((static_cast<std::uint64_t>(word) * (256u - i)) >> 32);
        std::swap(permutation[i], permutation[j]);
    }
    return permutation;
}

} // namespace vigilo::store
