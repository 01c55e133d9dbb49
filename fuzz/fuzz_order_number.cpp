// Order numbers as the start argument, a typed number or a transfer file
// brings them, and the photo names made from them. The input is the start
// argument, then after a NUL byte a new number, then after another the
// photo list of the order.
#include "environment/LaunchRequest.h"
#include "fuzz/FuzzSupport.h"
#include "orders/OrderNumber.h"
#include "orders/maintenance/OrderFiles.h"
#include "store/OrderRecords.h"

using namespace vigilo;
using store::OrderRecords::isPhotoEntry;

namespace {

QString directoryOf(const QString& entry)
{
    return entry.left(entry.lastIndexOf(QLatin1Char('\\')) + 1).toUpper();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initialise();
    const QList<QByteArray> parts = fuzz::bytes(data, size).split('\0');
    const auto request = environment::LaunchRequest::parse(QString::fromLatin1(parts.value(0)));
    environment::isMaintenanceMode(request.kind());

    const QString number = request.orderNumber;
    const QString newNumber = QString::fromUtf8(parts.value(1));
    const QString photos = QString::fromUtf8(parts.value(2));
    if (orders::numberFault(number) != orders::NumberFault::None
        || orders::numberFault(newNumber) != orders::NumberFault::None)
        return 0;

    for (const QString& n : {number, newNumber}) {
        const QString form = store::OrderRecords::fileForm(n);
        fuzz::require(!form.contains(QLatin1Char('\\')) && !form.contains(QLatin1Char('/'))
                          && !form.contains(QLatin1String("..")),
                      "a storable number gives a file name with path syntax");
        const QString photo = QStringLiteral("FOTO\\FOTO2026\\") + form + QStringLiteral("_1.JPG");
        fuzz::require(isPhotoEntry(photo), "a storable number gives no photograph's name");
    }

    const auto renamed = maintenance::OrderFiles::renamedPhotoList(photos, number, QString(),
                                                                 store::OrderRecords::fileForm(newNumber));
    for (const auto& [from, to] : renamed.moves) {
        fuzz::require(isPhotoEntry(from) && isPhotoEntry(to), "a rename of what is no photograph");
        fuzz::require(directoryOf(from) == directoryOf(to), "a rename that leaves its directory");
    }
    return 0;
}
