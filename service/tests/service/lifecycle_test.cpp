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

// Runs the service in-process and checks how it stops, which key files it keeps, and how it
// receives or turns away multipart uploads. The tests that need a handler add their own route
// through extra_routes. Upload handlers report what they received as JSON, so the assertions read
// the answer instead of the service's internals. The upload tests also look into the tmp folder
// under data_dir() after the answers, because temporary files must not outlive their request. The
// secrets test starts no service and calls LoadOrCreateSecrets directly on a folder of its own.
TEST(Lifecycle, StopLetsInFlightRequestsFinish) {
  TestService svc{{.extra_routes = [](http::Router& r) {
    r.Add({"GET", "/api/test/slow", http::Auth::kPublic, "", [](http::Request&, Context&) {
             std::this_thread::sleep_for(700ms);
             return http::Response::Json(json::object{{"done", true}});
           }});
  }}};
  auto c = svc.client();
  // The request needs its own thread because Stop() is called from this one. The lambda borrows c
  // by reference, so this thread leaves c alone until pending.get() has returned.
  auto pending = std::async(std::launch::async, [&] { return c.Get("/api/test/slow"); });
  // After 200 ms the handler should be inside its 700 ms sleep, leaving about 500 ms of work when
  // Stop() is called. With a wait longer than the handler's sleep, the test would only stop an
  // idle service.
  std::this_thread::sleep_for(200ms);
  auto started = std::chrono::steady_clock::now();
  svc.app().Stop();
  // get() rethrows what the client threw, so a connection cut by the stop fails the test here.
  auto res = pending.get();
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.Json().at("done"), true);
  EXPECT_EQ(res.Header("connection"), "close");
  // The clock started just before Stop(), so this bounds the stop and the delivery of the answer
  // together. Roughly half a second is expected; the rest is slack for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_THROW(c.Get("/health"), std::exception);  // no longer listening
}

TEST(Lifecycle, SecretsAreGeneratedOncePrivateAndStable) {
  // The test does not create this folder, so the first load has to make it along with the keys.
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
    // The mask drops the file type bits and keeps the permissions. The comparison is exact: 0640
    // or 0644 would fail, not only a missing owner bit.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  // A key readable by others is refused rather than used.
  fs::permissions(data / "secrets" / "encryption.key", fs::perms::group_read, fs::perm_options::add);
  // The added bit turns 0600 into 0640, and that alone must make the load throw. The file keeps
  // this mode for the rest of the test.
  EXPECT_THROW(LoadOrCreateSecrets(s), std::runtime_error);
  // A setting wins over the file, and must be a real key.
  Settings given = s;
  // Settings carry keys as hexadecimal text: 64 digits make 32 bytes, so each pair "aa" becomes
  // one byte 0xaa.
  given.token_signing_key = std::string(64, 'a');
  // The encryption key has to be given too, because its file is still readable by the group and
  // would be refused.
  given.encryption_key = std::string(64, 'b');
  EXPECT_EQ(LoadOrCreateSecrets(given).token_signing_key, std::string(32, '\xaa'));
  // The encryption key remains valid here, so the exception can only come from the signing key.
  given.token_signing_key = "short";
  EXPECT_THROW(LoadOrCreateSecrets(given), std::runtime_error);
  fs::remove_all(data);
}

