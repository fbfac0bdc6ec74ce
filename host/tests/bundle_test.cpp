/*
 * Packs small folders into one blob file, parses the blob back into a table and checks what the
 * table answers. The fixture fills an assets folder and a client folder, and Pack turns them into
 * stats_, blob_ and table_, which the tests then query. A test that changes the folders has to
 * call Pack again before the table shows it. The last two tests stand apart: one feeds damaged
 * blobs to the parser, the other turns URLs into request paths.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "bundle/bundle.h"
#include "packer.h"
#include "test_support.h"

namespace halovarde {
namespace {

using test::TempDir;
using test::WriteFile;

class BundleTest : public ::testing::Test {
 protected:
  // Both folders get an index.html, with different titles, so the served bytes show which one was
  // packed. The .pmtiles content steps through the byte values, i = 1 giving 239 and i = 2 giving
  // 222, so it holds zeros and other non-text bytes.
  void SetUp() override {
    WriteFile(assets_ / "index.html", "<!doctype html><title>shell from assets</title>");
    WriteFile(assets_ / "svg/03_icon.svg", "<svg/>");
    WriteFile(assets_ / "locales/fr.json", R"({"a":"é"})");
    WriteFile(client_ / "index.html", "<!doctype html><title>Halovarde</title><div id=root></div>");
    WriteFile(client_ / "assets/app-1234.js", std::string(100000, 'x') + "console.log(1)");
    WriteFile(client_ / "about.html", "about page");
    WriteFile(client_ / "docs/index.html", "docs index");
    std::string binary;
    for (int i = 0; i < 70000; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xff));
    WriteFile(client_ / "ienc/FR.pmtiles", binary);
    Pack();
  }

  void Pack() {
    // The folder order matters: for a path present in both, the later folder's file is the one
    // packed, here the client's.
    stats_ = pack::PackFolders({assets_.path(), client_.path()}, blob_path(), 4);
    blob_ = test::ReadAll(blob_path());
    // Parse gets only a pointer and a size into blob_, so blob_ is filled first and, being
    // declared before table_, is destroyed after it.
    table_ = bundle::AssetTable::Parse({reinterpret_cast<const std::uint8_t*>(blob_.data()), blob_.size()});
  }
  std::filesystem::path blob_path() const { return out_ / "bundle.bin"; }

  TempDir assets_, client_, out_;
  std::string blob_;
  bundle::AssetTable table_;
  pack::PackStats stats_;
};

TEST_F(BundleTest, ResolvesFilesRoutesAndFallbacks) {
  struct Case { const char* request; const char* served; };
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/assets/app-1234.js", "/assets/app-1234.js"},
      {"/about", "/about.html"},            // path + ".html"
      {"/docs", "/docs/index.html"},        // path + "/index.html"
      {"/docs/", "/docs/index.html"},
      {"/armateur/voyages", "/index.html"}, // a client route: the page shell
      {"/../../etc/passwd", "/index.html"}, // not a file of the table
      {"/assets/missing.js", "/index.html"},
  };
  for (const Case& c : cases) {
    auto resolved = table_.ResolvePath(c.request);
    // Stops the test before an empty result would be dereferenced.
    ASSERT_TRUE(resolved) << c.request;
    EXPECT_EQ(*resolved, c.served) << c.request;
  }
}

TEST_F(BundleTest, ServesBytesAsBuiltWithTypesAndClientWinsOverAssets) {
  // Three asset files and five client files share one path, /index.html, so 3 + 5 - 1 = 7 entries.
  EXPECT_EQ(table_.entries().size(), 7u);
  auto shell = table_.Serve("/armateur/voyages");
  EXPECT_EQ(shell.bytes, test::ReadAll(client_ / "index.html"));
  EXPECT_EQ(shell.mime, "text/html; charset=utf-8");
  for (const char* path : {"/assets/app-1234.js", "/ienc/FR.pmtiles", "/locales/fr.json", "/svg/03_icon.svg"}) {
    // Only the locales and svg files come from assets_. The + 1 skips the leading slash, because
    // appending an absolute path would discard the folder in front of it.
    const auto source = std::string(path).starts_with("/locales") || std::string(path).starts_with("/svg")
                            ? assets_.path() / (path + 1)
                            : client_.path() / (path + 1);
    EXPECT_EQ(table_.Serve(path).bytes, test::ReadAll(source)) << path;
  }
  EXPECT_EQ(table_.Serve("/assets/app-1234.js").mime, "text/javascript; charset=utf-8");
  EXPECT_EQ(table_.Serve("/svg/03_icon.svg").mime, "image/svg+xml");
  EXPECT_EQ(table_.Serve("/ienc/FR.pmtiles").mime, "application/octet-stream");
  // These three paths are not in the table: the type is worked out from the path alone.
  EXPECT_EQ(bundle::MimeForPath("/fonts/geist/Geist-Variable.woff2"), "font/woff2");
  EXPECT_EQ(bundle::MimeForPath("/pdfjs-wasm/openjpeg.wasm"), "application/wasm");
  EXPECT_EQ(bundle::MimeForPath("/assets/pdf.worker.min.mjs"), "text/javascript; charset=utf-8");
}

TEST_F(BundleTest, WithoutIndexNothingIsFound) {
  // Both copies have to go, since either one would still be packed as /index.html and serve as the
  // fallback.
  std::filesystem::remove(assets_ / "index.html");
  std::filesystem::remove(client_ / "index.html");
  Pack();
  EXPECT_FALSE(table_.ResolvePath("/armateur/voyages"));
  try {
    table_.Serve("/armateur/voyages");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "asset not found: /armateur/voyages");
  }
  // Only the page shell is lost: /about still reaches /about.html through its suffix rule.
  EXPECT_EQ(table_.Serve("/about").bytes, "about page");
}

TEST_F(BundleTest, RepacksOnlyWhatChanged) {
  EXPECT_TRUE(stats_.written);
  // The file time tells a blob left alone from one rewritten with the same bytes.
  const auto mtime = std::filesystem::last_write_time(blob_path());
  Pack();
  EXPECT_FALSE(stats_.written);
  EXPECT_EQ(stats_.compressed_now, 0u);
  EXPECT_EQ(std::filesystem::last_write_time(blob_path()), mtime);

  WriteFile(client_ / "assets/app-5678.js", "new chunk");  // a client rebuild adds a chunk
  std::filesystem::remove(client_ / "about.html");
  Pack();
  EXPECT_TRUE(stats_.written);
  // The blob again holds seven entries, but only the added chunk had to be compressed; the six
  // unchanged files were not.
  EXPECT_EQ(stats_.compressed_now, 1u);
  EXPECT_EQ(table_.Serve("/assets/app-5678.js").bytes, "new chunk");
  // With its entry gone, the path is treated like any client route.
  EXPECT_EQ(*table_.ResolvePath("/about"), "/index.html");
}

// The client build leaves "<file>.br" and "<file>.gz" beside its text files: the brotli copy is
// packed as the file's stream, byte for byte, and neither copy becomes an entry of its own.
TEST_F(BundleTest, TakesTheBuildsBrotliCopyAndPacksNoCopyAsAnEntry) {
  const std::string script = test::ReadAll(client_ / "assets/app-1234.js");
  std::string copy(BrotliEncoderMaxCompressedSize(script.size()), '\0');
  // Goes in as the capacity of the buffer and comes out as the length of the stream.
  std::size_t copy_size = copy.size();
  ASSERT_TRUE(BrotliEncoderCompress(2, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, script.size(),
                                    reinterpret_cast<const std::uint8_t*>(script.data()), &copy_size,
                                    reinterpret_cast<std::uint8_t*>(copy.data())));
  // Cuts off the unused tail, which would otherwise be written to the .br file as trailing zeros.
  copy.resize(copy_size);
  WriteFile(client_ / "assets/app-1234.js", script);  // rebuilt, with its copies after it
  WriteFile(client_ / "assets/app-1234.js.br", copy);
  WriteFile(client_ / "assets/app-1234.js.gz", "gzip bytes");
  WriteFile(client_ / "archive.gz", "a download of its own");  // no file beside it: an entry
  // The rebuild is later than the first pack even where file times count whole seconds (Windows).
  const auto rebuilt = std::filesystem::last_write_time(client_ / "assets/app-1234.js") + std::chrono::seconds(2);
  // The script's content is the same as at the first pack, so its later time and the copies beside
  // it are what has changed. The brotli copy gets the same time and is therefore not older than
  // its script.
  std::filesystem::last_write_time(client_ / "assets/app-1234.js", rebuilt);
  std::filesystem::last_write_time(client_ / "assets/app-1234.js.br", rebuilt);
  Pack();

  EXPECT_EQ(table_.Find("/assets/app-1234.js.br"), nullptr);
  EXPECT_EQ(table_.Find("/assets/app-1234.js.gz"), nullptr);
  ASSERT_NE(table_.Find("/archive.gz"), nullptr);
  const auto* entry = table_.Find("/assets/app-1234.js");
  ASSERT_NE(entry, nullptr);
  // Compares the compressed streams themselves; the check after it shows that the stream still
  // decodes to the script.
  EXPECT_EQ(std::string(entry->compressed.begin(), entry->compressed.end()), copy);
  EXPECT_EQ(table_.Serve("/assets/app-1234.js").bytes, script);
}

TEST(BundleFormat, RejectsCorruptBlobs) {
  TempDir dir;
  WriteFile(dir / "a.txt", "hello");
  // A second folder keeps the blob out of the folder being packed.
  TempDir out;
  pack::PackFolders({dir.path()}, out / "b.bin", 1);
  std::string blob = test::ReadAll(out / "b.bin");
  auto parse = [](const std::string& b) {
    return bundle::AssetTable::Parse({reinterpret_cast<const std::uint8_t*>(b.data()), b.size()});
  };
  // The intact blob has to parse first, so that the two failures below can only come from the
  // damage.
  EXPECT_NO_THROW(parse(blob));
  // Overwrites the first eight bytes and keeps the length; the next case keeps the start and loses
  // the last three bytes.
  EXPECT_THROW(parse("XXXXXXXX" + blob.substr(8)), std::runtime_error);
  EXPECT_THROW(parse(blob.substr(0, blob.size() - 3)), std::runtime_error);
}

// The scheme and host are dropped, an empty path becomes "/", and the query and fragment are cut
// off. Percent escapes are decoded, %20 to a space, but %zz stays as written because z is no hex
// digit.
TEST(RequestPath, FromUrls) {
  struct Case { const char* url; const char* path; };
  const Case cases[] = {
      {"halovarde://app/index.html", "/index.html"},
      {"halovarde://app/", "/"},
      {"halovarde://app", "/"},
      {"halovarde://app/armateur/voyages?tab=2#x", "/armateur/voyages"},
      {"halovarde://app/fonts/a%20b.woff2", "/fonts/a b.woff2"},
      {"halovarde://app/bad%zz", "/bad%zz"},
  };
  for (const Case& c : cases) EXPECT_EQ(bundle::RequestPathFromUrl(c.url), c.path) << c.url;
}

}  // namespace
}  // namespace halovarde
