// A Paradox table of the records program with its memo file. The first two
// bytes give the table file's length; the memo file is the rest.
#include "formats/ParadoxTable.h"
#include "fuzz/FuzzSupport.h"
#include "store/EngineError.h"

using namespace vigilo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initialise();
    if (size < 2)
        return 0;
    const QByteArray input = fuzz::bytes(data + 2, size - 2);
    const qsizetype tableLength = qMin<qsizetype>(input.size(), data[0] | (data[1] << 8));
    auto& scratch = fuzz::Scratch::instance();
    scratch.clear();
    const QString path = scratch.write(QStringLiteral("Prijeti.DB"), input.left(tableLength));
    scratch.write(QStringLiteral("Prijeti.MB"), input.mid(tableLength));

    formats::ParadoxTable table(path);
    try {
        table.open();
        qint64 seen = 0;
        while (table.next()) {
            for (int i = 0; i < static_cast<int>(table.fields().size()); ++i)
                table.value(i);
            ++seen;
        }
        fuzz::require(seen == table.headerRecordCount(), "the walk and the header's count differ");
    } catch (const store::EngineError&) {
        // a damaged table is refused naming its file
    }
    return 0;
}
