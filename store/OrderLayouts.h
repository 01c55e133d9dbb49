#pragma once

#include "store/Layout.h"

namespace vigilo::store::layouts {

const TableLayout& prijeti();   // "Prijeti.DB", intake record, 188 fields
const TableLayout& prehledy();  // "Prehledy.DB", overview row, 52 fields
const TableLayout& tsVyb();     // "TSvyb.DB", technical state as free text, 44 fields
const TableLayout& tsCheck();   // "TScheck.DB", technical state as a checklist, 126 fields
// The records program owns these two; we rely on CIS_ZAK and DALSI_NAKLADY
// only and create them for new installations with a plausible rest.
const TableLayout& pokladna();
const TableLayout& mzdy();

} // namespace vigilo::store::layouts
