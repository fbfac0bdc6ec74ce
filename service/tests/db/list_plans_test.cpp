// The lists of voyages, boats and partners at 10 000 rows: every statement a list request runs
// (its page, its count, its side reads) is caught as the service issues it and explained on the
// same database. None may read a whole table: SQLite's plan shows no SCAN of a table and no
// temporary sort for the lists' own order; PostgreSQL's, with sequential scans priced out,
// shows no Seq Scan (so an index exists that can serve it).
#include <gtest/gtest.h>

#include <mutex>
#include <regex>

#include "core/db/database.h"
#include "support/test_service.h"

namespace halovarde {
namespace {

struct Captured {
  std::string target, sql;
  db::Params params;
};

constexpr int kRows = 10000;

class ListPlansTest : public ::testing::Test {
 protected:
  void SetUp() override {
    org_ = svc.CreateOrganization("Listes");
    other_ = svc.CreateOrganization("Voisins");
    token_ = svc.TokenFor(org_, {"voyage:view", "boat:view", "partner:view"});
    auto conn = svc.app().database().Acquire();
    db::Transaction tx(*conn, true);
    Seed(*conn, org_, kRows);
    Seed(*conn, other_, kRows / 5);
    tx.Commit();
  }

  // Boats (a tenth of them barges), one voyage per boat over four statuses and twelve months,
  // partners of every type, some inactive.
  static void Seed(db::Connection& c, const std::string& org, int n) {
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                std::to_string(n) + ") ";
    const std::string now = "'2026-01-01T00:00:00.000Z'";
    c.Query(numbers +
                "INSERT INTO boats (id, organization_id, name, boat_type, created_at, updated_at) "
                "SELECT ? || '-b' || i, ?, 'Bateau ' || i, CASE WHEN i % 10 = 0 THEN 'barge' ELSE 'automoteur' END, " +
                now + ", " + now + " FROM n",
            {org, org});
    c.Query(numbers +
                "INSERT INTO voyages (id, organization_id, reference, status, boat_id, month_key, created_at, updated_at) "
                "SELECT ? || '-v' || i, ?, 'V' || i, CASE i % 4 WHEN 0 THEN 'planned' WHEN 1 THEN 'in_progress' "
                "WHEN 2 THEN 'completed' ELSE 'cancelled' END, ? || '-b' || i, "
                "'2026-' || CASE WHEN i % 12 < 9 THEN '0' ELSE '' END || (i % 12 + 1), "
                "'2026-01-01T00:00:' || (i % 60) || '.000Z', " + now + " FROM n",
            {org, org, org});
    c.Query(numbers +
                "INSERT INTO partners (id, organization_id, partner_type, name, is_active, created_at, updated_at) "
                "SELECT ? || '-p' || i, ?, CASE i % 4 WHEN 0 THEN 'shipper' WHEN 1 THEN 'receiver' "
                "WHEN 2 THEN 'shipper_receiver' ELSE 'commissioner' END, 'Partenaire ' || i, i % 7 <> 0, " +
                now + ", " + now + " FROM n",
            {org, org});
  }

  // The statements `target` runs, in order.
  std::vector<Captured> StatementsOf(const std::string& target) {
    std::vector<Captured> seen;
    std::mutex mu;
    svc.app().database().SetStatementObserver([&](std::string_view sql, const db::Params& params) {
      std::lock_guard lock(mu);
      seen.push_back({target, std::string(sql), params});
    });
    auto res = svc.client().Get(target, svc.Auth(token_));
    svc.app().database().SetStatementObserver(nullptr);
    EXPECT_EQ(res.status, 200) << target << ": " << res.body;
    return seen;
  }

  // Plan lines that read a list table whole; empty when every access is through an index.
  std::vector<std::string> FullReads(db::Connection& c, const Captured& s) {
    static const std::regex kListTable(R"(\b(voyages|boats|partners)\b)");
    std::vector<std::string> bad;
    if (s.sql.rfind("SELECT", 0) != 0 || !std::regex_search(s.sql, kListTable)) return bad;
    if (c.engine() == db::Engine::kSqlite) {
      for (const auto& row : c.Query("EXPLAIN QUERY PLAN " + s.sql, s.params).rows) {
        std::string detail = row["detail"].AsString();
        bool scan = detail.rfind("SCAN ", 0) == 0 && detail != "SCAN CONSTANT ROW";
        bool sorts = detail.find("USE TEMP B-TREE FOR ORDER BY") != std::string::npos;
        if (scan || sorts) bad.push_back(detail);
      }
    } else {
      static const std::regex kSeqScan(R"(Seq Scan on (voyages|boats|partners)\b)");
      for (const auto& row : c.Query("EXPLAIN " + s.sql, s.params).rows) {
        std::string line = row[0].AsString();
        if (std::regex_search(line, kSeqScan)) bad.push_back(line);
      }
    }
    return bad;
  }

  testing::TestService svc;
  std::string org_, other_, token_;
};

TEST_F(ListPlansTest, EveryListStatementReadsThroughAnIndex) {
  const std::vector<std::string> targets = {
      "/api/voyages",
      "/api/voyages?status=planned",
      "/api/voyages?status=all",
      "/api/voyages?boatId=" + org_ + "-b17",
      "/api/voyages?month=2026-05",
      "/api/voyages?page=3&pageSize=50",
      "/api/boats",
      "/api/boats?include_barges=true",
      "/api/boats?sort=-name&page=2",
      "/api/partners",
      "/api/partners?partner_type=shipper",
      "/api/partners?is_active=true",
  };
  std::vector<Captured> statements;
  for (const auto& t : targets) {
    auto seen = StatementsOf(t);
    EXPECT_FALSE(seen.empty()) << t;
    statements.insert(statements.end(), seen.begin(), seen.end());
  }
  auto conn = svc.app().database().Acquire();
  if (conn->engine() == db::Engine::kPostgres) conn->ExecScript("SET enable_seqscan = off");
  int explained = 0;
  for (const auto& s : statements) {
    auto bad = FullReads(*conn, s);
    explained += s.sql.rfind("SELECT", 0) == 0;
    for (const auto& line : bad) ADD_FAILURE() << s.target << "\n  " << s.sql << "\n  plan: " << line;
  }
  if (conn->engine() == db::Engine::kPostgres) conn->ExecScript("RESET enable_seqscan");
  // Each list runs at least its page and its count.
  EXPECT_GE(explained, static_cast<int>(targets.size()) * 2);
}

}  // namespace
}  // namespace halovarde
