/*
 * Recognises the marked TipCars values, text that ends in the 0x19 character or photo bytes that
 * start with "X", and restores them by dropping only that marker. Unmarked values come back
 * unchanged.
 */
#include "imports/TipCarsScrambling.h"

namespace vigilo::imports::TipCarsScrambling {

namespace {

constexpr char16_t kTextMarker = 0x19;
constexpr char kPhotoMarker = 'X';

} // namespace

bool isScrambledText(const QString& value)
{
    // An empty value is never treated as scrambled, so back() is only reached on a non-empty
    // string.
    return !value.isEmpty() && value.back() == QChar(kTextMarker);
}

QString restoreText(const QString& value)
{
    return isScrambledText(value) ? value.chopped(1) : value;
}

bool isScrambledPhoto(const QByteArray& bytes)
{
    return !bytes.isEmpty() && bytes.front() == kPhotoMarker;
}

QByteArray restorePhoto(const QByteArray& bytes)
{
    return isScrambledPhoto(bytes) ? bytes.mid(1) : bytes;
}

} // namespace vigilo::imports::TipCarsScrambling
