/*
 * Builds each kind of value the Paradox reader yields: blank, integer, real, text from UTF-8, and
 * raw bytes. shown() turns any of them into a short line of text, so a failed comparison in a test
 * names the kind and the value.
 */
#pragma once

#include "formats/ParadoxTable.h"

#include <string>

namespace vigilo::test {

// Values as the Paradox reader gives them, and shown for a failing check.
inline formats::ParadoxValue blank() { return {}; }
inline formats::ParadoxValue integer(qint64 n) { formats::ParadoxValue v; v.kind = formats::ParadoxValue::Kind::Integer; v.integer = n; return v; }
inline formats::ParadoxValue real(double d) { formats::ParadoxValue v; v.kind = formats::ParadoxValue::Kind::Real; v.real = d; return v; }
inline formats::ParadoxValue text(const char* utf8) { formats::ParadoxValue v; v.kind = formats::ParadoxValue::Kind::Text; v.text = QString::fromUtf8(utf8); return v; }
inline formats::ParadoxValue bytes(const QByteArray& b) { formats::ParadoxValue v; v.kind = formats::ParadoxValue::Kind::Bytes; v.bytes = b; return v; }

inline std::string shown(const formats::ParadoxValue& v)
{
    switch (v.kind) {
    case formats::ParadoxValue::Kind::Blank: return "blank";
    // Integers print in full, while reals go through std::to_string with its fixed six decimals,
    // so 0.1 shows as "real 0.100000".
    case formats::ParadoxValue::Kind::Integer: return "integer " + std::to_string(v.integer);
    case formats::ParadoxValue::Kind::Real: return "real " + std::to_string(v.real);
    case formats::ParadoxValue::Kind::Text: return "text '" + v.text.toStdString() + "'";
    // Bytes print as lowercase hex with no separators, for example "bytes 0a0b".
    case formats::ParadoxValue::Kind::Bytes: return "bytes " + v.bytes.toHex().toStdString();
    }
    // Reached only for a kind outside the five enumerators handled above, and gives an empty
    // string.
    return {};
}

} // namespace vigilo::test
