// The ingest of a generated hour of relay traffic (the own boat under way among 30 neighbours),
// posted in batches of 500 lines by one relay, against two peers on the same lines in the same
// run: gpsdecode decoding them (decoding alone) and the database bulk-loading the rows the
// ingest stored (one multi-row INSERT per 500 rows, one transaction). Prints messages per
// second, the p50 and p99 of the batch acknowledgement, and the ratios. SQLite, and PostgreSQL
// when HALOVARDE_TEST_DATABASE_URL names a server. The load average is printed: figures taken
// beside other work say so.
#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/ids.h"
#include "positions/recording.h"
#include "support/records.h"
#include "support/test_service.h"

namespace {

using namespace halovarde;
using namespace halovarde::testing;
using Clock = std::chrono::steady_clock;
namespace json = boost::json;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The first field of /proc/loadavg is the one-minute average. If the file can't be read the result
// is an empty string.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a;
  in >> a;
  return a;
}

std::vector<std::string> Recording() {
  positions::RecordingPlan plan;
  plan.route = {{2.20, 48.90}, {2.60, 48.95}};
  // Starting an hour back makes a one-hour recording end at about the present time.
  plan.start = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) -
               std::chrono::seconds(3600);
  plan.own_mmsi = "226000001";
  plan.own_speed_knots = 5.5;
  // Adding 10 keeps the suffix at two digits, so the numbers run from 227120010 to 227120039, nine
  // digits each and distinct from the own boat's. The remainders of i vary the flags from one
  // neighbour to the next, 4.0 + i % 5 cycles from 4 to 8, and the 40.0 offset is negative for
  // even i and positive for odd i.
  for (int i = 0; i < 30; ++i)
    plan.neighbours.push_back({"2271200" + std::to_string(10 + i), "VOISIN " + std::to_string(i), 79, i % 4 == 0,
                               i % 3 == 0, 4.0 + i % 5, i % 2 == 0, 0.05 + i * 0.03, (i % 2 ? 1 : -1) * 40.0, 0});
  return positions::GenerateRecording(plan);
}

// Returns the wall time of one run of the tool, or -1 when the command fails; Run leaves the
// comparison out for a result that isn't positive.
double GpsdecodeSeconds(const std::vector<std::string>& lines) {
  std::string tool = std::string(HALOVARDE_SOURCE_ROOT) + "/.tools/gpsd/usr/bin/gpsdecode";
  // Without the copy under the source root, the bare name lets the shell look the tool up in PATH.
  if (!std::filesystem::exists(tool)) tool = "gpsdecode";
  auto file = std::filesystem::temp_directory_path() / "bench-positions.nmea";
  {
    // The inner block closes the stream, and so flushes it, before the tool opens the file.
    std::ofstream out(file);
    // The search starts at index 1 to skip the opening backslash and find the closing one. In a
    // line with no backslash after index 0, find gives npos, npos + 1 wraps to 0, and the line is
    // written whole.
    for (const auto& l : lines) out << l.substr(l.find('\\', 1) + 1) << "\r\n";  // without the TAG blocks
  }
  auto t0 = Clock::now();
  // The time includes starting the shell and the process, but no output is kept.
  int rc = std::system(("'" + tool + "' < '" + file.string() + "' > /dev/null").c_str());
  auto t = Seconds(Clock::now() - t0);
  std::filesystem::remove(file);
  return rc == 0 ? t : -1;
}

// The rows the ingest stored, loaded again into a copy of the table in bulk.
double BulkLoadSeconds(TestService& svc) {
  // The rows are read into memory before the clock starts, so only the insertion and its commit
  // are timed.
  auto conn = svc.app().database().Acquire();
  auto rows = conn->Query(
                      "SELECT organization_id, boat_id, voyage_id, source, latitude, longitude, speed_knots, "
                      "course_deg, heading_deg, navigation_status, accuracy_m, received_at FROM boat_positions")
                  .rows;
  // The false condition copies the columns without rows. A table made this way has none of the
  // original's indexes or constraints, so the load pays nothing for them.
  conn->ExecScript("CREATE TABLE bench_positions AS SELECT * FROM boat_positions WHERE 1 = 0");
  auto t0 = Clock::now();
  db::Transaction tx(*conn, true);
  const std::size_t batch = 500;
  for (std::size_t i = 0; i < rows.size(); i += batch) {
    // The last statement takes what is left: 1,234 rows go in as 500, 500 and 234.
    std::size_t n = std::min(batch, rows.size() - i);
    std::string sql =
        "INSERT INTO bench_positions (id, organization_id, boat_id, voyage_id, source, latitude, longitude, "
        "speed_knots, course_deg, heading_deg, navigation_status, accuracy_m, received_at, created_at) VALUES ";
    db::Params p;
    for (std::size_t j = 0; j < n; ++j) {
      // Fourteen placeholders per row: the new id, the twelve selected columns and created_at. A
      // full batch binds 7,000 values.
      sql += std::string(j ? ", " : "") + "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
      const auto& r = rows[i + j];
      p.push_back(NewUuid());
      // Values are bound by position, so the SELECT above must keep the column order of the
      // INSERT, from organization_id to received_at. received_at is then bound a second time as
      // created_at.
      for (std::size_t k = 0; k < r.size(); ++k) p.push_back(r[k]);
      p.push_back(r["received_at"]);
    }
    conn->Query(sql, p);
  }
  tx.Commit();
  return Seconds(Clock::now() - t0);
}

