// The file store over real HTTP: the base64 photo upload, reads scoped by organisation, path
// refusals, content-signature checks and the C++ upload interface features use.
#include <gtest/gtest.h>

#include <set>

#include <boost/json.hpp>

#include <fstream>
#include <thread>

#include "core/capabilities.h"
#include "core/storage/file_store.h"
#include "support/test_service.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
namespace fs = std::filesystem;

// A valid 1×1 PNG.
const char* kPngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";
const std::string kPdfBytes = "%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n";

// A route standing for a feature that accepts one PDF through the C++ interface.
void ContractUploadRoute(http::Router& r) {
  r.Add({"POST", "/api/test/contract-pdf", http::Auth::kSelf, "", [](http::Request& req, Context& ctx) {
           auto f = Caps(ctx).Files().StoreUpload(
               ctx.db(), {.organization_id = ctx.OrgId(), .purpose = "contract", .created_by = ctx.user().user_id},
               storage::RequireFile(req), {.types = storage::PdfOnly(), .max_bytes = 1024 * 1024});
           return http::Response::Json(json::object{{"url", f.url()}, {"name", f.original_name}}, 201);
         }});
}

std::string Multipart(const std::string& filename, const std::string& type, const std::string& data) {
  return "--B0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + filename +
         "\"\r\nContent-Type: " + type + "\r\n\r\n" + data + "\r\n--B0undary--\r\n";
}

class Storage : public ::testing::Test {
 protected:
  TestService svc{{.extra_routes = ContractUploadRoute}};
  HttpClient c = svc.client();
  std::string org = svc.CreateOrganization("Armement Seine");
  std::string other = svc.CreateOrganization("Autre armement");
  // Photos come with voyage events; their files are read by who sees the voyages.
  std::string token = svc.TokenFor(org, {"voyage_event:create", "voyage:view"});
  std::string other_token = svc.TokenFor(other, {"voyage_event:create", "voyage:view"});

  HttpResult UploadPhoto(const json::object& body, const std::string& key = "") {
    Headers h = svc.Auth(token);
    if (!key.empty()) h.emplace_back("Idempotency-Key", key);
    return c.PostJson("/api/uploads/photo-base64", body, h);
  }
  std::int64_t Count(const char* sql) {
    auto conn = svc.app().database().Acquire();
    return conn->Query(sql).rows[0][0].AsInt();
  }
  int DiskFiles() {
    int n = 0;
    for (auto& e : fs::recursive_directory_iterator(svc.data_dir() / "storage"))
      if (e.is_regular_file() && e.path().parent_path().filename() != "tmp") ++n;
    return n;
  }
};

TEST_F(Storage, PhotoUploadIsServedToItsOrganisationOnly) {
  auto up = UploadPhoto({{"filename", "Écluse de Suresnes \"amont\".png"}, {"mime", "image/png"}, {"dataBase64", kPngBase64}});
  ASSERT_EQ(up.status, 201) << up.body;
  std::string url(up.Json().at("url").as_string());
  std::string local(up.Json().at("local_url").as_string());
  ASSERT_EQ(url.rfind("/api/storage/file/", 0), 0u);

  auto got = c.Get(url, svc.Auth(token));
  ASSERT_EQ(got.status, 200);
  EXPECT_EQ(got.Header("content-type"), "image/png");
  EXPECT_EQ(got.Header("x-content-type-options"), "nosniff");
  EXPECT_EQ(got.Header("content-disposition"),
            "inline; filename=\"_cluse de Suresnes _amont_.png\"; "
            "filename*=UTF-8''%C3%89cluse%20de%20Suresnes%20%22amont%22.png");
  EXPECT_EQ(got.body.substr(1, 3), "PNG");

  // The "local://" form reads the same file.
  ASSERT_EQ(local.rfind("local://photo/", 0), 0u);
  EXPECT_EQ(c.Get("/api/storage/local/" + local.substr(8), svc.Auth(token)).status, 200);

  // Another organisation, or nobody, does not see it.
  EXPECT_EQ(c.Get(url, svc.Auth(other_token)).status, 404);
  EXPECT_EQ(c.Get("/api/storage/local/" + local.substr(8), svc.Auth(other_token)).status, 404);
  EXPECT_EQ(c.Get(url).status, 401);
}

