#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

namespace vigilo::store {

// The engine's substitution table: a permutation of the byte values. The
// standard engine uses the identity; hardening replaces it with one derived
// from the master password, and the key of every protected table depends on
// it (Session::keyFor).
using Substitution = std::array<unsigned char, 256>;

Substitution standardSubstitution();

// The checksum behind the derivation: the table of the polynomial
// 0x04C11DB7 built most significant bit first, every entry XOR-ed with the
// key, walked low byte first from 0xFFFFFFFF and complemented at the end.
// It is not the common CRC-32; the stored tables depend on it exactly.
std::uint32_t hardeningCrc(const QByteArray& bytes, std::uint32_t key);

// The permutation of a password: 256 checksums keyed by a linear
// congruential walk from the unkeyed checksum, each scaled into the rest of
// the table by a 64-bit product and used for one exchange. An empty password
// gives the standard table.
Substitution substitutionFor(const QByteArray& password);

} // namespace vigilo::store
