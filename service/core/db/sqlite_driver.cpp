// SQLite driver: WAL journal, foreign keys on, statements prepared once per connection.
// Connections of one pool share a SqliteFile: its writer queue admits one writing transaction
// at a time in arrival order, and its checkpointer copies the WAL back into the database from
// its own thread, so no request waits on a checkpoint. The busy time-out remains only for
// writers in other processes.
#include <sqlite3.h>

#include <list>
#include <thread>
#include <unordered_map>

#include "core/db/database.h"
#include "core/db/writer_queue.h"

namespace halovarde::db {
namespace {

constexpr int kBusyTimeoutMs = 10000;
constexpr std::chrono::milliseconds kWriterPatience{kBusyTimeoutMs};
// WAL frames (pages) after which the checkpointer runs; SQLite's own default is the same.
constexpr int kCheckpointFrames = 1000;
// WAL length (16 MB of 4 KB pages) from which the checkpointer starts the WAL over, holding the
// writers' turn (see SqliteFile::Checkpoints); the passive passes before, and the frames they may
// leave for the turn; how it then waits for readers to leave the WAL (up to 10 ms).
constexpr int kRestartFrames = 4096;
constexpr int kPassivePasses = 4;
constexpr int kRestartBacklog = 256;
constexpr std::chrono::microseconds kRestartPoll{100};
constexpr int kRestartPolls = 100;
constexpr std::size_t kStatementCacheSize = 256;
// Reads come through the memory map; the page cache mostly holds pages being written.
constexpr const char* kTuning =
    "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL; "
    "PRAGMA cache_size=-4096; PRAGMA mmap_size=1073741824; PRAGMA temp_store=MEMORY; "
    "PRAGMA journal_size_limit=67108864;";

// Memory statistics take a global mutex on every allocation; the service never reads them.
void InitializeSqlite() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3_initialize();
  });
}

sqlite3* OpenHandle(const std::filesystem::path& file, bool read_only) {
  InitializeSqlite();
  sqlite3* db = nullptr;
  int flags = read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw DbError("cannot open SQLite database " + file.string() + ": " + msg);
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return db;
}

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw DbError("SQLite: " + msg);
  }
}

}  // namespace

class SqliteFile {
 public:
  explicit SqliteFile(std::filesystem::path file) : file_(std::move(file)) {}
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;
  ~SqliteFile() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    cv_.notify_one();
    if (checkpointer_.joinable()) checkpointer_.join();
  }

  const std::filesystem::path& path() const { return file_; }
  WriterQueue& writers() { return writers_; }

  // Called after each commit with the WAL's length in frames.
  void NoteWalFrames(int frames) {
    if (frames < kCheckpointFrames) return;
    {
      std::lock_guard lock(mu_);
      if (!checkpointer_.joinable() && !stopping_) checkpointer_ = std::thread([this] { Checkpoints(); });
      wanted_ = true;
    }
    cv_.notify_one();
  }

 private:
  // PASSIVE checkpoints copy what readers no longer need and never wait for a lock. Under a
  // steady stream of writes they never catch up with the last frame, and SQLite starts the WAL
  // over only after a checkpoint that did: the WAL would grow without end, and every page read
  // would search a longer index. So once the WAL is long, the checkpointer takes the writers'
  // turn for a moment and copies the few frames written since its passive pass (RESTART: the
  // next writer then starts the WAL from its beginning).
  void Checkpoints() {
    sqlite3* db = nullptr;
    try {
      db = OpenHandle(file_, false);
      // A handle opens the WAL on its first read; until then SQLite's checkpoints do nothing.
      Exec(db, "SELECT count(*) FROM sqlite_master");
    } catch (const DbError&) {
      sqlite3_close_v2(db);
      return;  // writers then keep the WAL; the next open of the service checkpoints it
    }
    // Readers leave the WAL within a request's time: poll for them finely rather than with
    // SQLite's default back-off (1, 2, 5, 10… ms), which would hold the writers for its steps.
    sqlite3_busy_handler(
        db, [](void*, int tries) { return std::this_thread::sleep_for(kRestartPoll), tries < kRestartPolls ? 1 : 0; },
        nullptr);
    std::unique_lock lock(mu_);
    for (;;) {
      cv_.wait(lock, [&] { return wanted_ || stopping_; });
      if (stopping_) break;
      wanted_ = false;
      lock.unlock();
      // Passive passes until the frames left behind are few (each pass leaves those written
      // while it ran), so the writers' turn is held only for those and two short syncs.
      int wal_frames = 0, copied = 0;
      for (int pass = 0; pass < kPassivePasses; ++pass) {
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &wal_frames, &copied);
        if (wal_frames < kRestartFrames || wal_frames - copied <= kRestartBacklog) break;
      }
      if (wal_frames >= kRestartFrames && writers_.Acquire(kWriterPatience)) {
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
        writers_.Release();
      }
      lock.lock();
    }
    lock.unlock();
    sqlite3_close_v2(db);
  }

  std::filesystem::path file_;
  WriterQueue writers_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool wanted_ = false;
  bool stopping_ = false;
  std::thread checkpointer_;
};

