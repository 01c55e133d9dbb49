// The transfer file of another environment or branch: read in both forms,
// every line given to its field, and written back unchanged.
#include "fuzz/FuzzSupport.h"
#include "orders/OrderTransferFile.h"
#include "platform/Error.h"

using namespace vigilo;
using orders::OrderTransferFile;
using orders::TransferBlock;
using orders::TransferLayout;

namespace {

void giveEveryLineToItsField(const OrderTransferFile& file)
{
    for (int b = 0; b < orders::kTransferBlocks; ++b) {
        const auto block = static_cast<TransferBlock>(b);
        for (const store::FieldDef& def : OrderTransferFile::carriedFields(block, file.layout())) {
            store::Value value;
            orders::TransferValue::stored(def, file.value(block, def.name), value);
        }
    }
}

void readIn(const QString& path, TransferLayout layout)
{
    const auto language = environment::Language::Czech;
    try {
        const OrderTransferFile file = OrderTransferFile::load(path, layout, language);
        giveEveryLineToItsField(file);
        const QString copy = fuzz::Scratch::instance().path() + QStringLiteral("copy.txt");
        file.save(copy, language);
        const OrderTransferFile again = OrderTransferFile::load(copy, layout, language);
        // A byte outside the code page is read as U+FFFD and cannot come back;
        // no branch writes one.
        if (!file.lines().join(QString()).contains(QChar::ReplacementCharacter))
            fuzz::requireSameLines(file.lines(), again.lines(), "a saved transfer file reads back otherwise");
    } catch (const UserError&) {
        // a damaged file is refused with its message
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initialise();
    const QByteArray input = fuzz::bytes(data, size);
    const QString value = QString::fromUtf8(input);
    fuzz::require(OrderTransferFile::unescapeValue(OrderTransferFile::escapeValue(value)) == value,
                  "an escaped value does not come back");
    fuzz::require(!OrderTransferFile::escapeValue(value).contains(QLatin1Char('\n')),
                  "an escaped value spans lines");

    const QString path = fuzz::Scratch::instance().write(QStringLiteral("IMPORT/Prenos.txt"), input);
    readIn(path, TransferLayout::Transfer);
    readIn(path, TransferLayout::Maintenance);
    return 0;
}
