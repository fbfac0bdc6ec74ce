// The journal's part of the demo data set, on the demo voyages (voyages seed them first).
#pragma once
#include <string>

#include "core/module.h"
#include "reference/network.h"

namespace halovarde::storage {
class FileStore;
}

namespace halovarde::journal {

// Seeds what the demo voyages lack of their journal: a fresh demo, or an older one without it.
// The incident's photo goes to `files`; the shared link is printed with `public_origin`.
void SeedDemoJournal(DemoSeed& seed, storage::FileStore& files, const reference::Network& net,
                     const std::string& public_origin);

}  // namespace halovarde::journal
