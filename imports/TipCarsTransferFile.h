#pragma once

#include "imports/PortalListFile.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vigilo::imports {

// The two offer files of the TipCars form: the TipCars transfer file
// "DataMenu\Zal_Dat.TXT" that the import writes from the TipCars tables and
// reads back, and the file of an external dealer system. Lines 1 to 47 are
// alike in both; what follows differs.
enum class TransferScheme { TipCars, External };

// The lines of an offer, numbered from 1. Lines 1 to 47 keep the numbers
// of the portal lists (Line::), with these meanings of their own.
namespace TipLine {
inline constexpr int BodyCode = 8;        // "KAROS", or "KAROSD" when given
inline constexpr int PriceRemarkText = 24;
inline constexpr int KindLetter = 34;     // "PRIZ"
inline constexpr int MileageUnit = 35;    // "JN": "B" means miles
    // TipCars transfer file only:
inline constexpr int Condition = 57;      // "STAV"
inline constexpr int Verified = 58;       // "OVERENO"
inline constexpr int Vin = 59;
inline constexpr int MarketingNote = 60;  // "POZNMF"
inline constexpr int BodyCodeAgain = 61;  // "KAROSD"
inline constexpr int SparePartBody = 62;  // "KAROSD": the body code of newer TipCars versions
inline constexpr int Category = 63;
inline constexpr int ShowVin = 64;        // "UKAZVIN"
inline constexpr int CebiaReport = 65;    // "CEBIAREP"
inline constexpr int Archive = 66;        // "ARCHIV" or "NABIZENE"
inline constexpr int Separator = 67;
} // namespace TipLine

namespace ExternalLine {
inline constexpr int PhotoDirectory = 48;
inline constexpr int PhotoNames = 49;     // each name ended by "|"
inline constexpr int Condition = 50;
inline constexpr int Verified = 51;
inline constexpr int Vin = 52;
inline constexpr int MarketingNote = 53;
inline constexpr int Reserve2 = 54;       // PRIJ_REZERVA2
inline constexpr int UniqueId = 55;       // its first 10 characters are the order number
inline constexpr int Unused = 56;
inline constexpr int Separator = 57;
} // namespace ExternalLine

int linesPerOffer(TransferScheme scheme);

inline const QString kArchived = QStringLiteral("ARCHIV");
inline const QString kOffered = QStringLiteral("NABIZENE");
// The separator the TipCars transfer file ends each offer with.
inline const QString kTransferSeparator(64, QLatin1Char('-'));
// What an external file's separator line must begin with.
bool isExternalSeparator(const QString& line);

// An offer file read by line position; every line is cut to its field's
// width and a missing line reads as empty.
class TransferFile {
public:
    // nullopt when the file cannot be read.
    static std::optional<TransferFile> open(const QString& path, TransferScheme scheme);

    // True when nothing but empty lines is left.
    bool atEnd() const;
    OfferRecord next();

    // The offers of an external file as its form counts them: lines whose
    // first ten characters are hyphens. A missing file counts nothing.
    static int countExternalOffers(const QString& path);

private:
    TransferFile(QStringList lines, TransferScheme scheme) : m_lines(std::move(lines)), m_scheme(scheme) {}
    QStringList m_lines;
    qsizetype m_pos = 0;
    TransferScheme m_scheme;
};

} // namespace vigilo::imports
