/*
 * Builds an App on its own temporary folder and database, starts it, and removes both afterwards.
 * The constructor settles the database and settings first, then creates the App, installs the test
 * token check and the caller's hooks, and starts it last. TokenFor fills a token map that the
 * verifier reads, with a mutex guarding both sides. The destructor takes the App down before the
 * database and folder it uses.
 */
#include "support/test_service.h"

#include <cstdlib>
#include <fstream>

#include "core/clock.h"
#include "core/db/database.h"
#include "core/crypto/encoding.h"
#include "core/ids.h"
#include "support/test_logs.h"

namespace halovarde::testing {
namespace fs = std::filesystem;

std::string TestDatabaseServer() {
  const char* url = std::getenv("HALOVARDE_TEST_DATABASE_URL");
  return url ? url : "";
}

namespace {
// postgresql://user@host:port/dbname -> the same URL naming another database.
std::string WithDatabase(const std::string& url, const std::string& name) {
  auto scheme_end = url.find("://");
  auto slash = url.find('/', scheme_end + 3);
  return (slash == std::string::npos ? url : url.substr(0, slash)) + "/" + name;
}

std::string HexOf(const std::string& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  // Unsigned, because a negative char would index outside the digits. Byte 0xAF gives "af".
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}
}  // namespace

void TestService::CreatePostgresDatabase(const std::string& server_url) {
  // A non-empty server_url_ also marks the database as created here, and so to be dropped by the
  // destructor. A database named in the options is left alone.
  server_url_ = server_url;
  database_name_ = "hv_test_" + NewUuid().substr(0, 8) + NewUuid().substr(0, 8);
  auto admin = db::OpenPostgres(server_url);
  admin->ExecScript("CREATE DATABASE " + database_name_);
  database_url_ = WithDatabase(server_url, database_name_);
}

TestService::TestService(TestServiceOptions options) {
  data_dir_ = fs::temp_directory_path() / ("halovarde-test-" + NewUuid());
  fs::create_directories(data_dir_);
  if (!options.database_url.empty()) database_url_ = options.database_url;
  else if (auto server = TestDatabaseServer(); !server.empty()) CreatePostgresDatabase(server);

  Settings s;
  s.listen_host = "127.0.0.1";
  // Port 0 lets the system choose a free port, so services can run side by side.
  s.listen_port = 0;
  s.data_dir = data_dir_;
  s.database_url = database_url_;
  s.worker_threads = 8;
  s.db_connections = 12;
  s.cors_origins = {kDesktopHostOrigin, "http://localhost:3001"};
  s.log_requests = true;
  if (options.serve_client) {
    client_dir_ = data_dir_ / "client";
    WriteFile(client_dir_ / "index.html", "<!doctype html><html lang=\"fr\"><title>Halovarde</title><div id=\"root\"></div></html>");
    WriteFile(client_dir_ / "assets/index-abc123.js", "console.log('halovarde');");
    // The explicit length keeps the two NUL bytes, which would otherwise end the string.
    WriteFile(client_dir_ / "fonts/geist/Geist-Variable.woff2", std::string("wOF2\0\0", 6));
    // Lies next to the client folder, so a path such as "../secret.txt" points at a file that
    // really exists.
    WriteFile(data_dir_ / "secret.txt", "outside the client folder");
    s.client_dir = client_dir_;
  }
  // Runs after the defaults are filled in and before the App is built, so the caller's changes
  // win.
  if (options.adjust_settings) options.adjust_settings(s);

  CaptureServiceLog();
  app_ = std::make_unique<App>(s);
  // The keys are recorded in two encodings, as a log could show either form.
  for (const auto* key : {&app_->services().secrets.token_signing_key, &app_->services().secrets.encryption_key}) {
    RecordSecret("key-hex", HexOf(*key));
    RecordSecret("key-base64url", crypto::Base64UrlEncode(*key));
  }
  // Accepts the tokens handed out by TokenFor and answers nothing for others. With
  // real_token_check the App's own check stays in place.
  if (!options.real_token_check) app_->SetTokenVerifier([this](const std::string& token, db::Connection&) -> std::optional<Principal> {
    std::lock_guard lock(mu_);
    auto it = tokens_.find(token);
    if (it == tokens_.end()) return std::nullopt;
    return it->second;
  });
  // Routes and app changes are applied before Start, so the first request already sees them.
  if (options.extra_routes) options.extra_routes(app_->router());
  if (options.adjust_app) options.adjust_app(*app_);
  app_->Start();
}

TestService::~TestService() {
  app_.reset();
  if (!server_url_.empty()) {
    try {
      // FORCE ends connections that are still open, which would otherwise block the drop. Errors
      // are swallowed because a destructor must not throw.
      db::OpenPostgres(server_url_)->ExecScript("DROP DATABASE IF EXISTS " + database_name_ + " WITH (FORCE)");
    } catch (...) {
    }
  }
  std::error_code ec;
  fs::remove_all(data_dir_, ec);
}

// Inserts the organisation row directly and adds no other rows.
std::string TestService::CreateOrganization(const std::string& name, const std::string& type) {
  std::string id = NewUuid(), now = NowIso();
  auto conn = app_->database().Acquire();
  conn->Query("INSERT INTO organizations (id, name, type, default_locale, suspended, created_at, updated_at) "
              "VALUES (?, ?, ?, 'fr', FALSE, ?, ?)",
              {id, name, type, now, now});
  return id;
}

// Grants exactly the given permissions without writing a user row; the principal lives in the map
// alone. An empty user_id gets a new id, so such calls stand for different users.
std::string TestService::TokenFor(const std::string& org, std::set<std::string> permissions, std::string user_id,
                                  std::string role) {
  if (user_id.empty()) user_id = NewUuid();
  std::string token = RandomToken();
  RecordSecret("test-token", token);
  std::lock_guard lock(mu_);
  tokens_[token] = Principal{user_id, org, std::move(role), user_id + "@example.test", std::move(permissions)};
  return token;
}

}  // namespace halovarde::testing
