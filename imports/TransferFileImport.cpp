/*
 * Implements what the transfer-file imports share: checking for the demo alias, showing Czech
 * warnings, and moving another program's photographs into ours. readPhoto turns a name from a
 * foreign file into bytes: it refuses names that could reach outside the directory and returns
 * nullopt for a missing file. storePhoto hands those bytes to a PhotoStore and returns the photo's
 * list line. It turns the store's failures into warnings and an empty result, so one bad
 * photograph does not stop the import. orderLayouts gives the four table layouts in one fixed
 * order for every caller.
 */
#include "imports/TransferFileImport.h"

#include "imports/ImportTexts.h"
#include "imports/PhotoReduction.h"
#include "imports/TpcTexts.h"
#include "platform/Paths.h"
#include "platform/SafeFiles.h"
#include "store/OrderLayouts.h"

#include <QDir>

namespace vigilo::imports {

namespace {

// A name from another program's file names one file of its directory.
bool isPlainName(const QString& name)
{
    // Both separator kinds are rejected, as are "." and "..". A name such as "..\x.jpg" or
    // "sub/a.jpg" therefore fails, and findExisting only ever searches the given directory itself.
    return !name.isEmpty() && platform::Paths::isContainedRelative(name) && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\')) && name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

bool TransferFileImport::isDemo() const
{
    return m_environment.alias() == environment::kDemoAlias;
}

void TransferFileImport::warn(const QString& text) const
{
    m_dialogs.warning(text, tpc::kWarningCaption);
}

std::optional<QByteArray> TransferFileImport::readPhoto(const QString& directory, const QString& name) const
{
    if (!isPlainName(name)) {
        warn(tpc::kPhotoNameRefused.arg(name));
        return std::nullopt;
    }
    const QString path = platform::Paths::findExisting(directory, name);
    // A missing file, or a path that is not a plain file, gives nullopt with no message; only a
    // refused name and an unreadable file are reported.
    if (path.isEmpty() || !platform::SafeFiles::isPlainFile(path))
        return std::nullopt;
    const auto bytes = platform::SafeFiles::readPlainFile(path);
    if (!bytes)
        warn(tpc::kPhotoNotRead.arg(QDir::toNativeSeparators(path)));
    return bytes;
}

QString TransferFileImport::storePhoto(const PhotoStore& store, const QByteArray& bytes, const QString& source,
                                  const QString& number, int k, orders::PhotoNames* names) const
{
    try {
        // With a PhotoNames, the overload that takes it is used, so the photo's name is chosen
        // against the names other orders claim.
        return names ? store.store(bytes, number, k, *names) : store.store(bytes, number, k);
    } catch (const JpegError& error) {
        warn(kNotAJpeg.in(Language::Czech).arg(QDir::toNativeSeparators(source), error.message()));
    } catch (const UserError& error) {
        warn(kPhotoNotStored.in(Language::Czech).arg(store.listLine(number, k), error.message()));
    }
    return {};
}


const std::vector<const store::TableLayout*>& orderLayouts()
{
    // This is built once, on the first call. The order Prijeti, TSVyb, TSCheck, Prehledy is the
    // one the callers rely on for backup, creation and naming.
    static const std::vector<const store::TableLayout*> layouts{
        &store::layouts::prijeti(), &store::layouts::tsVyb(), &store::layouts::tsCheck(), &store::layouts::prehledy()};
    return layouts;
}

} // namespace vigilo::imports
