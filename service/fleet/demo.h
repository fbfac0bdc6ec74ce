// The fleet's part of the demo data set (demo/ids.h names its boats and engine).
#pragma once
#include <string>

#include "core/db/database.h"

namespace halovarde::fleet {

// The shipowner's boats with their engines, readings, equipment and used-oil log.
void SeedDemoFleet(db::Connection& c, const std::string& now);

}  // namespace halovarde::fleet
