// A portal's offer list: counted as the form counts it, then every offer
// mapped to the rows of its order. The first byte chooses the portal.
#include "fuzz/FuzzSupport.h"
#include "imports/OfferMapping.h"
#include "imports/PortalListFile.h"

#include <QDate>

using namespace vigilo;
using namespace vigilo::imports;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initialise();
    if (size == 0)
        return 0;
    const PortalSource sources[] = {PortalSource::AutoVia, PortalSource::TipMoto, PortalSource::Sauto};
    const PortalSource source = sources[data[0] % 3];
    const QString path = fuzz::Scratch::instance().write(QStringLiteral("IMPORT/List.txt"), fuzz::bytes(data + 1, size - 1));

    auto counted = PortalListFile::open(path, source);
    fuzz::require(counted.has_value(), "a list written a moment ago cannot be read");
    const auto counts = counted->count();
    fuzz::require(counts.offers >= 0 && counts.photos >= 0, "a negative count");

    auto list = PortalListFile::open(path, source);
    const ImportSettings settings;
    int position = 0;
    while (!list->atEnd()) {
        const OfferRecord offer = list->next();
        ++position;
        try {
            const OrderRows rows = mapPortalOffer(offer, source, QStringLiteral("12/26"), settings,
                                                  QDate(2026, 12, 13), position);
            fuzz::require(rows.prijeti.has(QStringLiteral("CIS_ZAK")) || !rows.prijeti.fields().empty(),
                          "an offer mapped to no intake values");
        } catch (const ConversionError&) {
            // the run stops at this offer with its message
        }
        for (int line = Line::FirstPhoto; line <= Line::LastPhoto; ++line)
            namesPhoto(offer.line(line));
        extraPhotoUrls(offer.line(Line::SautoExtraPhotos));
    }
    return 0;
}
