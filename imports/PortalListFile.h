#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vigilo::imports {

// Where a portal list comes from; the sources differ in a few lines and rules.
enum class PortalSource { AutoVia, TipMoto, Sauto };

// The lines of an offer in a portal list, numbered from 1.
namespace Line {
enum : int {
    Key = 1, Kind, Brand, Model, Version, FirstRegistration, Year, Month, BodyName, Doors,
    TruckDoors, Engine, FuelCode, FuelName, ColourCode, ColourName, Metallic, ConditionCode, ConditionName, Mileage,
    Inspection, Price, PriceRemark, MileageUnit, Leasing, LeasingText, RemarkCode, RemarkText, FirstOwner,
    FirstOwnerText, AccidentFree, AccidentFreeText, OfferDate, Category, MileageUnitFlag, Power, SecondUnit, Currency,
    ServiceBook, Seats, Instalment, Instalments, YearFlag, WithoutVat, Note, Equipment, StockNumber,
    FirstPhoto = 48, LastPhoto = 56,
    // AutoVia and TipMoto: the condition code again; SAUTO: further photo URLs, each ended by ";".
    ConditionAgain = 57, SautoExtraPhotos = 57,
    SautoVin = 58,
};
} // namespace Line

inline constexpr int kPhotoLines = Line::LastPhoto - Line::FirstPhoto + 1;

// Lines per offer, the separator included: 58, or 59 for SAUTO.
int linesPerOffer(PortalSource source);

// One offer of a list: every line cut to its field's width; a missing line
// is an empty field.
class OfferRecord {
public:
    OfferRecord() = default;
    explicit OfferRecord(QStringList lines) : m_lines(std::move(lines)) {}
    QString line(int number) const { return number >= 1 && number <= m_lines.size() ? m_lines[number - 1] : QString(); }
    void setLine(int number, const QString& text);
    const QStringList& lines() const { return m_lines; }

private:
    QStringList m_lines;
};

// A photo line names a photo unless it is empty or holds only the
// character 1A hex (an end-of-file mark that some lists carry).
bool namesPhoto(const QString& line);
// SAUTO's line of further photos: every URL ended by ";"; what follows the
// last ";" is no URL.
QStringList extraPhotoUrls(const QString& line);
// A separator line begins with twenty hyphens; only those are compared.
bool isSeparator(const QString& line);
// The photos of an offer as the form counts them: photo lines that name a
// photo and, for SAUTO, one more for every ";" of line 57.
int photoCount(const OfferRecord& offer, PortalSource source);

// One record of a list as the reader found it.
struct ListRecord {
    OfferRecord offer;
    int position = 0; // the record's place in the list, from 1
    // Its last line is its separator. When not, a line is missing or one too
    // many (a note broken over two lines, say) and every field after it would
    // be shifted: the record is no offer to import.
    bool aligned = true;
    // A record that is not aligned: its lines up to the next separator line,
    // or 0 when no separator follows.
    int linesToSeparator = 0;
};

// A portal's offer list file ("Autovia_List.txt", "TipMoto_List.txt",
// "Import_sAuto.txt"): Windows-1250 text, one field per line, each offer a
// fixed number of lines ending with its separator.
class PortalListFile {
public:
    // nullopt when the file cannot be read.
    static std::optional<PortalListFile> open(const QString& path, PortalSource source);

    // Nothing but empty lines (or end-of-file marks) is left.
    bool atEnd() const { return m_pos >= m_end; }
    // The next record, its lines read by position whatever they hold. After
    // a record that is not aligned the reader goes on after the next
    // separator line, so the record after it starts where the list's next
    // offer does.
    ListRecord nextRecord();
    OfferRecord next() { return nextRecord().offer; }

    struct Counts {
        int offers = 0;
        int photos = 0;
    };
    // Walks the whole list as the form counts it before an import: the
    // aligned records and their photos.
    Counts count();

private:
    PortalListFile(QStringList lines, PortalSource source);
    QString take(int width);
    QStringList m_lines;
    qsizetype m_pos = 0;
    qsizetype m_end = 0; // after the last line that is not empty
    int m_position = 0;
    PortalSource m_source;
};

} // namespace vigilo::imports
