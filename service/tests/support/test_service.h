// Starts the real service (App: migrations, dispatcher, Beast server) on a free loopback port
// with a fresh data folder, on SQLite or, when HALOVARDE_TEST_DATABASE_URL names a PostgreSQL
// server, on a fresh database created there for this fixture and dropped afterwards.
// Callers sign in through tokens the fixture hands out (a test token check stands in for the
// session subsystem's), or, with `real_token_check`, through the service's own sign-in.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "app/app.h"
#include "support/http_client.h"

namespace halovarde::testing {

struct TestServiceOptions {
  bool serve_client = false;  // write a small built client and serve it
  std::function<void(Settings&)> adjust_settings;
  std::function<void(http::Router&)> extra_routes;
  // Reuse another fixture's database (a second service instance).
  std::string database_url;
  // Keep the App's own access-token check (real sign-in); TokenFor is then unavailable.
  bool real_token_check = false;
  // Called once the App is built, before it starts serving (e.g. to shorten the auth limits).
  std::function<void(App&)> adjust_app;
};

class TestService {
 public:
  explicit TestService(TestServiceOptions options = {});
  TestService(const TestService&) = delete;
  TestService& operator=(const TestService&) = delete;
  ~TestService();

  App& app() { return *app_; }
  std::uint16_t port() const { return app_->port(); }
  HttpClient client() const { return HttpClient(port()); }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  const std::filesystem::path& client_dir() const { return client_dir_; }
  // The URL of the database this fixture uses ("" for its SQLite file).
  const std::string& database_url() const { return database_url_; }
  bool on_postgres() const { return !database_url_.empty(); }

  // Creates an organisation row and returns its id.
  std::string CreateOrganization(const std::string& name, const std::string& type = "shipowner");
  // A bearer token for a member of `org` holding `permissions`, of base role `role`.
  std::string TokenFor(const std::string& org, std::set<std::string> permissions, std::string user_id = "",
                       std::string role = "org_admin");
  Headers Auth(const std::string& token) const { return {{"Authorization", "Bearer " + token}}; }

 private:
  void CreatePostgresDatabase(const std::string& server_url);

  std::filesystem::path data_dir_;
  std::filesystem::path client_dir_;
  std::string database_url_;
  std::string server_url_;  // set when this fixture created the database
  std::string database_name_;
  std::unique_ptr<App> app_;
  std::mutex mu_;
  std::map<std::string, Principal> tokens_;
};

// The PostgreSQL server to test against, or "" for SQLite.
std::string TestDatabaseServer();

}  // namespace halovarde::testing
