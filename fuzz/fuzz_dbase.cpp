// A dBase table of the TipCars program with its memo file. The first byte
// chooses the memo file's kind; the next two give the table file's length;
// the memo file is the rest.
#include "formats/DbaseTable.h"
#include "fuzz/FuzzSupport.h"
#include "store/EngineError.h"
#include "store/Session.h"

using namespace vigilo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initialise();
    if (size < 3)
        return 0;
    const QByteArray input = fuzz::bytes(data + 3, size - 3);
    const qsizetype tableLength = qMin<qsizetype>(input.size(), data[1] | (data[2] << 8));
    auto& scratch = fuzz::Scratch::instance();
    scratch.clear();
    scratch.write(QStringLiteral("Caoffer.dbf"), input.left(tableLength));
    scratch.write(data[0] % 2 ? QStringLiteral("Caoffer.fpt") : QStringLiteral("Caoffer.dbt"), input.mid(tableLength));

    store::Session session;
    session.setAlias(QStringLiteral("ZURUV_TIPCARS"), scratch.path());
    formats::DbaseTable table(
        [&session] { return session.tablePath(QStringLiteral("ZURUV_TIPCARS"), QStringLiteral("Caoffer.dbf")); });
    try {
        table.open();
        qint64 seen = 0;
        for (table.first(); !table.eof(); table.next()) {
            for (const auto& field : table.fields()) {
                table.text(field.name);
                if (field.type == 'N' || field.type == 'F')
                    table.integer(field.name);
                if (field.type == 'D')
                    table.date(field.name);
            }
            table.record();
            ++seen;
        }
        fuzz::require(seen == table.recordCount(), "the walk and the count differ");
    } catch (const store::EngineError&) {
        // a damaged table is refused naming its file
    }
    return 0;
}
