// open_veli against a real headless Chromium, with a loopback HTTP server standing in for the
// portal. The fill-in script reports every page it runs in by requesting /mark?<path>.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <mutex>

#include "common/files.h"
#include "platform/browser.h"
#include "platform/system.h"
#include "test_support.h"
#include "veli_session.h"
#include "veli/devtools_http.h"
#include "veli/open_veli.h"
#include "veli/websocket.h"

namespace halovarde::veli {
namespace {

namespace json = boost::json;

class Portal {
 public:
  Portal()
      : server_([this](int fd) {
          const std::string request = test::ReadRequest(fd);
          if (request.size() < 5) return;  // a speculative connection closed without a request
          const std::string path = request.substr(4, request.find(' ', 4) - 4);
          Answer(fd, path);
        }) {}

  std::string Url(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(server_.port()) + path;
  }
  std::vector<std::string> Marks() {
    std::lock_guard lock(mutex_);
    return marks_;
  }
  bool WaitForMark(const std::string& path, int seconds = 10) {
    for (int i = 0; i < seconds * 10; ++i) {
      auto marks = Marks();
      if (std::find(marks.begin(), marks.end(), path) != marks.end()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  void Answer(int fd, const std::string& path) {
    if (path.starts_with("/mark?")) {
      std::lock_guard lock(mutex_);
      marks_.push_back(path.substr(6));
      return Send(fd, "200 OK", "text/plain", "ok");
    }
    if (path == "/veli/sso") {
      return test::SendAll(fd, "HTTP/1.1 302 Found\r\nLocation: " + Url("127.0.0.1", "/start") +
                                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
    if (path == "/start") {  // a sign-in page outside the portal's domain, which then goes back
      const std::string target = Url("www.veli.localhost", "/veli/Accueil.html");
      return Send(fd, "200 OK", "text/html",
                  "<title>start</title><script>setTimeout(() => location.href = '" + target + "', 1500)</script>");
    }
    if (path == "/favicon.ico") return Send(fd, "404 Not Found", "text/plain", "");
    Send(fd, "200 OK", "text/html", "<!doctype html><title>VELI</title><form><input id=eni></form>");
  }
  static void Send(int fd, const std::string& status, const std::string& type, const std::string& body) {
    test::SendAll(fd, "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  }

  std::mutex mutex_;
  std::vector<std::string> marks_;
  test::LoopbackServer server_;
};

// The client's script, as the declaration page would send it: fills the form and reports.
constexpr const char* kScript =
    "(() => { if (window.__filled) return; window.__filled = true;"
    " fetch('/mark?' + location.pathname).catch(() => {}); })();";

class OpenVeliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // HALOVARDE_TEST_BROWSER, when set, names the browser (the Windows build under wine drives the
    // Linux side's Chromium through tests/wine-chromium.sh); else the platform's own.
    auto browser = platform::Env("HALOVARDE_TEST_BROWSER") ? std::optional(PathFromUtf8(*platform::Env("HALOVARDE_TEST_BROWSER")))
                                                           : platform::FindBrowser();
    if (!browser) GTEST_SKIP() << "no Chromium-family browser on PATH";
    settings_.browser = *browser;
    settings_.profile = profile_ / "Halovarde/veli-edge";
    settings_.login_url = portal_.Url("www.veli.localhost", "/veli/Login.html");
    settings_.extra_args = platform::BrowserArgs();
    for (const char* flag : {"--headless=new", "--disable-gpu", "--disable-background-networking",
                             "--disable-component-update", "--password-store=basic"}) {
      settings_.extra_args.push_back(flag);
    }
  }
  void TearDown() override {
    if (!settings_.browser.empty()) ClosePreviousBrowser(settings_);
  }

  // Navigates the portal page from a second DevTools connection, as the user would.
  void Navigate(std::uint16_t port, const std::string& url) {
    auto list = json::parse(HttpGet(port, "/json/list"));
    for (const auto& target : list.as_array()) {
      if (target.at("type") != "page") continue;
      auto ws = WebSocketClient::Connect(port, DevtoolsPath(std::string(target.at("webSocketDebuggerUrl").as_string())));
      ws.SendText(json::serialize(json::object{
          {"id", 9}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "location.href = " + json::serialize(json::string(url))}}}}));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return;
    }
    FAIL() << "no page target";
  }

  test::TempDir profile_;
  Portal portal_;
  VeliSettings settings_;
  test::VeliSession session_;
};

TEST_F(OpenVeliTest, RunsTheScriptOnTheFirstPageAndAfterNavigation) {
  ASSERT_EQ(session_.Start(settings_, kScript), "");
  EXPECT_TRUE(portal_.WaitForMark("/veli/Login.html"));
  auto port = ReadPortFile(settings_.profile);
  ASSERT_TRUE(port);
  Navigate(*port, portal_.Url("www.veli.localhost", "/veli/Declaration.html"));
  EXPECT_TRUE(portal_.WaitForMark("/veli/Declaration.html"));  // registered for every new page
}

TEST_F(OpenVeliTest, DeletesAStalePortFileAndClosesTheEarlierBrowser) {
  std::uint16_t dead_port;
  { test::LoopbackServer gone([](int) {}); dead_port = gone.port(); }
  test::WriteFile(settings_.profile / "DevToolsActivePort", std::to_string(dead_port) + "\n/devtools/browser/x\n");
  ASSERT_EQ(session_.Start(settings_, kScript), "");
  auto first = ReadPortFile(settings_.profile);
  ASSERT_TRUE(first);
  EXPECT_NE(*first, dead_port);

  ASSERT_EQ(session_.Start(settings_, kScript), "");  // a second call while the first window is open
  auto second = ReadPortFile(settings_.profile);
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second);
  EXPECT_THROW(HttpGet(*first, "/json/version"), VeliError);  // the first browser is gone
  EXPECT_NO_THROW(HttpGet(*second, "/json/version"));
}

TEST_F(OpenVeliTest, KeepsTheScriptAcrossASignInDetourThroughAnotherSite) {
  // The login address redirects to a page of another site (another renderer process), which
  // comes back to the portal: the script still runs on the portal's page.
  settings_.login_url = portal_.Url("www.veli.localhost", "/veli/sso");
  ASSERT_EQ(session_.Start(settings_, kScript), "");
  EXPECT_TRUE(portal_.WaitForMark("/veli/Accueil.html"));
}

TEST(OpenVeliLaunch, ReportsAMissingBrowser) {
  test::TempDir profile;
  VeliSettings s;
  s.browser = profile / "no-such-browser";
  s.profile = profile.path();
  s.login_url = "http://www.veli.localhost:9/";
  try {
    OpenVeli(s, "1", [] {});
    FAIL();
  } catch (const VeliError& e) {
    EXPECT_EQ(std::string(e.what()), std::string(kLaunchFailed) + test::kNoSuchFile);
  }
}

}  // namespace
}  // namespace halovarde::veli
