// Opening the service's database as its settings name it.
#pragma once
#include <memory>

#include "core/config.h"
#include "core/db/database.h"

namespace halovarde::db {

// Opens the database of the settings (creating the data folder) and applies the pending
// migrations, logging how many. The `migrate` command and every start go through here.
std::shared_ptr<Database> OpenAndMigrate(const Settings& settings);

}  // namespace halovarde::db