namespace {

class SqliteConnection final : public Connection {
 public:
  // With `shared`, writes queue in its writer queue and its checkpointer keeps the WAL short;
  // without, the connection stands alone with SQLite's own automatic checkpoints.
  SqliteConnection(const std::filesystem::path& file, bool read_only, std::shared_ptr<SqliteFile> shared)
      : db_(OpenHandle(file, read_only)), shared_(std::move(shared)) {
    try {
      if (!read_only) Exec(db_, kTuning);
    } catch (...) {
      sqlite3_close_v2(db_);
      throw;
    }
    if (shared_) sqlite3_wal_hook(db_, &SqliteConnection::OnWalCommit, shared_.get());
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  ~SqliteConnection() override {
    for (auto& [_, s] : statements_) sqlite3_finalize(s.stmt);
    sqlite3_close_v2(db_);
    ReleaseWriter();
  }

  Engine engine() const override { return Engine::kSqlite; }

  Result Query(std::string_view sql, const Params& params) override {
    Observe(sql, params);
    Statement& s = Prepare(sql);
    struct Reset {
      sqlite3_stmt* stmt;
      ~Reset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
      }
    } reset{s.stmt};
    for (std::size_t i = 0; i < params.size(); ++i) Bind(s.stmt, static_cast<int>(i + 1), params[i]);

    // A write outside a transaction is its own transaction: it takes the writer's turn too.
    bool autocommit_write = !s.read_only && !InTransaction() && TakeWriter();
    struct AutocommitTurn {
      SqliteConnection* c;
      bool active;
      ~AutocommitTurn() {
        if (active) c->ReleaseWriter();
      }
    } turn{this, autocommit_write};
    if (!s.read_only && InTransaction()) TakeWriter();

    Result result;
    for (;;) {
      int rc = sqlite3_step(s.stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Fail("step");
      if (result.rows.empty()) RefreshColumns(s);
      std::vector<Value> values;
      int count = static_cast<int>(s.boolean.size());
      values.reserve(s.boolean.size());
      for (int c = 0; c < count; ++c) values.push_back(Column(s, c));
      result.rows.emplace_back(s.columns, std::move(values));
    }
    result.affected = sqlite3_changes(db_);
    return result;
  }

  void ExecScript(std::string_view sql) override { Exec(db_, std::string(sql).c_str()); }

  void Begin(bool write) override {
    if (write) TakeWriter();
    try {
      Exec(db_, write ? "BEGIN IMMEDIATE" : "BEGIN");
    } catch (...) {
      ReleaseWriter();
      throw;
    }
  }
  void Commit() override {
    try {
      Exec(db_, "COMMIT");
    } catch (...) {
      if (!InTransaction()) ReleaseWriter();
      throw;
    }
    ReleaseWriter();
  }
  void Rollback() override {
    if (InTransaction()) Exec(db_, "ROLLBACK");
    ReleaseWriter();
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
  struct Statement {
    sqlite3_stmt* stmt = nullptr;
    bool read_only = true;
    // Names and BOOLEAN declarations, resolved once and again only after SQLite re-prepared
    // the statement for a schema change.
    std::shared_ptr<const Columns> columns;
    std::vector<bool> boolean;
    int prepared_as = -1;
    std::list<std::string>::iterator recent;
  };

  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  Statement& Prepare(std::string_view sql) {
    if (auto it = statements_.find(sql); it != statements_.end()) {
      recent_.splice(recent_.begin(), recent_, it->second.recent);
      return it->second;
    }
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                           nullptr) != SQLITE_OK)
      Fail("prepare");
    if (!raw) throw DbError("SQLite prepare: no statement in the text");
    if (statements_.size() >= kStatementCacheSize) Evict();
    recent_.emplace_front(sql);
    Statement& s = statements_[recent_.front()];
    s.stmt = raw;
    s.read_only = sqlite3_stmt_readonly(raw) != 0;
    s.recent = recent_.begin();
    return s;
  }

