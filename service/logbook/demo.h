// The logbook's part of the demo data set.
#pragma once
#include "core/module.h"

namespace halovarde::logbook {

// On the shipowner: a month of crew sessions on Le Vaillant (07:00–18:00 with a lunch pause, a
// relay three days ago, a long day five days ago that breaks the rest rule, a session open
// today), the logbook days they fill (mode A1, the tenth day back signed by the captain), and a
// month of hand-kept days on the Conflans (mode A2). Added once: skipped when the shipowner
// already has crew sessions.
void SeedDemoLogbook(DemoSeed& seed);

}  // namespace halovarde::logbook
