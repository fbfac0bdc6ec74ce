// The built client served at "/", the health check, and what the request log may contain.
#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "support/test_service.h"

namespace halovarde::testing {
namespace {

TEST(Serving, ClientIsServedWithTheHostsFallBack) {
  TestService svc{{.serve_client = true}};
  auto c = svc.client();
  struct Case {
    std::string path;
    std::string type;
    std::string body_part;
  };
  const std::vector<Case> cases = {
      {"/", "text/html; charset=utf-8", "<div id=\"root\">"},
      {"/armateur/voyages", "text/html; charset=utf-8", "<div id=\"root\">"},
      {"/assets/index-abc123.js", "text/javascript; charset=utf-8", "console.log"},
      {"/fonts/geist/Geist-Variable.woff2", "font/woff2", "wOF2"},
      {"/..%2Fsecret.txt", "text/html; charset=utf-8", "<div id=\"root\">"},
      {"/%2e%2e/secret.txt", "text/html; charset=utf-8", "<div id=\"root\">"},
  };
  for (const auto& k : cases) {
    auto res = c.Get(k.path);
    EXPECT_EQ(res.status, 200) << k.path;
    EXPECT_EQ(res.Header("content-type"), k.type) << k.path;
    EXPECT_NE(res.body.find(k.body_part), std::string::npos) << k.path;
    EXPECT_EQ(res.body.find("outside the client folder"), std::string::npos) << k.path;
  }
  EXPECT_EQ(c.Get("/assets/index-abc123.js").Header("cache-control"), "public, max-age=31536000, immutable");
  EXPECT_EQ(c.Get("/").Header("cache-control"), "no-cache");
  // The browser's shell worker decides which build a page runs: it is checked on every visit.
  std::ofstream(svc.client_dir() / "sw.js") << "self.addEventListener('fetch', () => {});";
  auto worker = c.Get("/sw.js");
  EXPECT_EQ(worker.status, 200);
  EXPECT_EQ(worker.Header("content-type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(worker.Header("cache-control"), "no-cache");
  auto head = c.Send("HEAD", "/assets/index-abc123.js");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.Header("content-length"), "25");
  EXPECT_TRUE(head.body.empty());
  // The API never falls back to the page.
  EXPECT_EQ(c.Get("/api/unknown").status, 404);
}

// The build's brotli and gzip copies, chosen by Accept-Encoding; one ETag per coding and 304
// when it matches; a file rewritten on disk is served anew, without its now older copies.
// The built client runs under its page policy: its own scripts only, never framed, no referrer,
// no sniffing; the services a build names besides the page's own origin are allowed to connect.
TEST(Serving, ClientPagesCarryTheirSecurityPolicy) {
  TestService svc{{.serve_client = true,
                   .adjust_settings = [](Settings& s) { s.connect_sources = {"http://127.0.0.1:9", "https://api.example.org"}; }}};
  auto c = svc.client();
  for (std::string path : {"/", "/armateur/voyages", "/assets/index-abc123.js"}) {
    auto res = c.Get(path);
    ASSERT_EQ(res.status, 200) << path;
    std::string csp = res.Header("content-security-policy");
    for (const char* directive :
         {"default-src 'self'", "script-src 'self';", "object-src 'none'", "frame-ancestors 'none'", "base-uri 'self'",
          "connect-src 'self' http://127.0.0.1:9 ws://127.0.0.1:9 https://api.example.org wss://api.example.org;"})
      EXPECT_NE(csp.find(directive), std::string::npos) << path << ": " << directive << " in " << csp;
    EXPECT_EQ(csp.find("unsafe-inline"), std::string::npos) << csp;
    EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos) << csp;
    EXPECT_EQ(res.Header("referrer-policy"), "no-referrer");
    EXPECT_EQ(res.Header("x-content-type-options"), "nosniff");
  }
  // A revalidation answer carries it too (the page is then shown from the cache).
  auto first = c.Get("/");
  auto again = c.Get("/", {{"If-None-Match", first.Header("etag")}});
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(again.Header("content-security-policy"), first.Header("content-security-policy"));
}

TEST(Serving, ClientFilesAreSentInTheCodingAskedForWithTheirOwnEtag) {
  TestService svc{{.serve_client = true}};
  auto c = svc.client();
  const auto script = svc.client_dir() / "assets/index-abc123.js";
  auto write = [](const std::filesystem::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; };
  write(script.string() + ".br", "brotli bytes");
  write(script.string() + ".gz", "gzip bytes");
  const std::string path = "/assets/index-abc123.js";

  struct Case {
    std::string accept, coding, body;
  };
  const std::vector<Case> cases = {
      {"gzip, deflate, br", "br", "brotli bytes"},
      {"gzip", "gzip", "gzip bytes"},
      {"br;q=0, gzip;q=0.5", "gzip", "gzip bytes"},
      {"*", "br", "brotli bytes"},
      {"gzip;q=0, *", "br", "brotli bytes"},
      {"br;q=0, gzip;q=0", "", "console.log('halovarde');"},
      {"identity", "", "console.log('halovarde');"},
      {"", "", "console.log('halovarde');"},
  };
  std::set<std::string> etags;
  for (const auto& k : cases) {
    Headers h;
    if (!k.accept.empty()) h.emplace_back("Accept-Encoding", k.accept);
    auto res = c.Get(path, h);
    EXPECT_EQ(res.status, 200) << k.accept;
    EXPECT_EQ(res.Header("content-encoding"), k.coding) << k.accept;
    EXPECT_EQ(res.body, k.body) << k.accept;
    EXPECT_EQ(res.Header("vary"), "Accept-Encoding") << k.accept;
    EXPECT_EQ(res.Header("content-type"), "text/javascript; charset=utf-8") << k.accept;
    EXPECT_EQ(res.Header("cache-control"), "public, max-age=31536000, immutable") << k.accept;
    ASSERT_FALSE(res.Header("etag").empty()) << k.accept;
    etags.insert(k.coding + " " + res.Header("etag"));

    // Revalidation: the same ETag answers 304 with no body; another coding's ETag does not.
    h.emplace_back("If-None-Match", "\"other\", " + res.Header("etag"));
    auto again = c.Get(path, h);
    EXPECT_EQ(again.status, 304) << k.accept;
    EXPECT_TRUE(again.body.empty()) << k.accept;
    EXPECT_EQ(again.Header("etag"), res.Header("etag")) << k.accept;
    EXPECT_EQ(again.Header("vary"), "Accept-Encoding") << k.accept;
  }
  EXPECT_EQ(etags.size(), 3u);  // one per coding, the same for every request of that coding
  auto br = c.Get(path, {{"Accept-Encoding", "br"}});
  EXPECT_EQ(c.Get(path, {{"Accept-Encoding", "gzip"}, {"If-None-Match", br.Header("etag")}}).status, 200);
  auto head = c.Send("HEAD", path, "", {{"Accept-Encoding", "br"}});
  EXPECT_EQ(head.Header("content-length"), "12");
  EXPECT_EQ(head.Header("content-encoding"), "br");
  // A page without compressed copies does not vary.
  EXPECT_EQ(c.Get("/", {{"Accept-Encoding", "br"}}).Header("vary"), "");

  // Rebuilt: the new bytes are served (within the second the server trusts what it read) and the
  // copies, now older than their file, are not.
  std::filesystem::last_write_time(script.string() + ".br", std::filesystem::last_write_time(script) - std::chrono::hours(1));
  std::filesystem::last_write_time(script.string() + ".gz", std::filesystem::last_write_time(script) - std::chrono::hours(1));
  write(script, "console.log('rebuilt');");
  HttpResult fresh;
  for (int i = 0; i < 100; ++i) {
    fresh = c.Get(path, {{"Accept-Encoding", "br, gzip"}});
    if (fresh.body != "brotli bytes") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(fresh.body, "console.log('rebuilt');");
  EXPECT_EQ(fresh.Header("content-encoding"), "");
  EXPECT_EQ(c.Get(path, {{"If-None-Match", br.Header("etag")}}).status, 200);
}

TEST(Serving, HealthAnswersWhileTheDatabaseDoesAndFailsWhenItDoesNot) {
  TestService svc;
  auto c = svc.client();
  auto ok = c.Get("/health");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.Json().at("status"), "ok");
  EXPECT_LT(ok.body.size(), 200u);
  if (svc.on_postgres()) {
    auto admin = db::OpenPostgres(svc.database_url());
    admin->ExecScript("DROP TABLE schema_migrations");
  } else {
    // Damage the file in place, as a failing disk would.
    for (auto name : {"halovarde.db", "halovarde.db-wal"}) {
      auto file = svc.data_dir() / name;
      auto size = std::filesystem::file_size(file);
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      f.write(std::string(size, '\x5a').data(), static_cast<std::streamsize>(size));
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // past the reuse of the last probe
  auto broken = c.Get("/health");
  EXPECT_EQ(broken.status, 503);
  EXPECT_EQ(broken.Json().at("status"), "unavailable");
}

TEST(Serving, RequestLogsNeverHoldCredentials) {
  std::ostringstream captured;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(captured);
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
  {
    TestService svc;
    auto c = svc.client();
    std::string org = svc.CreateOrganization("A");
    std::string token = svc.TokenFor(org, {"partner:view", "partner:create"});
    c.Get("/api/partners?token=query-secret-1&page=1", {{"Authorization", "Bearer " + token}, {"Cookie", "hv_refresh=cookie-secret-2"}});
    c.PostJson("/api/partners", {{"partner_type", "shipper"}, {"name", "N"}, {"password", "body-secret-3"}},
               {{"Authorization", "Bearer " + token}, {"X-Refresh-Token", "header-secret-4"}});
    WsClient ws(svc.port(), "/ws/messaging?token=" + token);
    ws.Read(std::chrono::milliseconds(500));
  }
  spdlog::set_default_logger(previous);
  std::string log = captured.str();
  EXPECT_NE(log.find("GET /api/partners?token=***&page=1 200"), std::string::npos) << log;
  for (std::string secret : {"query-secret-1", "cookie-secret-2", "body-secret-3", "header-secret-4", "Bearer"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace halovarde::testing
