// One database interface, two drivers (SQLite, the embedded default; PostgreSQL by URL).
// SQL is written once with `?` placeholders; the PostgreSQL driver numbers them.
#pragma once
#include "core/db/value.h"

#include <chrono>
#include <condition_variable>
#include <optional>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halovarde::db {

enum class Engine { kSqlite, kPostgres };

// Raised for any driver failure; `unique_violation` lets callers map duplicates to a conflict.
class DbError : public std::runtime_error {
 public:
  DbError(const std::string& what, bool unique_violation = false)
      : std::runtime_error(what), unique_violation_(unique_violation) {}
  bool unique_violation() const { return unique_violation_; }

 private:
  bool unique_violation_;
};

// Sees each statement a pooled connection runs, with its parameters, before it runs. Called on
// the thread running the statement (tests use it to read the SQL the service issues).
using StatementObserver = std::function<void(std::string_view sql, const Params& params)>;

// A single connection. Not thread-safe: one user at a time (the pool hands it out).
class Connection {
 public:
  virtual ~Connection() = default;
  void SetObserver(std::shared_ptr<const StatementObserver> observer) { observer_ = std::move(observer); }
  virtual Engine engine() const = 0;
  // Runs one statement with bound parameters; rows for statements that return them.
  virtual Result Query(std::string_view sql, const Params& params = {}) = 0;
  // Runs several statements without parameters (migrations).
  virtual void ExecScript(std::string_view sql) = 0;
  // `write` transactions take the write lock up front on SQLite (no upgrade dead-locks).
  virtual void Begin(bool write) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;
  // True when the connection still answers a trivial query.
  virtual bool Ping() = 0;

 protected:
  void Observe(std::string_view sql, const Params& params) const {
    if (observer_) (*observer_)(sql, params);
  }

 private:
  std::shared_ptr<const StatementObserver> observer_;
};

class Database;

// A connection borrowed from the pool, returned on destruction.
class PooledConnection {
 public:
  PooledConnection(Database* db, std::unique_ptr<Connection> c) : db_(db), conn_(std::move(c)) {}
  PooledConnection(PooledConnection&&) noexcept = default;
  PooledConnection& operator=(PooledConnection&&) = delete;
  PooledConnection(const PooledConnection&) = delete;
  ~PooledConnection();
  Connection& operator*() { return *conn_; }
  Connection* operator->() { return conn_.get(); }

 private:
  Database* db_;
  std::unique_ptr<Connection> conn_;
};

// A thread-safe pool of connections to one database.
class Database {
 public:
  using Factory = std::function<std::unique_ptr<Connection>()>;
  // `probe`, when given, opens a short-lived connection for health checks (SQLite: a fresh
  // read-only handle, so a damaged file is noticed rather than served from a page cache).
  Database(Engine engine, Factory factory, std::size_t max_connections, std::string description,
           Factory probe = nullptr);
  Engine engine() const { return engine_; }
  const std::string& description() const { return description_; }
  // Blocks while every connection is in use. Throws DbError when a new one cannot be opened.
  PooledConnection Acquire();
  // As Acquire, but gives up after `wait` (health checks must not hang on a busy pool).
  std::optional<PooledConnection> TryAcquire(std::chrono::milliseconds wait);
  // Runs `sql` on a probe connection (or a pooled one) to tell whether the database answers.
  // Returns the error text, or nothing when it answered.
  std::optional<std::string> Check(std::string_view sql, std::chrono::milliseconds wait);
  // Every connection handed out from now on reports its statements to `observer` (nullptr: none).
  void SetStatementObserver(StatementObserver observer);

 private:
  friend class PooledConnection;
  void Release(std::unique_ptr<Connection> c);

  Engine engine_;
  Factory factory_;
  Factory probe_;
  std::size_t max_;
  std::size_t open_ = 0;
  std::string description_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::shared_ptr<const StatementObserver> observer_;
};

// Opens the database named by `url`: empty means SQLite at `<data_dir>/halovarde.db`,
// "sqlite:PATH" a given SQLite file, "postgresql://…" (or "postgres://…") PostgreSQL.
std::shared_ptr<Database> OpenDatabase(const std::string& url, const std::filesystem::path& data_dir,
                                       std::size_t max_connections);

// What the pooled connections to one SQLite file in this process share: the writer queue and
// the background checkpointer (stopped when the last holder lets go).
class SqliteFile;
std::shared_ptr<SqliteFile> ShareSqliteFile(const std::filesystem::path& file);
// A pooled connection: its writing transactions queue behind each other in this process.
std::unique_ptr<Connection> OpenSqlite(const std::shared_ptr<SqliteFile>& file);
// A connection standing alone (probes, tools): SQLite's own locking and checkpoints only.
std::unique_ptr<Connection> OpenSqlite(const std::filesystem::path& file, bool read_only = false);
std::unique_ptr<Connection> OpenPostgres(const std::string& url);

// Commits on Commit(), rolls back on Rollback() or when destroyed before either.
class Transaction {
 public:
  Transaction(Connection& c, bool write) : c_(c) { c_.Begin(write); }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (!done_) try { c_.Rollback(); } catch (...) {}
  }
  void Commit() {
    c_.Commit();
    done_ = true;
  }
  void Rollback() {
    done_ = true;
    c_.Rollback();
  }

 private:
  Connection& c_;
  bool done_ = false;
};

// Escapes `%`, `_` and the escape character itself for `LIKE ? ESCAPE '\'`.
std::string EscapeLike(std::string_view text);

// Rewrites `?` placeholders as `$1`, `$2`… outside quoted text.
std::string NumberPlaceholders(std::string_view sql);

}  // namespace halovarde::db
