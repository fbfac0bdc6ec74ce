/*
 * Drives a browser through its DevTools port, from closing an earlier instance to keeping a script
 * registered in the portal page. OpenVeli runs the steps in order: ClosePreviousBrowser, launch,
 * WaitForPort, FindPortalPage, then the WebSocket commands. The port file in the profile folder
 * links these steps, as it is how both the old and the new browser are found. The waits are
 * polling loops built on Pause, so a stop request interrupts them between two attempts, and
 * deadlines use the steady clock, which wall-clock changes do not affect.
 */
#include "veli/open_veli.h"

#include <boost/json.hpp>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "platform/system.h"
#include "veli/devtools_http.h"
#include "veli/websocket.h"

namespace fs = std::filesystem;
namespace json = boost::json;
using Clock = std::chrono::steady_clock;

namespace halovarde::veli {
namespace {

std::optional<json::value> ParseJson(const std::string& text) {
  boost::system::error_code ec;
  json::value v = json::parse(text, ec);
  if (ec) return std::nullopt;
  return v;
}

std::optional<std::string> StringField(const json::value& v, const char* key) {
  const auto* obj = v.if_object();
  const json::value* field = obj ? obj->if_contains(key) : nullptr;
  if (!field || !field->is_string()) return std::nullopt;
  return std::string(field->as_string());
}

// Waits `duration`; false (at once) when a stop is requested on `stop`.
bool Pause(std::stop_token stop, std::chrono::milliseconds duration) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  // The predicate stays false, so spurious wake-ups do not shorten the wait and wait_for returns
  // false on timeout and on stop alike. The stop token is what separates the two.
  return !wake.wait_for(lock, stop, duration, [] { return false; }) && !stop.stop_requested();
}

bool VersionAnswers(std::uint16_t port) {
  try {
    HttpGet(port, "/json/version");
    return true;
  } catch (const VeliError&) {
    return false;
  }
}

std::uint16_t WaitForPort(const VeliSettings& s, std::stop_token stop) {
  const auto deadline = Clock::now() + s.port_wait;
  for (;;) {
    // The file alone is not enough: the port must also answer a request. The attempt comes before
    // the deadline test, so even a zero wait gets one try.
    if (auto port = ReadPortFile(s.profile); port && VersionAnswers(*port)) return *port;
    if (Clock::now() >= deadline) throw VeliError(kPortTimeout);
    if (!Pause(stop, s.port_poll)) throw VeliError(kCancelled);
  }
}

std::string FindPortalPage(const VeliSettings& s, std::uint16_t port, std::stop_token stop) {
  // The domain comes from the login URL, so the page searched for follows the configured portal.
  const std::string domain = PortalDomain(s.login_url);
  const auto deadline = Clock::now() + s.page_wait;
  for (;;) {
    try {
      if (auto ws = SelectPortalTarget(HttpGet(port, "/json/list"), domain)) return *ws;
    } catch (const VeliError&) {
      // The browser may still be starting: try again until the deadline.
    }
    if (Clock::now() >= deadline) throw VeliError(kPageTimeout);
    if (!Pause(stop, s.page_poll)) throw VeliError(kCancelled);
  }
}

std::string Message(int id, const char* method, std::optional<json::object> params = std::nullopt) {
  json::object m{{"id", id}, {"method", method}};
  if (params) m["params"] = std::move(*params);
  return json::serialize(m);
}

}  // namespace

std::optional<std::string> SelectPortalTarget(const std::string& list_json, const std::string& domain) {
  auto list = ParseJson(list_json);
  if (!list || !list->is_array()) return std::nullopt;
  for (const json::value& target : list->as_array()) {
    auto type = StringField(target, "type");
    auto url = StringField(target, "url");
    auto ws = StringField(target, "webSocketDebuggerUrl");
    // An absent type compares unequal to "page", so that field needs no separate test; url is
    // tested before it is dereferenced.
    if (type == "page" && url && url->find(domain) != std::string::npos && ws) return ws;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> ReadPortFile(const fs::path& profile) {
  std::ifstream in(profile / "DevToolsActivePort");
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  auto first = line.find_first_not_of(" \t\r\n");
  auto last = line.find_last_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  line = line.substr(first, last - first + 1);
  // Digits only and at most five of them, so stoul can neither throw nor overflow. A value such as
  // 99999 still gets this far and is refused by the range test below.
  if (line.empty() || line.size() > 5 || line.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  unsigned long port = std::stoul(line);
  if (port == 0 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

// Drops scheme, host and port, since Connect takes the port separately: a URL ending in
// ":9222/devtools/page/A1" gives "/devtools/page/A1".
std::string DevtoolsPath(const std::string& ws_url) {
  auto at = ws_url.find("/devtools/");
  return at == std::string::npos ? std::string() : ws_url.substr(at);
}

void ClosePreviousBrowser(const VeliSettings& s, std::stop_token stop) {
  auto port = ReadPortFile(s.profile);
  if (!port) return;
  std::optional<json::value> version;
  try {
    version = ParseJson(HttpGet(*port, "/json/version"));
  } catch (const VeliError&) {
    return;  // nothing answers: a stale port file
  }
  try {
    // An answer that is not JSON or lacks the URL gives an empty path: no close command is sent,
    // but the wait below still runs.
    std::string path = version ? DevtoolsPath(StringField(*version, "webSocketDebuggerUrl").value_or("")) : "";
    if (!path.empty()) {
      auto ws = WebSocketClient::Connect(*port, path);
      ws.SendText(Message(1, "Browser.close"));
    }
  } catch (const VeliError&) {
    // Closing is best effort.
  }
  // The browser counts as gone once its port stops answering. With the defaults this polls every
  // 200 ms for up to 8 s, then adds the 500 ms grace in either case.
  const auto deadline = Clock::now() + s.close_wait;
  while (Clock::now() < deadline && VersionAnswers(*port)) {
    if (!Pause(stop, s.close_poll)) return;
  }
  Pause(stop, s.close_grace);
}

void OpenVeli(const VeliSettings& s, const std::string& script, const std::function<void()>& registered,
              std::stop_token stop) {
  ClosePreviousBrowser(s, stop);
  if (stop.stop_requested()) throw VeliError(kCancelled);
  std::error_code ec;
  // Removes the old port file before launching, so that WaitForPort does not pick up the port of
  // an earlier run. Errors go to ec and are not examined.
  fs::remove(s.profile / "DevToolsActivePort", ec);
  fs::create_directories(s.profile, ec);
  try {
    platform::LaunchDetached(s.browser, BrowserArguments(s.profile, s.placement, s.login_url, s.extra_args));
  } catch (const std::runtime_error& e) {
    throw VeliError(std::string(kLaunchFailed) + e.what());
  }
  const std::uint16_t port = WaitForPort(s, stop);
  const std::string page = FindPortalPage(s, port, stop);
  WebSocketClient ws = WebSocketClient::Connect(port, DevtoolsPath(page));
  const json::string source(script);
  ws.SendText(Message(3, "Page.enable"));
  // Registration covers documents created from now on, while the evaluate command below runs the
  // script in the document already loaded. Registering first means a navigation between the two
  // commands still gets the script.
  ws.SendText(Message(1, "Page.addScriptToEvaluateOnNewDocument", json::object{{"source", source}}));
  ws.SendText(Message(2, "Runtime.evaluate", json::object{{"expression", source}}));
  // Runs after the three commands are sent and before the blocking drain, so the caller learns of
  // the set-up while the session is still open.
  registered();
  ws.DrainAndClose(stop);
}

}  // namespace halovarde::veli
