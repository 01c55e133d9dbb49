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

// The overview's vehicles by state and planned discount date: the watch
// lists ask for the vehicles on offer, the discount watch for those due.
const QueryIndex& overviewWatchIndex();

} // namespace vigilo::store::layouts
