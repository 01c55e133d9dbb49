// The environment files the records program leaves in the program
// directory: "Route.ddd", "Route_Seznam.ddd" and "Route_Seznam_Zobraz.ddd"
// (the input holds them one after another, split by NUL bytes).
#include "environment/DataEnvironment.h"
#include "fuzz/FuzzSupport.h"
#include "orders/exchange/TransferTargets.h"

using namespace vigilo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initialise();
    // NUL bytes split the input. The first three parts become the three files in order and further
    // parts are ignored, so an input without NUL writes only Route.ddd.
    const QList<QByteArray> parts = fuzz::bytes(data, size).split('\0');
    const char* names[] = {"Route.ddd", "Route_Seznam.ddd", "Route_Seznam_Zobraz.ddd"};
    auto& scratch = fuzz::Scratch::instance();
    scratch.clear();
    for (qsizetype i = 0; i < parts.size() && i < 3; ++i)
        scratch.write(QString::fromLatin1(names[i]), parts[i]);

    // The field widths the read values keep are checked; calls whose result is dropped only have
    // to return without crashing.
    const auto current = environment::DataEnvironment::read(scratch.path());
    fuzz::require(current.alias().size() <= 15, "an alias longer than its field");
    fuzz::require(current.displayName().size() <= 50, "a name longer than its field");
    current.installationRoot();
    current.dataPath(QStringLiteral("INI\\Parametry.ini"));
    current.isAliasDirectory(scratch.path());

    fuzz::SilentDialogs dialogs;
    // SilentDialogs answers every question no, so reading the targets never waits on a person.
    const auto targets = transfer::readTransferTargets(scratch.path(), dialogs, environment::Language::Czech);
    for (const auto& target : targets) {
        fuzz::require(target.dataDirectory.size() <= 150, "a directory longer than its field");
        fuzz::require(target.chosenAlias().size() <= 15, "a chosen alias longer than its field");
        target.offeredFrom(current.alias());
    }
    return 0;
}
