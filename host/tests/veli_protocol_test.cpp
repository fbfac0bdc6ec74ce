// open_veli against a scripted fake browser: a shell script stands in for the program (it writes
// the port file) and a loopback server speaks its DevTools endpoints, so every message on the
// wire, the close of an earlier browser and each failure can be checked exactly.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/json.hpp>
#include <condition_variable>
#include <sstream>

#include "test_support.h"
#include "veli_session.h"
#include "veli/open_veli.h"
#include "veli/websocket.h"

namespace halovarde::veli {
namespace {

namespace json = boost::json;

// Reads one masked client frame; empty at the end of the stream.
std::optional<std::string> ReadClientFrame(int fd) {
  unsigned char head[2];
  if (recv(fd, reinterpret_cast<char*>(head), 2, MSG_WAITALL) != 2) return std::nullopt;
  std::uint64_t len = head[1] & 0x7F;
  if (len >= 126) {
    unsigned char ext[8];
    const int n = len == 126 ? 2 : 8;
    if (recv(fd, reinterpret_cast<char*>(ext), n, MSG_WAITALL) != n) return std::nullopt;
    len = 0;
    for (int i = 0; i < n; ++i) len = (len << 8) | ext[i];
  }
  unsigned char mask[4];
  if (!(head[1] & 0x80) || recv(fd, reinterpret_cast<char*>(mask), 4, MSG_WAITALL) != 4) return std::nullopt;
  std::string payload(len, '\0');
  if (len && recv(fd, payload.data(), len, MSG_WAITALL) != static_cast<ssize_t>(len)) return std::nullopt;
  for (std::size_t i = 0; i < len; ++i) payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
  return payload;
}

class FakeBrowser {
 public:
  FakeBrowser()
      : server_([this](int fd) { Serve(fd); }) {}

  std::uint16_t port() const { return server_.port(); }
  std::atomic<bool> answering{true};       // /json/version answers
  std::atomic<bool> refuse_page{false};    // the page's WebSocket upgrade is refused
  std::atomic<int> list_requests{0};

