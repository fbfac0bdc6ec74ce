// PostgreSQL driver over libpq: text protocol, `?` placeholders numbered, typed read-back.
#include <libpq-fe.h>

#include "core/db/database.h"

namespace halovarde::db {
namespace {

// Type OIDs from PostgreSQL's catalogue (stable across versions).
constexpr Oid kBoolOid = 16, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kFloat4Oid = 700,
              kFloat8Oid = 701, kNumericOid = 1700;

// Owns one libpq connection for its whole life; copying is deleted because two owners would both
// finish it. Query binds values through PQexecParams, ExecScript sends plain text through PQexec,
// and both pass their result to Check, which turns a failure into DbError.
class PgConnection final : public Connection {
 public:
  explicit PgConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
      // The message is copied first because PQfinish frees the memory it lives in. The handle is
      // closed here since a constructor that throws never reaches the destructor.
      std::string msg = PQerrorMessage(conn_);
      PQfinish(conn_);
      conn_ = nullptr;
      throw DbError("cannot connect to PostgreSQL: " + msg);
    }
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    ExecScript("SET client_min_messages TO WARNING; SET TIME ZONE 'UTC'");
  }
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;
  ~PgConnection() override { PQfinish(conn_); }

  Engine engine() const override { return Engine::kPostgres; }

  Result Query(std::string_view sql, const Params& params) override {
    Observe(sql, params);
    std::string text = NumberPlaceholders(sql);
    // Sized up front and never grown: `values` keeps pointers into these strings, and a
    // reallocation would leave them dangling before the call.
    std::vector<std::string> storage(params.size());
    std::vector<const char*> values(params.size());
    std::vector<Oid> types(params.size(), 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const auto& v = params[i].storage();
      if (std::holds_alternative<Null>(v)) {
        // A null pointer is how libpq receives SQL NULL. Its type stays 0, as for strings, which
        // lets the server infer the type from where the placeholder stands.
        values[i] = nullptr;
        continue;
      }
      if (std::holds_alternative<bool>(v)) types[i] = kBoolOid;
      else if (std::holds_alternative<std::int64_t>(v)) types[i] = kInt8Oid;
      else if (std::holds_alternative<double>(v)) types[i] = kFloat8Oid;
      storage[i] = params[i].AsString();
      values[i] = storage[i].c_str();
    }
    PGresult* res = PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()), types.data(),
                                 values.data(), nullptr, nullptr, 0);
    // Frees the result on both ways out, also when Check throws; PQclear accepts null.
    std::unique_ptr<PGresult, decltype(&PQclear)> guard(res, PQclear);
    Check(res);
    return ToResult(res);
  }

  // PQexec accepts several statements separated by semicolons, which PQexecParams refuses. Without
  // an explicit BEGIN the server runs them as one transaction.
  void ExecScript(std::string_view sql) override {
    std::string text(sql);
    PGresult* res = PQexec(conn_, text.c_str());
    std::unique_ptr<PGresult, decltype(&PQclear)> guard(res, PQclear);
    Check(res);
  }

  // The write flag is ignored: PostgreSQL has no single writer's turn to take, and rows are locked
  // one by one with RowLock's clause.
  void Begin(bool) override {
    ExecScript("BEGIN");
    in_tx_ = true;
  }
  void Commit() override {
    // Cleared before the COMMIT, so that after a failure InTransaction goes by the state libpq
    // reports and Rollback sends nothing if the transaction has already ended.
    in_tx_ = false;
    ExecScript("COMMIT");
  }
  void Rollback() override {
    if (!InTransaction()) return;
    in_tx_ = false;
    ExecScript("ROLLBACK");
  }
  bool InTransaction() const override {
    // INERROR counts as open: after a failed statement the server refuses further work until it
    // gets a ROLLBACK.
    return in_tx_ || PQtransactionStatus(conn_) == PQTRANS_INTRANS ||
           PQtransactionStatus(conn_) == PQTRANS_INERROR;
  }
  bool Ping() override {
    if (PQstatus(conn_) != CONNECTION_OK) return false;
    try {
      // PQstatus only repeats what libpq last saw; a round trip is needed to notice a connection
      // the server has dropped.
      Query("SELECT 1", {});
      return true;
    } catch (const DbError&) {
      return false;
    }
  }

  PGconn* raw() { return conn_; }

 private:
  void Check(PGresult* res) {
    auto status = PQresultStatus(res);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    // libpq reports a null result as a fatal error, so it arrives here too, and its message must
    // then come from the connection.
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    bool unique = state && std::string_view(state) == "23505";
    std::string msg = res ? PQresultErrorMessage(res) : PQerrorMessage(conn_);
    throw DbError("PostgreSQL: " + msg, unique);
  }

  static Result ToResult(PGresult* res) {
    Result result;
    const char* affected = PQcmdTuples(res);
    // The count is an empty string for commands such as CREATE TABLE, on which stoll would throw.
    if (affected && *affected) result.affected = std::stoll(affected);
    int ncols = PQnfields(res);
    if (PQresultStatus(res) != PGRES_TUPLES_OK) return result;
    std::vector<std::string> names;
    for (int c = 0; c < ncols; ++c) names.emplace_back(PQfname(res, c));
    // One Columns object is shared by all rows of the result instead of repeating the names in
    // each.
    auto columns = std::make_shared<const Columns>(std::move(names));
    for (int r = 0; r < PQntuples(res); ++r) {
      std::vector<Value> values;
      values.reserve(ncols);
      for (int c = 0; c < ncols; ++c) values.push_back(Cell(res, r, c));
      result.rows.emplace_back(columns, std::move(values));
    }
    return result;
  }

  static Value Cell(PGresult* res, int r, int c) {
    if (PQgetisnull(res, r, c)) return Value();
    std::string_view text(PQgetvalue(res, r, c), static_cast<std::size_t>(PQgetlength(res, r, c)));
    switch (PQftype(res, c)) {
      case kBoolOid: return Value(text == "t");
      case kInt2Oid:
      case kInt4Oid:
      case kInt8Oid: return Value(static_cast<std::int64_t>(std::stoll(std::string(text))));
      case kFloat4Oid:
      case kFloat8Oid:
      // PostgreSQL's sum() over BIGINT is NUMERIC, so such a total reads back as a double, not an
      // integer.
      case kNumericOid: return Value(std::stod(std::string(text)));
      default: return Value(std::string(text));
    }
  }

  PGconn* conn_ = nullptr;
  bool in_tx_ = false;
};

}  // namespace

std::unique_ptr<Connection> OpenPostgres(const std::string& url) {
  return std::make_unique<PgConnection>(url);
}

}  // namespace halovarde::db
