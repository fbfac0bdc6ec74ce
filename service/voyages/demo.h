// The voyages' part of the demo data set, on the demo boats (demo/ids.h).
#pragma once
#include "core/db/database.h"
#include "reference/reference_service.h"
#include "voyages/providers.h"

namespace halovarde::voyages {

// Past, running and planned voyages with their readings, stops and itineraries.
// Start and end events go to `journal`.
void SeedDemoVoyages(db::Connection& c, reference::NetworkHolder& network, VoyageJournal& journal);

}  // namespace halovarde::voyages
