/*
 * Gathers build settings, environment values, program arguments and the embedded assets into one
 * AppConfig. BuildConfig does the work, using SplitList to read the comma-separated origin lists
 * and PageHeaders to turn the connection list into the page's policy. The chosen service origin
 * joins both the outgoing-HTTP list and the page's connection list, so the two routes to the
 * service agree. A missing start page or an unusable login address stops the build with an
 * exception.
 */
#include "app/config.h"

#include "bridge/capability.h"
#include "bridge/service_origin.h"
#include "machine/remote_support.h"
#include "update/installer.h"

namespace halovarde::app {

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The comparison includes text.size() so that the last item is handled even when empty; start
  // then becomes size + 1 and the loop ends. "a, b," gives "a" and "b", and the empty item after
  // the last comma is dropped.
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    item.erase(0, item.find_first_not_of(" \t"));
    item.erase(item.find_last_not_of(" \t") + 1);
    if (!item.empty()) out.push_back(item);
    start = end + 1;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> PageHeaders(const std::vector<std::string>& connect_origins) {
  std::string connect = "'self'";
  for (const auto& origin : connect_origins) {
    connect += " " + origin;
    if (origin.rfind("http://", 0) == 0) connect += " ws://" + origin.substr(7);
    if (origin.rfind("https://", 0) == 0) connect += " wss://" + origin.substr(8);
  }
  return {{"Content-Security-Policy",
           "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; font-src 'self'; "
           "connect-src " + connect + "; worker-src 'self' blob:; frame-src 'self' blob:; object-src 'none'; "
           "base-uri 'self'; form-action 'self'; frame-ancestors 'none'"},
          {"Referrer-Policy", "no-referrer"},
          {"X-Content-Type-Options", "nosniff"}};
}

AppConfig BuildConfig(const std::vector<std::string>& commands, const std::vector<std::string>& args) {
  AppConfig c;
  c.window = {"main", kProductName, 1440, 900, 1024, 700, std::string(kOrigin) + "/index.html"};
  c.folders = platform::StandardFolders(kIdentifier);
  const auto& f = c.folders;
  c.fs_roots = {f.config, f.data, f.local_data, f.cache, f.log, f.temp, f.downloads};
  c.allowed_commands.insert(commands.begin(), commands.end());
  c.service_origin =
      bridge::ChooseServiceOrigin(args, platform::Env(bridge::kServiceOriginVariable), HALOVARDE_SERVICE_ORIGIN);
  c.http_origins = SplitList(HALOVARDE_HTTP_ORIGINS);
  c.http_origins.push_back(c.service_origin);
  auto connect_origins = SplitList(HALOVARDE_PAGE_CONNECT_ORIGINS);
  connect_origins.push_back(c.service_origin);
  c.page_headers = PageHeaders(connect_origins);
  c.assets = bundle::AssetTable::Parse(bundle::EmbeddedBlob());
  // The window opens on this page, so its absence is reported at start-up.
  if (!c.assets.Find("/index.html")) throw std::runtime_error("the asset bundle has no /index.html");
  c.veli_login_url = platform::Env("HALOVARDE_VELI_LOGIN_URL").value_or(HALOVARDE_VELI_LOGIN_URL);
  if (bridge::OriginOf(c.veli_login_url).empty()) {
    throw std::runtime_error("VELI_LOGIN_URL is not an http(s) address: " + c.veli_login_url);
  }
  c.installer_public_key = update::PublicKeyFromHex(HALOVARDE_INSTALLER_PUBLIC_KEY);
  c.remote_support_folder = machine::RemoteSupportFolder();
  return c;
}

}  // namespace halovarde::app
