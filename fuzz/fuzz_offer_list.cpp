// A portal's offer list: counted as the form counts it, then every offer
// mapped to the rows of its order. The first byte chooses the portal.
// Properties: the count is the aligned records read; every record mapped
// holds values within what a vehicle can have, or names why it cannot be
// imported.
#include "fuzz/FuzzSupport.h"
#include "imports/OfferMapping.h"
#include "imports/PortalListFile.h"

#include <QDate>

using namespace vigilo;
using namespace vigilo::imports;

namespace {

// A fixed day keeps the year range the same on every run, so a finding reproduces.
const QDate kToday(2026, 12, 13);

// A value the rows keep as text is empty or a number inside its range.
void requireWithin(const RowValues& row, const char* field, const ValueRange& range)
{
    // An absent field passes, and so does empty text; a present value is taken as text.
    const FieldValue* value = row.find(QString::fromLatin1(field));
    if (!value)
        return;
    const QString text = std::get<QString>(*value);
    if (text.isEmpty())
        return;
    const auto number = Decimal::parse(text);
    // The text must parse and be no longer than the range's width. Example: with width 4, "12345"
    // is refused by its length before its value is looked at.
    fuzz::require(number.has_value() && text.size() <= range.width, "a value outside its field was mapped");
    const auto whole = number->rounded();
    // The parsed number must round to a whole value within least and most, both included.
    fuzz::require(whole && *whole >= range.least && *whole <= range.most, "a value no vehicle can have was mapped");
}

void requireVehicleBounds(const OrderRows& rows)
{
    // PRODEJ_CENA in the prehledy rows is kept as a qint64, not text, so it is compared with the
    // price range directly.
    if (const FieldValue* price = rows.prehledy.find(QStringLiteral("PRODEJ_CENA"))) {
        const qint64 amount = std::get<qint64>(*price);
        fuzz::require(amount >= Range::kPrice.least && amount <= Range::kPrice.most, "a price out of range");
    }
    requireWithin(rows.prijeti, "PRODEJNI_CENA", Range::kPrice);
    requireWithin(rows.prehledy, "TACH_KM", Range::kMileage);
    requireWithin(rows.prijeti, "ROK_VYROBY", Range::year(kToday));
    requireWithin(rows.prijeti, "MESIC_VYROBY", Range::kMonth);
    requireWithin(rows.prehledy, "VYKON", Range::kPower);
    requireWithin(rows.prijeti, "OBSAH_MOTORU", Range::kEngineVolume);
    requireWithin(rows.tsVyb, "POCET_DVERI", Range::kDoors);
    requireWithin(rows.tsCheck, "KAROS_POCET_DVERI", Range::kDoors);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initialise();
    if (size == 0)
        return 0;
    const PortalSource sources[] = {PortalSource::AutoVia, PortalSource::TipMoto, PortalSource::Sauto};
    // The first byte picks one of three portals by its value modulo 3; the rest of the input
    // becomes the list file.
    const PortalSource source = sources[data[0] % 3];
    const QString path = fuzz::Scratch::instance().write(QStringLiteral("IMPORT/List.txt"), fuzz::bytes(data + 1, size - 1));

    // The file is opened twice: this reader only counts, and a second one walks the records from
    // the start so its totals can be compared with the count.
    auto counted = PortalListFile::open(path, source);
    fuzz::require(counted.has_value(), "a list written a moment ago cannot be read");
    const auto counts = counted->count();
    fuzz::require(counts.offers >= 0 && counts.photos >= 0, "a negative count");

    auto list = PortalListFile::open(path, source);
    const ImportSettings settings;
    int position = 0;
    int aligned = 0;
    int photos = 0;
    while (!list->atEnd()) {
        const ListRecord record = list->nextRecord();
        // Positions must run 1, 2, 3 with no gap, counting records that are not aligned too.
        fuzz::require(record.position == ++position, "records not numbered one by one");
        // A record is aligned exactly when its line at linesPerOffer(source) is a separator.
        // Records that are not aligned are left out of both the offer and photo totals.
        fuzz::require(record.aligned == isSeparator(record.offer.line(linesPerOffer(source))),
                      "a record taken as aligned without its separator, or left out with it");
        if (!record.aligned)
            continue;
        ++aligned;
        photos += photoCount(record.offer, source);
        try {
            const OrderRows rows = mapPortalOffer(record.offer, source, QStringLiteral("12/26"), settings, kToday,
                                                  record.position);
            requireVehicleBounds(rows);
        } catch (const ConversionError& error) {
            // A refusal's reason must contain the record's position as a number.
            fuzz::require(error.reason().contains(QString::number(record.position)), "a refusal not naming its offer");
        }
        // The photo helpers' results are dropped; they only have to return on any line.
        for (int line = Line::FirstPhoto; line <= Line::LastPhoto; ++line)
            namesPhoto(record.offer.line(line));
        extraPhotoUrls(record.offer.line(Line::SautoExtraPhotos));
    }
    // The totals from the walk must equal those from count().
    fuzz::require(aligned == counts.offers && photos == counts.photos, "the count is not what the reader gives");
    return 0;
}
