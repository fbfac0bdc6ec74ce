// Start, stop and what the service keeps on disk: graceful shutdown, generated secrets,
// uploads streamed to disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/json.hpp>

#include <fstream>
#include <future>
#include <thread>

#include "core/ids.h"
#include "core/secrets.h"
#include "support/test_service.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Lifecycle, StopLetsInFlightRequestsFinish) {
  TestService svc{{.extra_routes = [](http::Router& r) {
    r.Add({"GET", "/api/test/slow", http::Auth::kPublic, "", [](http::Request&, Context&) {
             std::this_thread::sleep_for(700ms);
             return http::Response::Json(json::object{{"done", true}});
           }});
  }}};
  auto c = svc.client();
  auto pending = std::async(std::launch::async, [&] { return c.Get("/api/test/slow"); });
  std::this_thread::sleep_for(200ms);
  auto started = std::chrono::steady_clock::now();
  svc.app().Stop();
  auto res = pending.get();
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.Json().at("done"), true);
  EXPECT_EQ(res.Header("connection"), "close");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_THROW(c.Get("/health"), std::exception);  // no longer listening
}

TEST(Lifecycle, SecretsAreGeneratedOncePrivateAndStable) {
  fs::path data = fs::temp_directory_path() / ("secrets-" + NewUuid());
  Settings s;
  s.data_dir = data;
  Secrets first = LoadOrCreateSecrets(s);
  Secrets again = LoadOrCreateSecrets(s);
  EXPECT_EQ(first.token_signing_key.size(), 32u);
  EXPECT_NE(first.token_signing_key, first.encryption_key);
  EXPECT_EQ(first.token_signing_key, again.token_signing_key);
  for (auto name : {"token-signing.key", "encryption.key"}) {
    struct stat st {};
    ASSERT_EQ(stat((data / "secrets" / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  // A key readable by others is refused rather than used.
  fs::permissions(data / "secrets" / "encryption.key", fs::perms::group_read, fs::perm_options::add);
  EXPECT_THROW(LoadOrCreateSecrets(s), std::runtime_error);
  // A setting wins over the file, and must be a real key.
  Settings given = s;
  given.token_signing_key = std::string(64, 'a');
  given.encryption_key = std::string(64, 'b');
  EXPECT_EQ(LoadOrCreateSecrets(given).token_signing_key, std::string(32, '\xaa'));
  given.token_signing_key = "short";
  EXPECT_THROW(LoadOrCreateSecrets(given), std::runtime_error);
  fs::remove_all(data);
}

TEST(Lifecycle, MultipartUploadsAreStreamedToDiskAndLimited) {
  TestService svc{{.adjust_settings = [](Settings& s) { s.max_upload_bytes = 4 * 1024 * 1024; },
                   .extra_routes = [](http::Router& r) {
                     r.Add({"POST", "/api/test/upload", http::Auth::kPublic, "", [](http::Request& req, Context&) {
                              json::array files;
                              for (const auto& f : req.files) {
                                std::ifstream in(f.path, std::ios::binary);
                                std::string head(4, '\0');
                                in.read(head.data(), 4);
                                files.push_back({{"field", f.field}, {"name", f.filename}, {"size", f.size}, {"head", head},
                                                 {"in_temp", f.path.string().find("/tmp/") != std::string::npos}});
                              }
                              return http::Response::Json(json::object{{"form", json::value_from(req.form)}, {"files", files}});
                            }});
                   }}};
  auto c = svc.client();
  std::string pdf = "%PDF" + std::string(2 * 1024 * 1024, 'p');
  std::string body = "--b0undary\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nbonjour\r\n"
                     "--b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"lettre.pdf\"\r\n"
                     "Content-Type: application/pdf\r\n\r\n" + pdf + "\r\n--b0undary--\r\n";
  Headers h = {{"Content-Type", "multipart/form-data; boundary=b0undary"}};
  auto res = c.Send("POST", "/api/test/upload", body, h);
  ASSERT_EQ(res.status, 200) << res.body;
  auto out = res.Json();
  EXPECT_EQ(out.at("form").at("note"), "bonjour");
  EXPECT_EQ(out.at("files").at(0).at("name"), "lettre.pdf");
  EXPECT_EQ(out.at("files").at(0).at("size"), pdf.size());
  EXPECT_EQ(out.at("files").at(0).at("head"), "%PDF");
  // Nothing is left in the temporary folder once the request is answered.
  EXPECT_TRUE(fs::is_empty(svc.data_dir() / "tmp"));

  std::string too_big = "--b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"x\"\r\n\r\n" +
                        std::string(5 * 1024 * 1024, 'x') + "\r\n--b0undary--\r\n";
  auto refused = c.Send("POST", "/api/test/upload", too_big, h);
  EXPECT_EQ(refused.status, 413);
  auto malformed = c.Send("POST", "/api/test/upload", "--b0undary\r\nno headers", h);
  EXPECT_EQ(malformed.status, 400);
  EXPECT_EQ(malformed.Json().at("error").at("code"), "MALFORMED_MULTIPART");
  EXPECT_TRUE(fs::is_empty(svc.data_dir() / "tmp"));
}

}  // namespace
}  // namespace halovarde::testing
