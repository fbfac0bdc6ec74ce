/*
 * Decides whether a path or a URL lies within the configured limits. Both scopes normalise their
 * settings once at construction and put each request through the same normalisation, so that like
 * is compared with like. A setting that cannot be normalised is left out and grants nothing. A
 * refused path throws, while a refused URL gives false.
 */
#include "bridge/capability.h"

#include <algorithm>

#include "bridge/bridge.h"
#include "common/files.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace halovarde::bridge {
namespace {

// Compares whole path components, not text: "/data/app/x" is within "/data/app", but
// "/data/application" is not. A path equal to the root is within it.
bool IsWithin(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty() && std::next(r) == root.end()) return true;  // root with a trailing separator
    if (p == path.end() || !platform::SameEntryName(*p, *r)) return false;
  }
  return true;
}

std::string Lower(std::string_view s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

FolderScope::FolderScope(std::vector<fs::path> roots) {
  for (auto& root : roots) {
    std::error_code ec;
    fs::path canonical = platform::WeaklyCanonical(root, ec);
    if (!ec && !canonical.empty()) roots_.push_back(canonical);
  }
}

// Callers should use the returned path, not their input, since it is the one compared with the
// roots.
fs::path FolderScope::Check(std::string_view path) const {
  const fs::path requested = PathFromUtf8(path);
  if (!requested.is_absolute()) throw CommandError("accès refusé : chemin relatif " + std::string(path));
  std::error_code ec;
  // Resolves every link of the part that exists, then removes "." and ".." from the rest, so
  // neither a link nor ".." can lead outside the roots.
  fs::path canonical = platform::WeaklyCanonical(requested, ec);
  if (ec) throw CommandError("accès refusé : " + std::string(path));
  for (const fs::path& root : roots_) {
    if (IsWithin(canonical, root)) return canonical;
  }
  throw CommandError("accès refusé : " + std::string(path) + " est hors des dossiers autorisés");
}

std::string OriginOf(std::string_view url) {
  auto sep = url.find("://");
  if (sep == std::string_view::npos) return {};
  std::string scheme = Lower(url.substr(0, sep));
  if (scheme != "http" && scheme != "https") return {};
  std::string_view rest = url.substr(sep + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return {};
  std::string host = Lower(authority);
  const std::string default_port = scheme == "http" ? ":80" : ":443";
  if (host.ends_with(default_port)) host.resize(host.size() - default_port.size());
  return scheme + "://" + host;
}

OriginScope::OriginScope(std::vector<std::string> origins) {
  for (const auto& o : origins) {
    std::string normal = OriginOf(o);
    if (!normal.empty()) origins_.push_back(normal);
  }
}

bool OriginScope::Allows(std::string_view url) const {
  const std::string origin = OriginOf(url);
  return !origin.empty() && std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

}  // namespace halovarde::bridge
