#include "veli/open_veli.h"

#include <unistd.h>

#include <boost/json.hpp>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/system.h"
#include "veli/devtools_http.h"
#include "veli/websocket.h"

#ifndef HALOVARDE_VELI_BROWSER
#define HALOVARDE_VELI_BROWSER ""
#endif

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

bool VersionAnswers(std::uint16_t port) {
  try {
    HttpGet(port, "/json/version");
    return true;
  } catch (const VeliError&) {
    return false;
  }
}

std::uint16_t WaitForPort(const VeliSettings& s) {
  const auto deadline = Clock::now() + s.port_wait;
  for (;;) {
    if (auto port = ReadPortFile(s.profile); port && VersionAnswers(*port)) return *port;
    if (Clock::now() >= deadline) throw VeliError(kPortTimeout);
    std::this_thread::sleep_for(s.port_poll);
  }
}

std::string FindPortalPage(const VeliSettings& s, std::uint16_t port) {
  const std::string domain = PortalDomain(s.login_url);
  const auto deadline = Clock::now() + s.page_wait;
  for (;;) {
    try {
      if (auto ws = SelectPortalTarget(HttpGet(port, "/json/list"), domain)) return *ws;
    } catch (const VeliError&) {
      // The browser may still be starting: try again until the deadline.
    }
    if (Clock::now() >= deadline) throw VeliError(kPageTimeout);
    std::this_thread::sleep_for(s.page_poll);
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
    if (type == "page" && url && url->find(domain) != std::string::npos && ws) return ws;
  }
  return std::nullopt;
}

std::vector<fs::path> EdgeCandidates(const EnvLookup& env) {
  std::vector<fs::path> out;
  for (const char* var : {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"}) {
    if (auto base = env(var)) out.emplace_back(*base + "\\Microsoft\\Edge\\Application\\msedge.exe");
  }
  return out;
}

std::optional<fs::path> FindBrowser() {
#ifdef _WIN32
  for (const auto& candidate : EdgeCandidates(platform::Env)) {
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
#else
  std::string setting = platform::Env("HALOVARDE_VELI_BROWSER").value_or(HALOVARDE_VELI_BROWSER);
  if (!setting.empty()) {
    fs::path p = setting.find('/') == std::string::npos ? platform::FindOnPath(setting) : fs::path(setting);
    if (!p.empty() && access(p.c_str(), X_OK) == 0) return p;
    return std::nullopt;
  }
  for (const char* name : {"chromium", "chromium-browser", "google-chrome", "google-chrome-stable",
                           "microsoft-edge", "microsoft-edge-stable"}) {
    if (fs::path p = platform::FindOnPath(name); !p.empty()) return p;
  }
  return std::nullopt;
#endif
}

fs::path ProfileFolder() {
  if (auto local = platform::Env("LOCALAPPDATA"); local && !local->empty()) {
    return fs::path(*local) / "Halovarde" / "veli-edge";
  }
#ifdef _WIN32
  return fs::temp_directory_path() / "Halovarde" / "veli-edge";
#else
  if (auto data = platform::Env("XDG_DATA_HOME"); data && !data->empty()) return fs::path(*data) / "Halovarde" / "veli-edge";
  if (auto home = platform::Env("HOME"); home && !home->empty()) {
    return fs::path(*home) / ".local" / "share" / "Halovarde" / "veli-edge";
  }
  return fs::temp_directory_path() / "Halovarde" / "veli-edge";
#endif
}

std::optional<std::uint16_t> ReadPortFile(const fs::path& profile) {
  std::ifstream in(profile / "DevToolsActivePort");
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  auto first = line.find_first_not_of(" \t\r\n");
  auto last = line.find_last_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  line = line.substr(first, last - first + 1);
  if (line.empty() || line.size() > 5 || line.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  unsigned long port = std::stoul(line);
  if (port == 0 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

std::string DevtoolsPath(const std::string& ws_url) {
  auto at = ws_url.find("/devtools/");
  return at == std::string::npos ? std::string() : ws_url.substr(at);
}

void ClosePreviousBrowser(const VeliSettings& s) {
  auto port = ReadPortFile(s.profile);
  if (!port) return;
  std::optional<json::value> version;
  try {
    version = ParseJson(HttpGet(*port, "/json/version"));
  } catch (const VeliError&) {
    return;  // nothing answers: a stale port file
  }
  try {
    std::string path = version ? DevtoolsPath(StringField(*version, "webSocketDebuggerUrl").value_or("")) : "";
    if (!path.empty()) {
      auto ws = WebSocketClient::Connect(*port, path);
      ws.SendText(Message(1, "Browser.close"));
    }
  } catch (const VeliError&) {
    // Closing is best effort.
  }
  const auto deadline = Clock::now() + s.close_wait;
  while (Clock::now() < deadline && VersionAnswers(*port)) std::this_thread::sleep_for(s.close_poll);
  std::this_thread::sleep_for(s.close_grace);
}

void OpenVeli(const VeliSettings& s, const std::string& script) {
  ClosePreviousBrowser(s);
  std::error_code ec;
  fs::remove(s.profile / "DevToolsActivePort", ec);
  fs::create_directories(s.profile, ec);
  try {
    platform::LaunchDetached(s.browser, BrowserArguments(s.profile, s.placement, s.login_url, s.extra_args));
  } catch (const std::runtime_error& e) {
    throw VeliError(std::string(kLaunchFailed) + e.what());
  }
  const std::uint16_t port = WaitForPort(s);
  const std::string page = FindPortalPage(s, port);
  auto ws = std::make_shared<WebSocketClient>(WebSocketClient::Connect(port, DevtoolsPath(page)));
  const json::string source(script);
  ws->SendText(Message(3, "Page.enable"));
  ws->SendText(Message(1, "Page.addScriptToEvaluateOnNewDocument", json::object{{"source", source}}));
  ws->SendText(Message(2, "Runtime.evaluate", json::object{{"expression", source}}));
  // The open connection keeps the script registered for every page the portal loads.
  std::thread([ws] { ws->DrainAndClose(); }).detach();
}

std::vector<std::string> PlatformBrowserArgs() {
  std::vector<std::string> args;
#ifndef _WIN32
  if (geteuid() == 0) args.push_back("--no-sandbox");  // Chromium refuses to start as root otherwise
  if (auto extra = platform::Env("HALOVARDE_VELI_BROWSER_ARGS")) {
    std::istringstream words(*extra);
    for (std::string w; words >> w;) args.push_back(w);
  }
#endif
  return args;
}

}  // namespace halovarde::veli
