// SQLite driver: WAL journal, foreign keys on, a busy time-out so concurrent writers wait.
#include <sqlite3.h>

#include "core/db/database.h"

namespace halovarde::db {
namespace {

class SqliteConnection final : public Connection {
 public:
  SqliteConnection(const std::filesystem::path& file, bool read_only) {
    int flags = read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(file.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw DbError("cannot open SQLite database " + file.string() + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 10000);
    if (!read_only) ExecScript("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  ~SqliteConnection() override { sqlite3_close_v2(db_); }

  Engine engine() const override { return Engine::kSqlite; }

  Result Query(std::string_view sql, const Params& params) override {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
      Fail("prepare");
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, sqlite3_finalize);
    for (std::size_t i = 0; i < params.size(); ++i) Bind(raw, static_cast<int>(i + 1), params[i]);

    Result result;
    std::shared_ptr<std::vector<std::string>> columns;
    for (;;) {
      int rc = sqlite3_step(raw);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Fail("step");
      if (!columns) columns = ColumnNames(raw);
      std::vector<Value> values;
      values.reserve(columns->size());
      for (int c = 0; c < static_cast<int>(columns->size()); ++c) values.push_back(Column(raw, c));
      result.rows.emplace_back(columns, std::move(values));
    }
    result.affected = sqlite3_changes(db_);
    return result;
  }

  void ExecScript(std::string_view sql) override {
    char* err = nullptr;
    std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "unknown error";
      sqlite3_free(err);
      throw DbError("SQLite: " + msg);
    }
  }

  void Begin(bool write) override { ExecScript(write ? "BEGIN IMMEDIATE" : "BEGIN"); }
  void Commit() override { ExecScript("COMMIT"); }
  void Rollback() override {
    if (InTransaction()) ExecScript("ROLLBACK");
  }
  bool InTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }
  bool Ping() override {
    try {
      Query("SELECT 1", {});
      return true;
    } catch (const DbError&) {
      return false;
    }
  }

 private:
  [[noreturn]] void Fail(const char* step) {
    int code = sqlite3_extended_errcode(db_);
    bool unique = code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
    throw DbError(std::string("SQLite ") + step + ": " + sqlite3_errmsg(db_), unique);
  }

  void Bind(sqlite3_stmt* s, int i, const Value& v) {
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, Null>) sqlite3_bind_null(s, i);
          else if constexpr (std::is_same_v<T, bool>) sqlite3_bind_int(s, i, x ? 1 : 0);
          else if constexpr (std::is_same_v<T, std::int64_t>) sqlite3_bind_int64(s, i, x);
          else if constexpr (std::is_same_v<T, double>) sqlite3_bind_double(s, i, x);
          else sqlite3_bind_text(s, i, x.data(), static_cast<int>(x.size()), SQLITE_TRANSIENT);
        },
        v.storage());
  }

  static std::shared_ptr<std::vector<std::string>> ColumnNames(sqlite3_stmt* s) {
    auto names = std::make_shared<std::vector<std::string>>();
    for (int c = 0; c < sqlite3_column_count(s); ++c) names->emplace_back(sqlite3_column_name(s, c));
    return names;
  }

  static Value Column(sqlite3_stmt* s, int c) {
    switch (sqlite3_column_type(s, c)) {
      case SQLITE_NULL: return Value();
      case SQLITE_INTEGER: {
        // Columns declared BOOLEAN come back as bool so both engines answer alike.
        const char* decl = sqlite3_column_decltype(s, c);
        if (decl && sqlite3_stricmp(decl, "BOOLEAN") == 0) return Value(sqlite3_column_int(s, c) != 0);
        return Value(static_cast<std::int64_t>(sqlite3_column_int64(s, c)));
      }
      case SQLITE_FLOAT: return Value(sqlite3_column_double(s, c));
      default: {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        return Value(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, c))));
      }
    }
  }

  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<Connection> OpenSqlite(const std::filesystem::path& file, bool read_only) {
  return std::make_unique<SqliteConnection>(file, read_only);
}

}  // namespace halovarde::db