void Run(const char* engine, const std::vector<std::string>& lines, double gpsdecode_s) {
  TestService svc;
  std::string org = svc.CreateOrganization("Banc");
  std::string token = svc.TokenFor(org, {"boat:create", "boat:update", "boat:view"});
  auto c = svc.client();
  // The MMSI must equal own_mmsi in Recording, so that the boat created here is the one under way
  // in the traffic.
  auto boat = Str(c.PostJson("/api/boats", {{"name", "Banc"}, {"mmsi", "226000001"}}, svc.Auth(token)).Json().at("id"));
  auto key = Str(c.PostJson("/api/boats/" + boat + "/ingest-keys", json::object{}, svc.Auth(token)).Json().at("key"));
  std::vector<double> acks;
  std::int64_t messages = 0, stored = 0;
  auto t0 = Clock::now();
  for (std::size_t i = 0; i < lines.size(); i += 500) {
    json::array part;
    for (std::size_t j = i; j < std::min(lines.size(), i + 500); ++j) part.emplace_back(lines[j]);
    // Taken after the batch is built, so the acknowledgement time leaves that work out, while the
    // total includes it.
    auto b0 = Clock::now();
    // The index of the first line makes the idempotency key different for each batch: bench-0,
    // bench-500, bench-1000.
    auto res = c.PostJson("/api/ingest/nmea", {{"lines", std::move(part)}},
                          {{"Authorization", "Bearer " + key}, {"Idempotency-Key", "bench-" + std::to_string(i)}});
    acks.push_back(Seconds(Clock::now() - b0) * 1000);
    // A refused batch ends the run for this engine without printing figures, since a partial
    // ingest would not compare with the peers.
    if (res.status != 200) {
      std::cerr << "batch refused: " << res.status << " " << res.body << "\n";
      return;
    }
    messages += res.Json().at("sentences").to_number<std::int64_t>();
    stored += res.Json().at("stored").to_number<std::int64_t>();
  }
  double total = Seconds(Clock::now() - t0);
  // The percentiles are read by index from the sorted times: with 200 batches, p50 is element 100
  // and p99 is element 198.
  std::sort(acks.begin(), acks.end());
  double p50 = acks[acks.size() / 2], p99 = acks[std::min(acks.size() - 1, acks.size() * 99 / 100)];
  double bulk = BulkLoadSeconds(svc);
  std::printf(
      "%-10s ingest %8.0f sentences/s (%lld sentences, %lld fixes stored, %.2f s), ack p50 %.1f ms p99 %.1f ms\n",
      engine, messages / total, static_cast<long long>(messages), static_cast<long long>(stored), total, p50, p99);
  if (gpsdecode_s > 0)
    std::printf("%-10s gpsdecode on the same lines: %.2f s → ingest takes %.1f× its time\n", engine, gpsdecode_s,
                total / gpsdecode_s);
  std::printf("%-10s bulk load of the %lld stored rows: %.3f s → ingest takes %.1f× its time\n", engine,
              static_cast<long long>(stored), bulk, total / bulk);
}

}  // namespace

int main() {
  std::printf("load average before: %s\n", LoadAverage().c_str());
  auto lines = Recording();
  std::printf("recording: %zu lines\n", lines.size());
  // Measured once and used for both engines, because decoding doesn't touch the database.
  double gpsdecode_s = GpsdecodeSeconds(lines);
  // Copied into a string because the pointer from getenv may not survive the unsetenv below. The
  // variable is cleared for the SQLite run and set again before the PostgreSQL one, so TestService
  // must be created after each change.
  std::string pg = std::getenv("HALOVARDE_TEST_DATABASE_URL") ? std::getenv("HALOVARDE_TEST_DATABASE_URL") : "";
  if (!pg.empty()) ::unsetenv("HALOVARDE_TEST_DATABASE_URL");
  Run("SQLite", lines, gpsdecode_s);
  if (!pg.empty()) {
    ::setenv("HALOVARDE_TEST_DATABASE_URL", pg.c_str(), 1);
    Run("PostgreSQL", lines, gpsdecode_s);
  }
  std::printf("load average after: %s\n", LoadAverage().c_str());
  return 0;
}
