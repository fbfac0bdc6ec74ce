// The chart host over real HTTP: ranged reads of an archive, its tag, who may read it, and a
// file past 4 GiB sent from disk without the service's memory growing.
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "support/test_service.h"

namespace halovarde::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder and its own service. `content_` mirrors the bytes last written to
// FR.pmtiles, so that answers can be compared with it.
class ChartHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name make the folder unique, so tests run in parallel do not overwrite
    // each other's archive.
    folder_ = fs::temp_directory_path() / ("chart-host-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    WriteArchive(Pattern(20000, 1));
    TestServiceOptions options;
    // The service reads its charts from this test's folder, which already holds the FR archive
    // when the service is built.
    options.adjust_settings = [this](Settings& s) { s.ienc_dir = folder_; };
    svc_ = std::make_unique<TestService>(options);
  }
  void TearDown() override {
    // The service goes first, so that nothing still serves from the folder while it is deleted.
    svc_.reset();
    fs::remove_all(folder_);
  }
  // Eight fixed bytes, then pseudo-random ones up to `size`. The same seed gives the same bytes,
  // and two seeds give archives that differ in content.
  static std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes = "PMTiles\x03";
    std::mt19937 gen(seed);
    while (bytes.size() < size) bytes.push_back(static_cast<char>(gen()));
    return bytes;
  }
  void WriteArchive(const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the next request.
    std::ofstream(folder_ / "FR.pmtiles", std::ios::binary | std::ios::trunc) << bytes;
    content_ = bytes;
  }
  HttpResult Get(const Headers& headers, const std::string& method = "GET", const std::string& path = "/ienc/FR.pmtiles") {
    return svc_->client().Send(method, path, "", headers);
  }

  fs::path folder_;
  std::string content_;
  std::unique_ptr<TestService> svc_;
};

