/*
 * Creates the data folder, opens the database and migrates it before handing it out, so a failed
 * migration throws and the caller never receives a half-migrated database.
 */
#include "core/db/open.h"

#include <spdlog/spdlog.h>

#include <filesystem>

#include "core/db/migrations.h"

namespace halovarde::db {

std::shared_ptr<Database> OpenAndMigrate(const Settings& settings) {
  std::filesystem::create_directories(settings.data_dir);
  auto database = OpenDatabase(settings.database_url, settings.data_dir, settings.db_connections);
  int applied = Migrate(*database);
  if (applied) spdlog::info("{} migration(s) applied on {}", applied, database->description());
  return database;
}

}  // namespace halovarde::db
