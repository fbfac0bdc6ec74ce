/*
 * Lends out a bounded set of connections and opens the configured database. Acquire reuses an idle
 * connection or opens one; the destructor of PooledConnection hands it back through Release, which
 * wakes a waiting caller. mu_ guards the idle list, the observer and open_, which counts idle,
 * lent and still-opening connections and is held to max_. The last two functions adapt SQL text
 * and touch no pool state.
 */
#include "core/db/database.h"

namespace halovarde::db {

// A move empties conn_ but leaves db_ set, so conn_ tells whether there is anything to return. The
// pool must outlive what it lent, since db_ is a plain pointer.
PooledConnection::~PooledConnection() {
  if (db_ && conn_) db_->Release(std::move(conn_));
}

Database::Database(Engine engine, Factory factory, std::size_t max_connections,
                   std::string description, Factory probe)
    : engine_(engine), factory_(std::move(factory)), probe_(std::move(probe)), max_(max_connections),
      description_(std::move(description)) {}

std::optional<std::string> Database::Check(std::string_view sql, std::chrono::milliseconds wait) {
  try {
    if (probe_) {
      probe_()->Query(sql);
      return std::nullopt;
    }
    auto conn = TryAcquire(wait);
    if (!conn) return "no database connection available";
    (*conn)->Query(sql);
    return std::nullopt;
  } catch (const std::exception& e) {
    return e.what();
  }
}

void Database::SetStatementObserver(StatementObserver observer) {
  std::lock_guard lock(mu_);
  observer_ = observer ? std::make_shared<const StatementObserver>(std::move(observer)) : nullptr;
}

PooledConnection Database::Acquire() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return !idle_.empty() || open_ < max_; });
  if (!idle_.empty()) {
    auto c = std::move(idle_.back());
    idle_.pop_back();
    // Set on each loan, since the observer may have changed while the connection lay idle.
    c->SetObserver(observer_);
    return PooledConnection(this, std::move(c));
  }
  // The place is counted before unlocking, so that other callers can't pass max_ while the slow
  // open runs without the lock.
  ++open_;
  auto observer = observer_;
  lock.unlock();
  try {
    auto c = factory_();
    c->SetObserver(std::move(observer));
    return PooledConnection(this, std::move(c));
  } catch (...) {
    std::lock_guard relock(mu_);
    // Gives the place back; otherwise each failed open would shrink the pool for good.
    --open_;
    cv_.notify_one();
    throw;
  }
}

std::optional<PooledConnection> Database::TryAcquire(std::chrono::milliseconds wait) {
  {
    std::unique_lock lock(mu_);
    if (!cv_.wait_for(lock, wait, [&] { return !idle_.empty() || open_ < max_; })) return std::nullopt;
  }
  return Acquire();
}

void Database::Release(std::unique_ptr<Connection> c) {
  std::lock_guard lock(mu_);
  // A connection left inside a transaction (a handler that threw mid-way) is rolled back; one
  // that no longer answers is dropped so the next caller opens a fresh one.
  bool healthy = true;
  try {
    if (c->InTransaction()) c->Rollback();
  } catch (...) {
    healthy = false;
  }
  if (healthy) idle_.push_back(std::move(c));
  else --open_;
  cv_.notify_one();
}

std::shared_ptr<Database> OpenDatabase(const std::string& url, const std::filesystem::path& data_dir,
                                       std::size_t max_connections) {
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
    auto db = std::make_shared<Database>(
        Engine::kPostgres, [url] { return OpenPostgres(url); }, max_connections, "PostgreSQL");
    // The temporary goes straight back to the pool, leaving this connection idle for the first
    // caller.
    db->Acquire();  // fail at start, not at the first request
    return db;
  }
  std::filesystem::path file = data_dir / "halovarde.db";
  if (url.rfind("sqlite:", 0) == 0) file = url.substr(7);
  else if (!url.empty()) throw DbError("unsupported database URL (expected postgresql:// or sqlite:)");
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  // ShareSqliteFile runs once, when the lambda is built; the pooled connections then share its
  // result, while probes open the file on their own.
  auto db = std::make_shared<Database>(
      Engine::kSqlite, [shared = ShareSqliteFile(file)] { return OpenSqlite(shared); }, max_connections,
      "SQLite " + file.string(), [file] { return OpenSqlite(file, true); });
  db->Acquire();
  return db;
}

std::string EscapeLike(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string NumberPlaceholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  int n = 0;
  char quote = 0;
  for (char c : sql) {
    // A doubled quote inside a literal closes and reopens it, so the state stays right. In a = ?
    // AND b = '?' AND c = ? only the outer two become $1 and $2.
    if (quote) {
      if (c == quote) quote = 0;
      out.push_back(c);
    } else if (c == '\'' || c == '"') {
      quote = c;
      out.push_back(c);
    } else if (c == '?') {
      out += "$" + std::to_string(++n);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace halovarde::db
