// Numbered schema migrations, applied in order at start on both engines. SQL migrations are
// the files service/migrations/NNNN_name.sql compiled into the binary; a subsystem that must load
// data with code (reference files) registers a code migration under its own number.
#pragma once
#include "core/db/database.h"

#include <functional>
#include <string>
#include <vector>

namespace halovarde::db {

struct EmbeddedMigration {
  int version;
  const char* name;
  const char* sql;
};

// Generated at build time from service/migrations/.
const std::vector<EmbeddedMigration>& EmbeddedMigrations();

struct CodeMigration {
  int version;
  std::string name;
  std::function<void(Connection&)> run;
};

// Registers a code migration; call before Migrate (e.g. from App set-up).
void RegisterCodeMigration(CodeMigration migration);

// Applies every migration not yet recorded in `schema_migrations`, each in its own transaction.
// Several instances starting together are serialised (advisory lock on PostgreSQL, the write
// lock on SQLite). Returns the number applied. Throws DbError on the first failure.
int Migrate(Database& db);

}  // namespace halovarde::db
