#pragma once

#include "imports/OfferImport.h"
#include "imports/PhotoStore.h"
#include "orders/OrderFileNames.h"
#include "store/Layout.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace vigilo::imports {

// What the TipCars and the external import share: offers read from a
// transfer file into the four order tables, the TipCars window's Czech
// messages, and photographs taken from another program's directory.
class TransferFileImport : public OfferImport {
public:
    bool isDemo() const;

protected:
    using OfferImport::OfferImport;

    void warn(const QString& text) const;
    // The bytes of a photo named by a file of another program, found in its
    // directory without regard to case. A name that would leave the
    // directory is refused with a message; a missing file gives nullopt.
    std::optional<QByteArray> readPhoto(const QString& directory, const QString& name) const;
    // Photo k of the order through the photo store; its list line, or empty
    // (with a message) when it could not be stored.
    QString storePhoto(const PhotoStore& store, const QByteArray& bytes, const QString& source,
                       const QString& number, int k, orders::PhotoNames* names = nullptr) const;
};

// The four order tables, in the order the imports of a transfer file back
// them up, make them and name them.
const std::vector<const store::TableLayout*>& orderLayouts();

} // namespace vigilo::imports
