/*
 * Checks the parts of the VELI code that can be tried without a browser, from the DevTools HTTP
 * and WebSocket code to window placement, the browser's arguments, the choice of the portal page
 * and the reading of settings. The parsers take their input from a MemoryReader, which can cut it
 * into small reads as a socket would and tells how far a parser got. Code that opens its own
 * connection talks to a loopback server whose handler records the request and sends a fixed answer
 * or none. Failures are told apart by the text of the VeliError, so those texts are part of what
 * is checked.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/browser.h"
#include "test_support.h"
#include "veli/devtools_http.h"
#include "veli/open_veli.h"
#include "veli/placement.h"
#include "veli/websocket.h"

namespace halovarde::veli {
namespace {

// Bytes from memory, handed out in pieces of at most `chunk`.
class MemoryReader final : public ByteReader {
 public:
  // The default piece of 1 MiB hands a short input over in one read; a small chunk forces short
  // reads, so a parser that expects a full buffer from one call fails.
  explicit MemoryReader(std::string data, std::size_t chunk = 1 << 20) : data_(std::move(data)), chunk_(chunk) {}
  // Once the data is used up the minimum is 0, and a result of 0 means the end of the stream, as
  // with a socket closed by the peer.
  std::size_t Read(void* buf, std::size_t n) override {
    n = std::min({n, chunk_, data_.size() - pos_});
    std::memcpy(buf, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  // Shows whether a parser stopped exactly at the end of its message or took bytes that belong to
  // what follows.
  std::size_t consumed() const { return pos_; }

 private:
  std::string data_;
  std::size_t chunk_, pos_ = 0;
};

// Gives "" for a response that parses, else the error's text; an exception of another type is not
// caught and fails the test.
std::string ErrorOf(const std::string& response) {
  MemoryReader in(response);
  try {
    ReadHttpResponse(in);
    return "";
  } catch (const VeliError& e) {
    return e.what();
  }
}

TEST(DevtoolsHttp, ReadsBodiesSizedByContentLength) {
  // Pieces of 3 bytes split the header names and the blank line across reads. The name in capitals
  // and the spaces around 7 must not matter, and the body ends after 7 bytes, before "trailing".
  MemoryReader in("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nCONTENT-LENGTH:  7 \r\n\r\n{\"a\":1}trailing", 3);
  EXPECT_EQ(ReadHttpResponse(in), "{\"a\":1}");
  MemoryReader not_found("HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno");  // status not examined
  EXPECT_EQ(ReadHttpResponse(not_found), "no");
  // The length counts bytes as sent: a, FF, C3 A9 and z make 5. The invalid FF is replaced by the
  // three bytes of U+FFFD only afterwards, so the result is 7 bytes long.
  MemoryReader bad_utf8("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\na\xff\xc3\xa9z");
  EXPECT_EQ(ReadHttpResponse(bad_utf8), "a\xEF\xBF\xBD\xC3\xA9z");
}

TEST(DevtoolsHttp, EnforcesItsLimitsAndErrors) {
  const std::string status = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nX: ";
  auto padded = [&](std::size_t total) {  // a header block of exactly `total` bytes
    // The 4 is the closing blank line, "\r\n\r\n". The total must be at least status.size() + 4,
    // or the unsigned subtraction wraps.
    return status + std::string(total - status.size() - 4, 'a') + "\r\n\r\n";
  };
  // The limit is inclusive and counts the blank line: a block of kMaxHeaderBytes passes and one
  // more byte fails.
  EXPECT_EQ(ErrorOf(padded(kMaxHeaderBytes)), "");
  EXPECT_EQ(ErrorOf(padded(kMaxHeaderBytes + 1)), kHeaderTooLong);
  // No blank line ever comes. The reader must give up at its limit; reading on to the end would
  // report kClosedEarly instead.
  EXPECT_EQ(ErrorOf("HTTP/1.1 200 OK\r\n" + std::string(20000, 'h')), kHeaderTooLong);
  EXPECT_EQ(ErrorOf("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nbody"), kNoLength);
  EXPECT_EQ(ErrorOf("HTTP/1.1 200 OK\r\nContent-Length: ten\r\n\r\nbody"), kNoLength);
  EXPECT_EQ(ErrorOf("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nbody"), kNoLength);
  // The header's name has to match as a whole, so a name that merely ends in Content-Length gives
  // no length.
  EXPECT_EQ(ErrorOf("HTTP/1.1 200 OK\r\nX-Content-Length: 4\r\n\r\nbody"), kNoLength);
  // This length does not fit in 32 bits but is a valid number, so the error is the missing body
  // and not the length.
  EXPECT_EQ(ErrorOf("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nbody"), kClosedEarly);
  EXPECT_EQ(ErrorOf("HTTP/1.1 200 OK\r\nContent-Le"), kClosedEarly);
}

TEST(DevtoolsHttp, GetsOverLoopbackWithTheExactRequest) {
  std::string seen;
  test::LoopbackServer server([&](int fd) {
    // Stored before the answer is sent, so the request is complete by the time HttpGet returns.
    seen = test::ReadRequest(fd);
    test::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\npong");
  });
  EXPECT_EQ(HttpGet(server.port(), "/json/version"), "pong");
  EXPECT_EQ(seen, "GET /json/version HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                      "\r\nConnection: close\r\n\r\n");
}

TEST(DevtoolsHttp, TimesOutASilentServerAndReportsRefusedConnections) {
  test::LoopbackServer silent([](int fd) {
    test::ReadRequest(fd);
    // The server must stay silent for longer than the client waits, about 3 seconds; otherwise the
    // connection would end before the timeout is seen. The lower bound of 2900 ms below leaves
    // some room for timer precision.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(HttpGet(silent.port(), "/json/version"), VeliError);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));

  // The port of a server that has just been destroyed: it was valid a moment ago and nobody
  // listens on it now, so connecting is refused at once.
  std::uint16_t closed_port;
  { test::LoopbackServer gone([](int) {}); closed_port = gone.port(); }
  try {
    HttpGet(closed_port, "/json/version");
    FAIL();
  } catch (const VeliError& e) {
    EXPECT_STREQ(e.what(), "Connection refused");
  }
}

TEST(WebSocketFrames, EncodesEachLengthFormAndMasks) {
  // Four different bytes, so a mask applied from the wrong position shows up in the payload.
  const std::array<std::uint8_t, 4> mask = {0x11, 0x22, 0x33, 0x44};
  struct Case { std::size_t length; std::size_t header; };
  // Two bytes and the 4-byte mask make 6. From 126 on the length takes 2 more bytes (8), and from
  // 65536 on it takes 8 more (14). The cases sit on both sides of each boundary.
  for (const Case c : {Case{0, 6}, Case{125, 6}, Case{126, 8}, Case{65535, 8}, Case{65536, 14}}) {
    std::string payload(c.length, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>('a' + i % 26);
    const std::string frame = EncodeTextFrame(payload, mask);
    ASSERT_EQ(frame.size(), c.header + c.length) << c.length;
    // 0x81 is the final-fragment bit with opcode 1, a text frame.
    EXPECT_EQ(static_cast<std::uint8_t>(frame[0]), 0x81);
    EXPECT_EQ(static_cast<std::uint8_t>(frame[1]) & 0x80, 0x80) << "mask bit";
    MemoryReader in(frame);
    auto header = ReadFrameHeader(in);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->fin);
    EXPECT_EQ(header->opcode, 1);
    EXPECT_TRUE(header->masked);
    EXPECT_EQ(header->length, c.length);
    // Reading the header must also take the mask and leave the stream at the first payload byte.
    EXPECT_EQ(in.consumed(), c.header);
    for (std::size_t i = 0; i < c.length; ++i) {
      ASSERT_EQ(static_cast<std::uint8_t>(frame[c.header + i]), static_cast<std::uint8_t>(payload[i]) ^ mask[i % 4]);
    }
  }
  const std::string f126 = EncodeTextFrame(std::string(126, 'x'), mask);
  EXPECT_EQ(static_cast<std::uint8_t>(f126[1]), 0x80 | 126);
  // The extended length is big-endian: 126 is 00 7E, and 65536 below is 01 00 00 in the last three
  // of eight bytes.
  EXPECT_EQ(f126.substr(2, 2), std::string("\x00\x7e", 2));
  const std::string f64k = EncodeTextFrame(std::string(65536, 'x'), mask);
  EXPECT_EQ(static_cast<std::uint8_t>(f64k[1]), 0x80 | 127);
  EXPECT_EQ(f64k.substr(2, 8), std::string("\x00\x00\x00\x00\x00\x01\x00\x00", 8));
}

TEST(WebSocketFrames, DrainsServerFramesUntilClose) {
  std::string stream;
  // Server frames carry no mask. One frame for each length form follows: 5 bytes of text, 200
  // bytes of binary (00 C8), then 65536 bytes, which need many reads of 1000. 88 00 is an empty
  // close frame.
  stream += std::string("\x81\x05hello", 7);
  stream += std::string("\x82\x7e\x00\xc8", 4) + std::string(200, 'b');
  stream += std::string("\x81\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10) + std::string(65536, 'c');
  stream += std::string("\x88\x00", 2);
  stream += "never read";
  MemoryReader in(stream, 1000);
  DrainFrames(in);
  // The 10 bytes of "never read" stay in the stream: draining ends with the close frame.
  EXPECT_EQ(in.consumed(), stream.size() - 10);
  // The header promises 4096 bytes (10 00) and 5 follow. Draining must return at the end of the
  // stream, neither throwing nor repeating reads that give 0.
  MemoryReader cut(std::string("\x81\x7e\x10\x00", 4) + "short");  // ends mid-payload
  DrainFrames(cut);
}

TEST(WebSocketHandshake, AcceptsOnly101) {
  std::string seen;
  // One server answers all three attempts; its reply is exchanged through this shared string, and
  // only after the previous Connect has returned.
  auto answer = std::make_shared<std::string>();
  test::LoopbackServer server([&, answer](int fd) {
    seen = test::ReadRequest(fd);
    test::SendAll(fd, *answer);
  });
  *answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n";
  EXPECT_NO_THROW(WebSocketClient::Connect(server.port(), "/devtools/page/ABC"));
  EXPECT_EQ(seen, "GET /devtools/page/ABC HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                      "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " +
                      std::string(kHandshakeKey) + "\r\nSec-WebSocket-Version: 13\r\n\r\n");
  *answer = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
  try {
    WebSocketClient::Connect(server.port(), "/devtools/page/ABC");
    FAIL();
  } catch (const VeliError& e) {
    EXPECT_STREQ(e.what(), kWsRefused);
  }
  *answer = "HTTP/1.1 101 OK\r\nX: " + std::string(9000, 'x');
  // The status is 101, but the header goes on without a blank line, so the length limit decides
  // and not the status.
  try {
    WebSocketClient::Connect(server.port(), "/devtools/page/ABC");
    FAIL();
  } catch (const VeliError& e) {
    EXPECT_STREQ(e.what(), kWsHeaderTooLong);
  }
}

TEST(WebSocketHandshake, GivesUpOnASilentBrowser) {
  test::LoopbackServer silent([](int fd) {
    test::ReadRequest(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  });
  try {
    WebSocketClient::Connect(silent.port(), "/devtools/page/ABC");
    FAIL();
  } catch (const VeliError& e) {
    EXPECT_EQ(e.what(), test::kReceiveTimedOut);
  }
}

TEST(Placement, FollowsTheMonitorArithmetic) {
  struct Case { platform::MonitorInfo m; std::int32_t left, top, width, height; };
  // The window takes the right 60 % of the monitor at full height, in units divided by the scale,
  // with fractions dropped. In the last case 1366 / 1.5 gives 910, of which 60 % is 546, leaving
  // 364 on the left. In the fourth, -1280 / 1.25 is -1024 and the width 614, so the left edge is
  // -614.
  const Case cases[] = {
      {{0, 0, 1920, 1080, 1.0}, 768, 0, 1152, 1080},
      {{0, 0, 2880, 1800, 2.0}, 576, 0, 864, 900},
      {{1920, 0, 2560, 1440, 1.0}, 1920 + 2560 - 1536, 0, 1536, 1440},
      {{-1280, 200, 1280, 1024, 1.25}, -1024 + 1024 - 614, 160, 614, 819},
      {{0, 0, 1366, 768, 1.5}, 364, 0, 546, 512},
  };
  for (const Case& c : cases) {
    Placement p = ComputePlacement(c.m);
    // Both are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(p.left && p.top);
    EXPECT_EQ(*p.left, c.left) << c.m.width;
    EXPECT_EQ(*p.top, c.top) << c.m.width;
    EXPECT_EQ(p.width, c.width) << c.m.width;
    EXPECT_EQ(p.height, c.height) << c.m.width;
  }
  // At scale 0.5 the monitor is 4,000,000,000 wide and 60 % of it is 2,400,000,000, above
  // INT32_MAX. The result is clamped last: clamping before taking 60 % would give a smaller width.
  Placement huge = ComputePlacement(platform::MonitorInfo{2000000000, 0, 2000000000, 100, 0.5});
  EXPECT_EQ(*huge.left, INT32_MAX);
  EXPECT_EQ(huge.width, INT32_MAX);
  Placement none = ComputePlacement(std::nullopt);
  EXPECT_FALSE(none.left);
  EXPECT_EQ(none.width, 1280);
  EXPECT_EQ(none.height, 900);
}

TEST(BrowserCommandLine, HasTheSwitchesInOrder) {
  Placement p;
  p.left = 768;
  p.top = 0;
  p.width = 1152;
  p.height = 1080;
  // Port 0 lets the browser choose a free port, which it then writes to its port file. Extra
  // arguments go after the window switches and before --app, which stays last.
  const std::vector<std::string> expected = {
      "--user-data-dir=/home/u/.local/share/Halovarde/veli-edge", "--remote-debugging-port=0", "--no-first-run",
      "--disable-sync", "--disable-extensions",
      "--disable-features=msImplicitSignin,msEdgeSyncConsent,msSignInOnStartup", "--no-service-autorun",
      "--no-default-browser-check", "--window-position=768,0", "--window-size=1152,1080", "--no-sandbox",
      "--app=https://www.veli.example/veli/Login.html"};
  EXPECT_EQ(BrowserArguments("/home/u/.local/share/Halovarde/veli-edge", p,
                             "https://www.veli.example/veli/Login.html", {"--no-sandbox"}),
            expected);
  // Without a left and top there is no --window-position, so the size moves up to index 8. Of the
  // 12 arguments above, that switch and the extra one are gone, leaving 10.
  auto plain = BrowserArguments("/p", Placement{}, "https://x.y/", {});
  EXPECT_EQ(plain[8], "--window-size=1280,900");
  EXPECT_EQ(plain.size(), 10u);
}

TEST(PortalTarget, TakesOnlyAPortalPageWithADebuggerUrl) {
  // Each of the first four entries fails a single condition: a blank page, a service worker,
  // another domain, and a portal page without a debugger URL. The portal page itself comes last,
  // so taking the first entry is not enough.
  const std::string list = R"([
    {"type":"page","url":"about:blank","webSocketDebuggerUrl":"ws://127.0.0.1:1/devtools/page/BLANK"},
    {"type":"service_worker","url":"https://www.veli.vnf.example/sw.js","webSocketDebuggerUrl":"ws://127.0.0.1:1/devtools/page/SW"},
    {"type":"page","url":"https://login.other.example/","webSocketDebuggerUrl":"ws://127.0.0.1:1/devtools/page/OTHER"},
    {"type":"page","url":"https://www.veli.vnf.example/veli/Login.html"},
    {"type":"page","url":"https://www.veli.vnf.example/veli/Login.html","webSocketDebuggerUrl":"ws://127.0.0.1:1/devtools/page/VELI"}
  ])";
  EXPECT_EQ(SelectPortalTarget(list, "veli.vnf.example"), "ws://127.0.0.1:1/devtools/page/VELI");
  EXPECT_FALSE(SelectPortalTarget(R"([{"type":"page","url":"about:blank","webSocketDebuggerUrl":"ws://x/devtools/page/B"}])",
                                  "veli.vnf.example"));
  // A list of the wrong shape or no JSON at all counts as no target, not as an error.
  EXPECT_FALSE(SelectPortalTarget("{}", "veli.vnf.example"));
  EXPECT_FALSE(SelectPortalTarget("not json", "veli.vnf.example"));
}

TEST(VeliSettings, DomainPortFileAndEdgeLocations) {
  EXPECT_EQ(PortalDomain("https://www.veli.vnf.example/veli/Login.html"), "veli.vnf.example");
  EXPECT_EQ(PortalDomain("http://www.veli.localhost:8123/veli/Login.html"), "veli.localhost");
  EXPECT_EQ(PortalDomain("http://localhost:80/"), "localhost");
  EXPECT_EQ(DevtoolsPath("ws://127.0.0.1:9222/devtools/page/AB12"), "/devtools/page/AB12");
  EXPECT_EQ(DevtoolsPath("ws://127.0.0.1:9222/other"), "");

  test::TempDir profile;
  EXPECT_FALSE(ReadPortFile(profile.path()));
  // The port stands on the first line, with blanks and a carriage return around it ignored. 65536
  // is one more than 16 bits hold, and it is refused like 0, text and an empty file.
  for (const auto& [text, port] : std::vector<std::pair<std::string, std::optional<std::uint16_t>>>{
           {"9222\n/devtools/browser/abc\n", 9222}, {"  40123 \r\n", 40123}, {"65536\n", std::nullopt},
           {"0\n", std::nullopt}, {"port\n", std::nullopt}, {"", std::nullopt}}) {
    test::WriteFile(profile / "DevToolsActivePort", text);
    EXPECT_EQ(ReadPortFile(profile.path()), port) << text;
  }

  // Passed in place of the real environment, so the expected paths are the same on every machine.
  // Other variables read as unset and add no candidate.
  auto env = [](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "ProgramFiles") return "C:\\Program Files";
    if (std::string(name) == "LOCALAPPDATA") return "C:\\Users\\O'Neil\\AppData\\Local";
    return std::nullopt;
  };
  const std::vector<std::filesystem::path> expected = {
      "C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe",
      "C:\\Users\\O'Neil\\AppData\\Local\\Microsoft\\Edge\\Application\\msedge.exe"};
  EXPECT_EQ(platform::EdgeCandidates(env), expected);
}

}  // namespace
}  // namespace halovarde::veli