TEST(Lifecycle, MultipartUploadsAreStreamedToDiskAndLimited) {
  // The 4 MiB limit sits between the two bodies sent below: about 2 MiB passes and 5 MiB does not.
  TestService svc{{.adjust_settings = [](Settings& s) { s.max_upload_bytes = 4 * 1024 * 1024; },
                   .extra_routes = [](http::Router& r) {
                     r.Add({"POST", "/api/test/upload", http::Auth::kPublic, "", [](http::Request& req, Context&) {
                              json::array files;
                              // The files are opened inside the handler because their paths are
                              // only good while the request is being served.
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
  // Four marker bytes and 2 MiB of filler make 2,097,156 bytes. The marker shows that the stored
  // file starts right after the blank line ending the part's headers.
  std::string pdf = "%PDF" + std::string(2 * 1024 * 1024, 'p');
  // The part without a filename must end up in req.form, the one with a filename in req.files. The
  // line break before each delimiter belongs to the delimiter, so the file size must equal
  // pdf.size() exactly.
  std::string body = "--b0undary\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nbonjour\r\n"
                     "--b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"lettre.pdf\"\r\n"
                     "Content-Type: application/pdf\r\n\r\n" + pdf + "\r\n--b0undary--\r\n";
  // The boundary is declared without the two dashes that precede it in the body.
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
  // The part is cut off before any header is complete and has no closing delimiter, so the answer
  // is a 400 about its form, not a 413 about its size.
  auto malformed = c.Send("POST", "/api/test/upload", "--b0undary\r\nno headers", h);
  EXPECT_EQ(malformed.status, 400);
  EXPECT_EQ(malformed.Json().at("error").at("code"), "MALFORMED_MULTIPART");
  // Looked at again after both failures: a file that was only partly received must be removed as
  // well.
  EXPECT_TRUE(fs::is_empty(svc.data_dir() / "tmp"));
}

// An upload's header decides its refusal (no sign-in, no permission, no such route): the body is
// never received, nothing reaches the disk, and a client that waits for "100 Continue" never
// sends it.
TEST(Lifecycle, AnUploadIsRefusedOnItsHeaderBeforeItsBody) {
  TestService svc{{.extra_routes = [](http::Router& r) {
    // The route asks for a member holding partner:create, which separates the two refusals below:
    // no valid token gives 401, a valid token without that permission gives 403.
    r.Add({"POST", "/api/test/member-upload", http::Auth::kMember, "partner:create",
           [](http::Request& req, Context&) { return http::Response::Json(json::object{{"files", req.files.size()}}); }});
  }}};
  std::string org = svc.CreateOrganization("A");
  // Both tokens belong to the same organisation, so the permission is what sets them apart.
  std::string writer = svc.TokenFor(org, {"partner:create"}), reader = svc.TokenFor(org, {"partner:view"});
  // Builds a request head only. It announces 50,000,000 bytes that are never sent, so an answer
  // can only have been decided on the header.
  auto head = [&](const std::string& target, const std::string& authorization) {
    std::string text = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                       "Content-Type: multipart/form-data; boundary=b0undary\r\nContent-Length: 50000000\r\n"
                       "Expect: 100-continue\r\n";
    // An empty token leaves the header out, a different case from sending a forged one.
    if (!authorization.empty()) text += "Authorization: Bearer " + authorization + "\r\n";
    return text + "\r\n";
  };
  struct Case {
    std::string target, token;
    int status;
  };
  for (const auto& k : std::vector<Case>{{"/api/test/member-upload", "", 401},
                                         {"/api/test/member-upload", "forged", 401},
                                         {"/api/test/member-upload", reader, 403},
                                         {"/api/test/no-such-upload", writer, 404}}) {
    std::string answer = svc.client().SendRaw(head(k.target, k.token));
    // rfind with position 0 tests the prefix: for 401 the answer must begin with "HTTP/1.1 401".
    EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(k.status), 0), 0u) << k.target << " " << k.token << ": " << answer;
    EXPECT_EQ(answer.find("100 Continue"), std::string::npos);
  }
  // Sent without waiting, the body is refused all the same.
  std::string body = "--b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"x.bin\"\r\n\r\n" +
                     std::string(3 * 1024 * 1024, 'x') + "\r\n--b0undary--\r\n";
  Headers multipart = {{"Content-Type", "multipart/form-data; boundary=b0undary"}};
  // The same body is accepted further down with a token, so the missing sign-in explains this
  // refusal.
  EXPECT_EQ(svc.client().Send("POST", "/api/test/member-upload", body, multipart).status, 401);
  EXPECT_TRUE(fs::is_empty(svc.data_dir() / "tmp"));
  // The member who may upload does.
  Headers allowed = multipart;
  allowed.emplace_back("Authorization", "Bearer " + writer);
  auto accepted = svc.client().Send("POST", "/api/test/member-upload", body, allowed);
  ASSERT_EQ(accepted.status, 200) << accepted.body;
  EXPECT_EQ(accepted.Json().at("files"), 1);
}

}  // namespace
}  // namespace halovarde::testing
