// The voyages' part of the demo data set, on the demo boats (demo/ids.h).
#pragma once
#include "core/db/database.h"
#include "reference/reference_service.h"

namespace halovarde::voyages {

// Past, running and planned voyages with their readings, stops and itineraries.
void SeedDemoVoyages(db::Connection& c, reference::NetworkHolder& network);

}  // namespace halovarde::voyages
