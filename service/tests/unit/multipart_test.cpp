/*
 * Feeds multipart bodies to MultipartParser and checks what comes out: text fields in memory,
 * files written to a directory the test owns. A parser takes the body in pieces through Feed, then
 * Finish, and only then are the fields and files taken. The tests vary the size of the pieces,
 * break the syntax and exceed the limits. MultipartBoundary, which reads the delimiter from the
 * Content-Type header, is tested by itself.
 */
#include "core/http/multipart.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/http/api_error.h"
#include "core/ids.h"

namespace halovarde::http {
namespace {
namespace fs = std::filesystem;

class MultipartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("multipart-" + NewUuid());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // One field, one file and a trailing epilogue, delimited by "XyZ". The file name tries to climb
  // out of the directory on purpose.
  static std::string Body(const std::string& file_bytes) {
    return "--XyZ\r\n"
           "Content-Disposition: form-data; name=\"title\"\r\n\r\n"
           "Rapport été\r\n"
           "--XyZ\r\n"
           "Content-Disposition: form-data; name=\"file\"; filename=\"../../etc/passwd\"\r\n"
           "Content-Type: application/pdf\r\n\r\n" +
           file_bytes +
           "\r\n--XyZ--\r\nepilogue ignored";
  }
  static std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir_;
};

TEST_F(MultipartTest, ParsesFieldsAndFilesWhateverTheChunking) {
  // Bytes that start like a delimiter without being one must stay in the file.
  std::string file = "%PDF-1.7\r\n--Xy\r\n-\r\n--X" + std::string(100000, 'x') + "\r\n--";
  std::string body = Body(file);
  // Pieces of 1 byte split every delimiter between calls; the last size hands over the whole body
  // at once.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{64}, std::size_t{4096}, body.size()}) {
    MultipartParser p("XyZ", dir_);
    // substr shortens the final piece when fewer than chunk bytes remain.
    for (std::size_t i = 0; i < body.size(); i += chunk) p.Feed(std::string_view(body).substr(i, chunk));
    p.Finish();
    auto fields = p.TakeFields();
    auto files = p.TakeFiles();
    EXPECT_EQ(fields["title"], "Rapport été") << chunk;
    ASSERT_EQ(files.size(), 1u) << chunk;
    EXPECT_EQ(files[0].field, "file");
    EXPECT_EQ(files[0].filename, "../../etc/passwd");  // kept as metadata only
    // The file lies directly in the given directory, so the "../" in the client's name had no
    // effect on the path.
    EXPECT_EQ(files[0].path.parent_path(), dir_);
    EXPECT_EQ(files[0].content_type, "application/pdf");
    EXPECT_EQ(files[0].size, file.size());
    EXPECT_EQ(Slurp(files[0].path), file) << chunk;
    fs::remove(files[0].path);
  }
}

TEST_F(MultipartTest, RefusesMalformedBodiesAndCleansUp) {
  const std::vector<std::string> bad = {
      "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nvalue",           // never closed
      "--XyZ\r\nContent-Type: text/plain\r\n\r\nvalue\r\n--XyZ--",                  // no disposition
      "--XyZ\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\nv\r\n--XyZ--",    // not form-data
      "--XyZ\r\nContent-Disposition: form-data\r\n\r\nv\r\n--XyZ--",                 // no name
      "--XyZ\r\nContent-Disposition: form-data; name=\"a\r\n\r\nv\r\n--XyZ--",       // open quote
      "--XyZjunk\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nv\r\n--XyZ--",  // bad delimiter
      "no boundary at all",
  };
  for (const auto& body : bad) {
    {
      // The inner block destroys the parser before the directory is checked, so files removed by
      // its destructor count as cleaned up.
      MultipartParser p("XyZ", dir_);
      // Both calls are inside because a body that is never closed can only be recognised at
      // Finish.
      EXPECT_THROW({ p.Feed(body); p.Finish(); }, ApiError) << body;
    }
    EXPECT_TRUE(fs::is_empty(dir_)) << "temporary file left behind for: " << body;
  }
}

TEST_F(MultipartTest, EnforcesFieldAndPartLimits) {
  MultipartLimits limits;
  limits.max_field_bytes = 10;
  limits.max_parts = 2;
  {
    MultipartParser p("b", dir_, limits);
    // Caught by hand, as EXPECT_THROW would not show the status. The value has 20 bytes against a
    // limit of 10.
    try {
      p.Feed("--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n" + std::string(20, 'x') + "\r\n--b--");
      FAIL();
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status(), 413);
    }
  }
  // Ends with the delimiter that opens the next part, so copies can be joined: three parts against
  // a limit of two.
  std::string part = "Content-Disposition: form-data; name=\"a\"\r\n\r\nv\r\n--b\r\n";
  MultipartParser p("b", dir_, limits);
  EXPECT_THROW(p.Feed("--b\r\n" + part + part + part), ApiError);
}

TEST(MultipartBoundary, ReadsTheBoundaryOfFormDataOnly) {
  EXPECT_EQ(MultipartBoundary("multipart/form-data; boundary=abc"), "abc");
  // The media type is matched whatever its case, other parameters are passed over, and the quotes
  // are removed while the space inside them stays.
  EXPECT_EQ(MultipartBoundary("Multipart/Form-Data; charset=utf-8; boundary=\"a b\""), "a b");
  EXPECT_EQ(MultipartBoundary("multipart/mixed; boundary=abc"), std::nullopt);
  EXPECT_EQ(MultipartBoundary("multipart/form-data"), std::nullopt);
  EXPECT_EQ(MultipartBoundary("application/json"), std::nullopt);
}

}  // namespace
}  // namespace halovarde::http
