#pragma once

#include <QByteArray>
#include <QString>

namespace vigilo::imports {

// The TipCars program keeps some values in a scrambled form of its own: the
// text fields "BARVA", "POZN" and "VYBAVA2" when their last character is
// 19 hex, and photo files whose first byte is "X". Its scheme is not known
// here; these two functions are the one place that recognises such values
// and restores them. Until the scheme is known they only take the marker
// off and leave the rest as it is (docs/imports.md). Replace their bodies
// once the scheme is known; nothing else needs to change.
namespace TipCarsScrambling {

bool isScrambledText(const QString& value);
QString restoreText(const QString& value);

bool isScrambledPhoto(const QByteArray& bytes);
QByteArray restorePhoto(const QByteArray& bytes);

} // namespace TipCarsScrambling
} // namespace vigilo::imports