// Runs one table of requests against the 20000-byte archive; the tag and `accept-ranges` must be
// there whatever the status, 416 included.
TEST_F(ChartHost, AnswersOneRangeAsAPartAndTheRestAsTheWholeFile) {
  const std::string etag = Get({}).Header("etag");
  // A weak tag would start with W/ instead of the quote.
  ASSERT_EQ(etag.front(), '"') << "a strong tag";
  const std::string size = std::to_string(content_.size());
  struct Case {
    const char* what;
    std::string method;
    Headers headers;
    int status;
    std::string content_range;  // "" : none
    // For HEAD the length is 0, as no body comes back; the size it announces is checked apart,
    // below.
    std::size_t offset, length;  // the bytes answered
  };
  // Range ends are inclusive: 0-126 is 127 bytes, and the last 300 of 20000 are 19700-19999. Byte
  // 20000 is the first one past the end, hence 416 with the size alone. An If-Range tag that does
  // not match turns the range into a whole answer.
  const Case cases[] = {
      {"the header's 127 bytes", "GET", {{"Range", "bytes=0-126"}}, 206, "bytes 0-126/" + size, 0, 127},
      {"a suffix", "GET", {{"Range", "bytes=-300"}}, 206, "bytes 19700-19999/" + size, 19700, 300},
      {"an open end", "GET", {{"Range", "bytes=19990-"}}, 206, "bytes 19990-19999/" + size, 19990, 10},
      {"past the end", "GET", {{"Range", "bytes=20000-"}}, 416, "bytes */" + size, 0, 0},
      {"If-Range with an old tag", "GET", {{"Range", "bytes=0-126"}, {"If-Range", "\"4e20-1\""}}, 200, "", 0, 20000},
      {"If-Range with the current tag", "GET", {{"Range", "bytes=100-199"}, {"If-Range", etag}}, 206,
       "bytes 100-199/" + size, 100, 100},
      {"no range", "GET", {}, 200, "", 0, 20000},
      {"HEAD of a range", "HEAD", {{"Range", "bytes=0-126"}}, 206, "bytes 0-126/" + size, 0, 0},
      {"HEAD", "HEAD", {}, 200, "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = Get(c.headers, c.method);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.Header("content-range"), c.content_range);
    EXPECT_EQ(r.Header("etag"), etag);
    EXPECT_EQ(r.Header("accept-ranges"), "bytes");
    // The body of a 416 is no slice of the archive, so there is nothing to compare.
    if (c.status == 416) continue;
    EXPECT_EQ(r.body, content_.substr(c.offset, c.length));
    if (c.method == "HEAD") {
      // HEAD announces what the GET would have sent: 127 bytes for the range, 20000 for the whole
      // file.
      const std::size_t announced = c.status == 206 ? 127 : content_.size();
      EXPECT_EQ(r.Header("content-length"), std::to_string(announced));
    }
  }
}

// Guards a client that resumes a download: joining old bytes to a part of the new archive would
// give a corrupt file.
TEST_F(ChartHost, AReplacedArchiveHasANewTagAndAnOldIfRangeGetsItWhole) {
  const std::string old_tag = Get({}).Header("etag");
  EXPECT_EQ(Get({{"If-None-Match", old_tag}}).status, 304);
  // Size and content both change, from 20000 to 30000 bytes, while the service keeps running; the
  // new file must be seen without a restart.
  WriteArchive(Pattern(30000, 2));
  const auto r = Get({{"Range", "bytes=0-126"}, {"If-Range", old_tag}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, content_);
  EXPECT_NE(r.Header("etag"), old_tag);
  // The old tag no longer matches, so the same conditional request that gave 304 above now gets
  // the file.
  EXPECT_EQ(Get({{"If-None-Match", old_tag}}).status, 200);
}

TEST_F(ChartHost, ServesOnlyTheChartCountriesToAnyPage) {
  // Public: no token, any origin, the range headers readable by the page.
  const auto r = Get({{"Origin", "https://elsewhere.example"}, {"Range", "bytes=0-9"}});
  EXPECT_EQ(r.status, 206);
  EXPECT_EQ(r.Header("access-control-allow-origin"), "*");
  // A page on another origin can read these headers only if they are listed as exposed.
  for (const char* exposed : {"Content-Range", "ETag", "Accept-Ranges"})
    EXPECT_NE(r.Header("access-control-expose-headers").find(exposed), std::string::npos) << exposed;
  // Nothing but "<CC>.pmtiles" of the thirteen reaches the folder; a country without its file is 404.
  std::ofstream(folder_ / "XX.pmtiles") << "x";
  // This file and XX.pmtiles really exist in the folder, so their 404 shows that the name is
  // refused, not that the file is missing.
  std::ofstream(folder_ / "secret.txt") << "x";
  for (const char* path : {"/ienc/XX.pmtiles", "/ienc/fr.pmtiles", "/ienc/FR.pmtiles.bak", "/ienc/..%2Fsecret.txt",
                           "/ienc/secret.txt", "/ienc/FR", "/ienc/AT.pmtiles", "/ienc/"})
    EXPECT_EQ(Get({}, "GET", path).status, 404) << path;
  // The path is known but not for this method, hence 405 and not 404.
  EXPECT_EQ(svc_->client().Send("POST", "/ienc/FR.pmtiles", "{}", {{"Content-Type", "application/json"}}).status, 405);
}

// Resident memory of this whole process in KiB, from Linux's /proc. `stoul` skips the blanks after
// the six characters of "VmRSS:" and stops at the unit. Returns 0 when there is no such line.
std::size_t ResidentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
  return 0;
}

// Reads one ranged answer on a raw socket, keeping only the first bytes of its body: the test's
// own memory stays flat too, so the service's is what the resident size shows.
struct Streamed {
  // Status line and headers, without the blank line that ends them.
  std::string head;
  std::uint64_t body_bytes = 0;
  std::string body_start;
};
// Sends the request by hand and reads until the connection ends. Body bytes are counted as they
// arrive and dropped, except for the first 64, so a range of any length needs one 64 KiB buffer.
Streamed StreamRange(std::uint16_t port, const std::string& range) {
  namespace net = boost::asio;
  net::io_context ioc;
  net::ip::tcp::socket socket(ioc);
  socket.connect({net::ip::make_address("127.0.0.1"), port});
  // "Connection: close" makes the server end the connection after the answer; that end is what
  // stops the read loop.
  const std::string request = "GET /ienc/NL.pmtiles HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: " + range +
                              "\r\nConnection: close\r\n\r\n";
  net::write(socket, net::buffer(request));
  Streamed out;
  std::vector<char> buf(64 * 1024);
  boost::system::error_code ec;
  bool in_body = false;
  for (;;) {
    const std::size_t n = socket.read_some(net::buffer(buf), ec);
    std::string_view chunk(buf.data(), n);
    if (!in_body) {
      // The blank line may be split over two reads, so it is searched for in all that has arrived,
      // not in the last chunk.
      out.head.append(chunk);
      const auto end = out.head.find("\r\n\r\n");
      if (end == std::string::npos) {
        if (ec) break;
        continue;
      }
      in_body = true;
      // From here `chunk` points into `out.head`, so its bytes are copied and counted before the
      // head is cut at `end`. The 4 skips the blank line's own characters.
      chunk = std::string_view(out.head).substr(end + 4);
      out.body_start = std::string(chunk.substr(0, 64));
      out.body_bytes = chunk.size();
      out.head.resize(end);
    } else {
      if (out.body_start.size() < 64) out.body_start += std::string(chunk.substr(0, 64 - out.body_start.size()));
      out.body_bytes += n;
    }
    // Checked after the bytes are counted, so that those delivered along with an error are not
    // lost.
    if (ec) break;
  }
  return out;
}

// Checks offsets that do not fit in 32 bits, first with a small part whose bytes are known, then
// with a long one during which memory is measured.
TEST_F(ChartHost, SendsPartsPastFourGibibytesOfASparseFiveGibibyteFileFromDisk) {
  constexpr std::uint64_t kSize = 5ull << 30;
  // Byte 4418424085. An offset cut to 32 bits would land on 123456789, where the file holds only
  // zeros, so the mark would not come back.
  constexpr std::uint64_t kMarkAt = (4ull << 30) + 123456789;
  const fs::path big = folder_ / "NL.pmtiles";
  const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // Extends the file without writing it: the gap takes next to no disk space where sparse files
  // are supported, and reads as zeros.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSize)), 0);
  const std::string mark = "past four gibibytes";
  ASSERT_EQ(::pwrite(fd, mark.data(), mark.size(), static_cast<off_t>(kMarkAt)), static_cast<ssize_t>(mark.size()));
  ::close(fd);

  // The last byte of a range is inclusive, hence the -1: the 19 bytes of the mark are
  // 4418424085-4418424103.
  const std::string first = std::to_string(kMarkAt), last = std::to_string(kMarkAt + mark.size() - 1);
  const auto small = Get({{"Range", "bytes=" + first + "-" + last}}, "GET", "/ienc/NL.pmtiles");
  EXPECT_EQ(small.status, 206);
  EXPECT_EQ(small.body, mark);
  EXPECT_EQ(small.Header("content-range"), "bytes " + first + "-" + last + "/" + std::to_string(kSize));

  // 256 MiB from the mark on: streamed, the resident size grows by far less than what was sent.
  constexpr std::uint64_t kLength = 256ull << 20;
  StreamRange(svc_->port(), "bytes=0-1048575");  // the server's buffers and threads warmed up
  const std::size_t before = ResidentKib();
  // The range ends at byte 4686859540, before the file's end at 5368709120, so the full 256 MiB
  // must arrive.
  const auto streamed = StreamRange(svc_->port(), "bytes=" + first + "-" + std::to_string(kMarkAt + kLength - 1));
  const std::size_t after = ResidentKib();
  EXPECT_NE(streamed.head.find(" 206 "), std::string::npos) << streamed.head;
  EXPECT_EQ(streamed.body_bytes, kLength);
  EXPECT_EQ(streamed.body_start.substr(0, mark.size()), mark);
  // The margin is 32 MiB, an eighth of what was sent; holding the range in memory would exceed it.
  EXPECT_LT(after, before + 32 * 1024) << "resident KiB before " << before << ", after " << after;
}

}  // namespace
}  // namespace halovarde::testing