// A photo comes with a write that carries it (a voyage event, a fuel receipt): a member who may
// make none of those stores nothing, whatever else they may see.
TEST_F(Storage, OnlyMembersWhoseWritesCarryPhotosMayUploadOne) {
  json::object body{{"filename", "photo.png"}, {"mime", "image/png"}, {"dataBase64", kPngBase64}};
  const std::pair<std::set<std::string>, int> cases[] = {
      {{"voyage:view", "boat:view", "fuel:view", "organization:view"}, 403},  // a viewer
      {{}, 403},
      {{"voyage_event:create"}, 201},
      {{"fuel:create"}, 201},
      {{"fuel:update"}, 201},
  };
  for (const auto& [held, status] : cases) {
    auto res = c.PostJson("/api/uploads/photo-base64", body, svc.Auth(svc.TokenFor(org, held)));
    EXPECT_EQ(res.status, status) << res.body;
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM stored_files"), 3);
}

TEST_F(Storage, ReplayedPhotoUploadStoresOneFile) {
  json::object body{{"filename", "photo.png"}, {"mime", "image/png"}, {"dataBase64", kPngBase64}};
  auto first = UploadPhoto(body, "0f6a3c52-8f7e-4c57-9a53-3f1f6f2f0001");
  auto again = UploadPhoto(body, "0f6a3c52-8f7e-4c57-9a53-3f1f6f2f0001");
  ASSERT_EQ(first.status, 201);
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM stored_files"), 1);
  EXPECT_EQ(DiskFiles(), 1);
}

TEST_F(Storage, PathsOutsideTheStoreAreNotFound) {
  auto up = UploadPhoto({{"dataBase64", kPngBase64}});
  std::string local(up.Json().at("local_url").as_string().subview(8));  // photo/<key>.png
  std::string key(up.Json().at("storage_key").as_string());
  for (const std::string& target : std::vector<std::string>{
           "/api/storage/local/photo/..", "/api/storage/local/../secret.txt", "/api/storage/local/photo/%2E%2E/x",
           "/api/storage/local/photo%2F" + local.substr(6), "/api/storage/local/%2Fetc%2Fpasswd",
           "/api/storage/local/photo/..%2F..%2Fsecrets%2Ftoken-signing.key", "/api/storage/local/photo%5C..%5Cx",
           "/api/storage/file/%2Fetc%2Fpasswd", "/api/storage/file/..%2F" + key, "/api/storage/file/" + key + "%00",
           "/api/storage/file/" + key.substr(0, 31) + "G", "/api/storage/file/" + local}) {
    int status = c.Get(target, svc.Auth(token)).status;
    EXPECT_TRUE(status == 404 || status == 400) << target << " answered " << status;  // 400: NUL refused by the parser
  }
}

TEST_F(Storage, TypesAreCheckedByContent) {
  // A PNG named .pdf is not a PDF.
  std::string png;
  ASSERT_EQ(storage::DecodeBase64(kPngBase64, 1 << 20, png), storage::DecodeError::kNone);
  Headers h = svc.Auth(token);
  h.emplace_back("Content-Type", "multipart/form-data; boundary=B0undary");
  auto refused = c.Send("POST", "/api/test/contract-pdf", Multipart("contrat.pdf", "application/pdf", png), h);
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.Json().at("error").at("code"), "UNSUPPORTED_FILE_TYPE");

  auto pdf = c.Send("POST", "/api/test/contract-pdf", Multipart("../../Contrat n°12.pdf", "text/plain", kPdfBytes), h);
  ASSERT_EQ(pdf.status, 201) << pdf.body;
  EXPECT_EQ(pdf.Json().at("name"), "Contrat n°12.pdf");  // the name is metadata, its folders dropped
  auto got = c.Get(std::string(pdf.Json().at("url").as_string()), svc.Auth(token));
  EXPECT_EQ(got.Header("content-type"), "application/pdf");
  EXPECT_EQ(got.body, kPdfBytes);

  // The photo upload takes photos only, whatever the declared type.
  std::string pdf_b64 = "JVBERi0xLjQKJSVFT0YK";  // "%PDF-1.4\n%%EOF\n"
  auto photo = UploadPhoto({{"mime", "image/jpeg"}, {"dataBase64", pdf_b64}});
  EXPECT_EQ(photo.status, 422);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM stored_files"), 1);
}

TEST_F(Storage, MalformedOrOversizedPhotosAreRefused) {
  EXPECT_EQ(UploadPhoto({{"dataBase64", "###"}}).status, 422);
  EXPECT_EQ(UploadPhoto({{"filename", "x.jpg"}}).status, 422);
  // A JPEG signature and a little over the 10 MB photo limit (the body itself is accepted).
  std::string big = "/9j/" + std::string((10 * 1024 * 1024 / 3 + 2) * 4, 'A');
  auto r = UploadPhoto({{"dataBase64", big}});
  EXPECT_EQ(r.status, 413) << r.body.substr(0, 200);
  EXPECT_EQ(DiskFiles(), 0);
}

TEST_F(Storage, FilesKeptForTheirFeatureAreNotServedGenerically) {
  auto conn = svc.app().database().Acquire();
  auto& files = svc.app().capabilities().Files();
  auto medical = files.StoreBytes(*conn, {.organization_id = org, .purpose = "medical", .generic_read = false},
                                  kPdfBytes, {.types = storage::PdfOnly()});
  EXPECT_EQ(c.Get(medical.url(), svc.Auth(token)).status, 404);
  EXPECT_EQ(c.Get("/api/storage/local/" + medical.local_path, svc.Auth(token)).status, 404);
  // Its feature still finds it, for its own permission-checked route.
  ASSERT_TRUE(files.Find(*conn, org, medical.storage_key));
  EXPECT_EQ(files.Read(*files.Find(*conn, org, medical.storage_key)), kPdfBytes);
}

TEST_F(Storage, SweepRemovesDeletedAndUnrecordedFiles) {
  auto up = UploadPhoto({{"dataBase64", kPngBase64}});
  std::string key(up.Json().at("storage_key").as_string());
  auto& files = svc.app().capabilities().Files();
  auto conn = svc.app().database().Acquire();
  files.Delete(*conn, other, key);  // not theirs: nothing happens
  EXPECT_EQ(c.Get("/api/storage/file/" + key, svc.Auth(token)).status, 200);
  files.Delete(*conn, org, key);
  EXPECT_EQ(c.Get("/api/storage/file/" + key, svc.Auth(token)).status, 404);
  // An orphan: a file whose recording rolled back.
  fs::create_directories(svc.data_dir() / "storage/ab");
  std::ofstream(svc.data_dir() / "storage/ab/abababababababababababababababab") << "x";
  // The sweep takes what is strictly older than its grace: let the clock move past the deletion.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(files.Sweep(*conn, std::chrono::hours(0)), 2);
  EXPECT_EQ(DiskFiles(), 0);
}

}  // namespace
}  // namespace halovarde::testing