  void Evict() {
    auto it = statements_.find(recent_.back());
    sqlite3_finalize(it->second.stmt);
    statements_.erase(it);
    recent_.pop_back();
  }

  void RefreshColumns(Statement& s) {
    int generation = sqlite3_stmt_status(s.stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (s.columns && generation == s.prepared_as) return;
    std::vector<std::string> names;
    s.boolean.clear();
    for (int c = 0; c < sqlite3_column_count(s.stmt); ++c) {
      names.emplace_back(sqlite3_column_name(s.stmt, c));
      const char* decl = sqlite3_column_decltype(s.stmt, c);
      s.boolean.push_back(decl && sqlite3_stricmp(decl, "BOOLEAN") == 0);
    }
    s.columns = std::make_shared<const Columns>(std::move(names));
    s.prepared_as = generation;
  }

  bool TakeWriter() {
    if (!shared_ || holds_writer_) return false;
    holds_writer_ = shared_->writers().Acquire(kWriterPatience);
    return holds_writer_;
  }
  void ReleaseWriter() {
    if (!holds_writer_) return;
    holds_writer_ = false;
    shared_->writers().Release();
  }

  static int OnWalCommit(void* file, sqlite3*, const char*, int frames) {
    static_cast<SqliteFile*>(file)->NoteWalFrames(frames);
    return SQLITE_OK;
  }

  [[noreturn]] void Fail(const char* step) {
    int code = sqlite3_extended_errcode(db_);
    bool unique = code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
    throw DbError(std::string("SQLite ") + step + ": " + sqlite3_errmsg(db_), unique);
  }

  static void Bind(sqlite3_stmt* s, int i, const Value& v) {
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

  static Value Column(const Statement& s, int c) {
    switch (sqlite3_column_type(s.stmt, c)) {
      case SQLITE_NULL: return Value();
      case SQLITE_INTEGER:
        // Columns declared BOOLEAN come back as bool so both engines answer alike.
        if (s.boolean[static_cast<std::size_t>(c)]) return Value(sqlite3_column_int(s.stmt, c) != 0);
        return Value(static_cast<std::int64_t>(sqlite3_column_int64(s.stmt, c)));
      case SQLITE_FLOAT: return Value(sqlite3_column_double(s.stmt, c));
      default: {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, c));
        return Value(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s.stmt, c))));
      }
    }
  }

  sqlite3* db_ = nullptr;
  std::shared_ptr<SqliteFile> shared_;
  bool holds_writer_ = false;
  std::unordered_map<std::string, Statement, Hash, std::equal_to<>> statements_;
  std::list<std::string> recent_;  // most recently used first
};

}  // namespace

std::shared_ptr<SqliteFile> ShareSqliteFile(const std::filesystem::path& file) {
  return std::make_shared<SqliteFile>(file);
}

std::unique_ptr<Connection> OpenSqlite(const std::shared_ptr<SqliteFile>& file) {
  return std::make_unique<SqliteConnection>(file->path(), false, file);
}

std::unique_ptr<Connection> OpenSqlite(const std::filesystem::path& file, bool read_only) {
  return std::make_unique<SqliteConnection>(file, read_only, nullptr);
}

}  // namespace halovarde::db