  std::vector<std::string> PageMessages() { return Locked(page_messages_); }
  std::vector<std::string> BrowserMessages() { return Locked(browser_messages_); }
  bool WaitForPageMessages(std::size_t n) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return page_fd_ >= 0 && page_messages_.size() >= n; });
  }
  // Sends a close frame on the page connection, then waits until the host closes its side.
  bool ClosePageAndSeeHangUp() {
    std::unique_lock lock(mutex_);
    if (page_fd_ < 0) return false;
    test::SendAll(page_fd_, std::string("\x88\x00", 2));
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return page_hung_up_; });
  }
  // Whether the host has closed the page connection (without a close frame from here).
  bool PageHungUp() {
    std::lock_guard lock(mutex_);
    return page_hung_up_;
  }
  bool WaitForHangUp() {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return page_hung_up_; });
  }

 private:
  std::vector<std::string> Locked(const std::vector<std::string>& v) {
    std::lock_guard lock(mutex_);
    return v;
  }
  void Http(int fd, const std::string& body) {
    test::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  void Serve(int fd) {
    const std::string req = test::ReadRequest(fd);
    const std::string ws = "ws://127.0.0.1:" + std::to_string(port());
    if (req.starts_with("GET /json/version ")) {
      if (answering) Http(fd, R"({"Browser":"Fake/1","webSocketDebuggerUrl":")" + ws + R"(/devtools/browser/B1"})");
    } else if (req.starts_with("GET /json/list ")) {
      // The portal page appears on the third look, after a blank start page.
      const int n = ++list_requests;
      std::string list = R"([{"type":"page","url":"about:blank","webSocketDebuggerUrl":")" + ws + R"(/devtools/page/BLANK"})";
      if (n >= 3) {
        list += R"(,{"type":"page","url":"https://www.veli.example.fr/veli/Login.html","webSocketDebuggerUrl":")" + ws +
                R"(/devtools/page/P1"})";
      }
      Http(fd, list + "]");
    } else if (req.starts_with("GET /devtools/page/P1 ")) {
      if (refuse_page) return test::SendAll(fd, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
      test::SendAll(fd, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n");
      {
        std::lock_guard lock(mutex_);
        page_fd_ = fd;
      }
      while (auto frame = ReadClientFrame(fd)) {
        std::lock_guard lock(mutex_);
        page_messages_.push_back(*frame);
        cv_.notify_all();
      }
      std::lock_guard lock(mutex_);
      page_hung_up_ = true;
      page_fd_ = -1;
      cv_.notify_all();
    } else if (req.starts_with("GET /devtools/browser/B1 ")) {
      test::SendAll(fd, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n");
      if (auto frame = ReadClientFrame(fd)) {
        std::lock_guard lock(mutex_);
        browser_messages_.push_back(*frame);
        answering = false;  // the browser goes away
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> page_messages_, browser_messages_;
  int page_fd_ = -1;
  bool page_hung_up_ = false;
  test::LoopbackServer server_;
};

class VeliProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.profile = dir_ / "veli-edge";
    settings_.login_url = "https://www.veli.example.fr/veli/Login.html";
    settings_.close_grace = std::chrono::milliseconds(50);
    // The program: records its arguments and writes the port file, as the browser does.
    settings_.browser = test::HelperProgram("host_test_fake_browser");
    test::SetEnv("HALOVARDE_FAKE_BROWSER_ARGS", Utf8FromPath(dir_ / "args").c_str());
    test::SetEnv("HALOVARDE_FAKE_BROWSER_PORT", std::to_string(fake_.port()).c_str());
  }
  std::string Error(const std::string& script = "x") { return session_.Start(settings_, script); }
  std::vector<std::string> LaunchArgs() {
    std::vector<std::string> args;
    std::istringstream in(test::ReadAll(dir_ / "args"));
    for (std::string line; std::getline(in, line);) args.push_back(line);
    return args;
  }

  test::TempDir dir_;
  FakeBrowser fake_;
  VeliSettings settings_;
  test::VeliSession session_;  // last: stopped and joined first
};

TEST_F(VeliProtocolTest, SendsTheThreeMessagesToThePortalPageAndDrainsUntilClosed) {
  const std::string script = "document.querySelector(\"#eni\").value = 'O\\'Neil';\n/* é */";
  ASSERT_EQ(Error(script), "");
  ASSERT_TRUE(fake_.WaitForPageMessages(3));
  const json::string source(script);
  EXPECT_EQ(fake_.PageMessages(), (std::vector<std::string>{
                                      R"({"id":3,"method":"Page.enable"})",
                                      R"({"id":1,"method":"Page.addScriptToEvaluateOnNewDocument","params":{"source":)" +
                                          json::serialize(source) + "}}",
                                      R"({"id":2,"method":"Runtime.evaluate","params":{"expression":)" +
                                          json::serialize(source) + "}}"}));
  EXPECT_GE(fake_.list_requests.load(), 3);  // the blank page was not taken
  EXPECT_TRUE(fake_.ClosePageAndSeeHangUp());  // the draining thread ends and closes the socket
  const auto args = LaunchArgs();
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args.front(), "--user-data-dir=" + settings_.profile.string());
  EXPECT_EQ(args.back(), "--app=https://www.veli.example.fr/veli/Login.html");
}

TEST_F(VeliProtocolTest, ClosesTheEarlierBrowserFirst) {
  std::filesystem::create_directories(settings_.profile);
  test::WriteFile(settings_.profile / "DevToolsActivePort", std::to_string(fake_.port()) + "\n");
  // The earlier browser answers until it gets Browser.close; the new one uses the same fake.
  std::thread restore([&] {
    for (int i = 0; i < 500 && fake_.BrowserMessages().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    fake_.answering = true;
  });
  EXPECT_EQ(Error(), "");
  restore.join();
  EXPECT_EQ(fake_.BrowserMessages(), std::vector<std::string>{R"({"id":1,"method":"Browser.close"})"});
}

TEST_F(VeliProtocolTest, ReportsEachFailure) {
  fake_.refuse_page = true;
  EXPECT_EQ(Error(), kWsRefused);
  fake_.refuse_page = false;

  // Each case starts without an earlier browser.
  std::filesystem::remove(settings_.profile / "DevToolsActivePort");
  test::SetEnv("NO_PORT", "1");
  settings_.port_wait = std::chrono::milliseconds(600);
  EXPECT_EQ(Error(), kPortTimeout);
  test::SetEnv("NO_PORT", nullptr);

  std::filesystem::remove(settings_.profile / "DevToolsActivePort");
  settings_.port_wait = VeliSettings{}.port_wait;  // the port comes (a helper program may start slowly)
  settings_.login_url = "https://www.other.example.fr/";
  settings_.page_wait = std::chrono::milliseconds(600);
  EXPECT_EQ(Error(), kPageTimeout);  // only pages of other domains are listed
}

TEST_F(VeliProtocolTest, AStopEndsTheWaitForThePortAndTheDrainedConnection) {
  // The browser never writes its port file and the wait has no useful deadline: only the stop
  // ends it.
  test::SetEnv("NO_PORT", "1");
  settings_.port_wait = std::chrono::hours(1);
  auto waiting = session_.StartInBackground(settings_, "x");
  while (!std::filesystem::exists(dir_ / "args")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  session_.Stop();
  test::SetEnv("NO_PORT", nullptr);
  EXPECT_EQ(waiting.get(), kCancelled);

  // A registered session drains its connection until stopped; the stop closes it.
  test::VeliSession open;
  ASSERT_EQ(open.Start(settings_, "x"), "");
  ASSERT_TRUE(fake_.WaitForPageMessages(3));
  EXPECT_FALSE(fake_.PageHungUp());
  open.Stop();
  EXPECT_TRUE(fake_.WaitForHangUp());
}

}  // namespace
}  // namespace halovarde::veli
