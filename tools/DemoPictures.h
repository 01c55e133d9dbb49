#pragma once

#include "tools/DemoCatalogue.h"

#include <QString>

// The demo lot's drawn pictures: photographs of the vehicles and scanned
// documents, stored as the program stores them.
namespace vigilo::tools::demo {

// Stored as an import stores a photograph: the large picture as "_MAX" and
// "_WEB", the base image reduced to 270 pixels wide at quality 65.
void writePhotos(const QString& dataDir, const Prepared& order);
// The order's note and its scanned documents with their list.
void writeNoteAndScans(const QString& dataDir, const Prepared& order);

} // namespace vigilo::tools::demo
