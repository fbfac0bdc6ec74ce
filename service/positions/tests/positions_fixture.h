// A service with two organisations whose callers hold the voyage and boat rights, a boat in each
// with an MMSI, an ingest key for organisation A's boat, and helpers to post relay batches and
// read event streams.
#pragma once
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/json.hpp>

#include <chrono>
#include <thread>

#include "positions/encode.h"
#include "positions/recording.h"
#include "support/records.h"
#include "support/test_logs.h"
#include "support/test_service.h"

namespace halovarde::testing {

// Granted to both organisations' callers, so when B is refused something of A's, the cause is
// ownership and not a missing right.
inline const std::set<std::string> kPositionRights = {"voyage:view",  "voyage:create", "voyage:update",
                                                      "voyage:start", "voyage:end",    "voyage_event:create",
                                                      "boat:view",    "boat:create",   "boat:update"};

// The members are initialised in the order they are declared, and the later ones call the service:
// the client needs svc, the tokens need the organisations, the boats need the tokens, and the key
// needs the boat. Moving a declaration up can make it use a member that does not exist yet.
class PositionsTest : public ::testing::Test {
 protected:
  // Derived fixtures pass their settings here, because svc is already running by the time their
  // own constructor body starts.
  explicit PositionsTest(TestServiceOptions options = {}) : svc(std::move(options)) {}
  TestService svc;
  HttpClient c = svc.client();
  std::string org_a = svc.CreateOrganization("Armement A");
  std::string org_b = svc.CreateOrganization("Armement B");
  std::string a = svc.TokenFor(org_a, kPositionRights);
  std::string b = svc.TokenFor(org_b, kPositionRights);
  // CreateBoat runs while the fixture is still being built, so it may use only svc and c, declared
  // above.
  std::string boat = CreateBoat(a, "Le Valeureux", "226000001");
  std::string boat_b = CreateBoat(b, "L'Autre", "226000002");
  std::string key = IssueKey(a, boat);
  int counter_ = 0;

  Headers A() const { return svc.Auth(a); }
  Headers B() const { return svc.Auth(b); }

  std::string CreateBoat(const std::string& token, const std::string& name, const std::string& mmsi) {
    auto res = c.PostJson("/api/boats",
                          {{"name", name},
                           {"mmsi", mmsi},
                           {"length_overall", 85.0},
                           {"beam_overall", 9.5},
                           {"draft_max", 2.6},
                           {"height_above_keel_cm", 650}},
                          svc.Auth(token));
    return Str(CreatedObject(res)["id"]);
  }
  // The secret is read from the creation reply and registered with RecordSecret before a test can
  // use it.
  std::string IssueKey(const std::string& token, const std::string& boat_id) {
    auto res = c.PostJson("/api/boats/" + boat_id + "/ingest-keys", {{"label", "relais"}}, svc.Auth(token));
    std::string secret = Str(CreatedObject(res)["key"]);
    RecordSecret("ingest key", secret);
    return secret;
  }
  // A voyage of organisation A's boat started now.
  std::string RunningVoyage() {
    auto res = c.PostJson("/api/voyages",
                          {{"boatId", boat},
                           {"reference", "V-P-" + std::to_string(++counter_)},
                           {"kind", "voyage"},
                           {"departurePort", "Gennevilliers"},
                           {"arrivalPort", "Rouen"}},
                          A());
    std::string id = Str(CreatedObject(res)["id"]);
    // EXPECT and not ASSERT, since ASSERT can be used only in functions returning void.
    EXPECT_EQ(c.PostJson("/api/voyages/" + id + "/start", boost::json::object{}, A()).status, 204);
    return id;
  }
  // An empty with_key stands for the fixture's own key, and an empty batch_id leaves the
  // Idempotency-Key header out. The reply is returned unchecked, so tests can look at refusals
  // too.
  HttpResult Ingest(const std::vector<std::string>& lines, const std::string& batch_id = "",
                    const std::string& with_key = "") {
    boost::json::array list;
    for (const auto& l : lines) list.emplace_back(l);
    Headers h = {{"Authorization", "Bearer " + (with_key.empty() ? key : with_key)}};
    if (!batch_id.empty()) h.emplace_back("Idempotency-Key", batch_id);
    return c.PostJson("/api/ingest/nmea", boost::json::object{{"lines", std::move(list)}}, h);
  }
  // Posts the lines in batches; fails the test on a refused batch.
  void IngestAll(const std::vector<std::string>& lines, std::size_t batch = 2000) {
    // 4500 lines go out as 2000, 2000 and 500; std::min keeps the last slice inside the list.
    // `batch` must be above 0, or the loop would not advance.
    for (std::size_t i = 0; i < lines.size(); i += batch) {
      std::vector<std::string> part(lines.begin() + i, lines.begin() + std::min(lines.size(), i + batch));
      auto res = Ingest(part);
      ASSERT_EQ(res.status, 200) << res.body;
    }
  }
  // Uses organisation A's token by default. A status other than 200 fails the test and yields an
  // empty object, on which a later at() throws.
  boost::json::object Get(const std::string& target, const std::string& token = "") {
    auto res = c.Get(target, svc.Auth(token.empty() ? a : token));
    EXPECT_EQ(res.status, 200) << target << ": " << res.body;
    return res.status == 200 && res.Json().is_object() ? res.Json().as_object() : boost::json::object{};
  }
};

// An event stream read from a raw socket (the request is written as given).
class StreamReader {
 public:
  // The request ends with the blank line added here, so each extra header must bring its own CRLF.
  StreamReader(std::uint16_t port, const std::string& target, const std::string& extra_headers = "") : socket_(ioc_) {
    socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    std::string req = "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra_headers + "\r\n";
    boost::asio::write(socket_, boost::asio::buffer(req));
  }
  // Reads until `needle` arrived (true) or three seconds passed (false).
  bool ReadUntil(const std::string& needle, std::chrono::milliseconds wait = std::chrono::seconds(3)) {
    std::array<char, 4096> buf;
    auto deadline = std::chrono::steady_clock::now() + wait;
    // Searches all that has been received so far, so text split over two reads is found, and text
    // that arrived earlier returns true at once.
    while (got_.find(needle) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      // read_some would block on a silent stream and overrun the deadline, so it is called only
      // when bytes are waiting.
      if (socket_.available() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      got_.append(buf.data(), socket_.read_some(boost::asio::buffer(buf)));
    }
    return got_.find(needle) != std::string::npos;
  }
  // Includes the response headers and grows over the reader's life; a test that looks for the
  // absence of an event sees the whole history.
  const std::string& got() const { return got_; }

 private:
  // Must stay above socket_, which is constructed from it and has to be destroyed first.
  boost::asio::io_context ioc_;
  boost::asio::ip::tcp::socket socket_;
  std::string got_;
};

}  // namespace halovarde::testing
