/*
 * Answers update checks and serves installers from a folder of releases. Each request reads the
 * folder afresh, so a release added on disk counts from the next request, with no cache to reset.
 * Reading drops unusable folders and sorts the others newest first; the search for the newest
 * release depends on that order, as it takes the first match of platform and channel. An update
 * check hands out download paths, which the file route then resolves against the same catalogue.
 */
#include "machine/releases.h"

#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include <charconv>
#include <fstream>

#include "core/context.h"
#include "core/http/api_error.h"

namespace halovarde::machine {
namespace json = boost::json;
namespace fs = std::filesystem;
using http::ApiError;
using http::Request;
using http::Response;

// Splits at the first dash, then reads exactly three numbers from the part before it:
// "2.3.0-beta.1" gives 2, 3, 0 and the pre-release "beta.1", whose own dot is not counted.
std::optional<Version> Version::Parse(std::string_view text) {
  Version v;
  auto dash = text.find('-');
  std::string_view core = text.substr(0, dash);
  if (dash != std::string_view::npos) {
    v.pre = std::string(text.substr(dash + 1));
    // A dash with nothing after it, as in "2.2.90-", is refused rather than read as the plain
    // release.
    if (v.pre.empty()) return std::nullopt;
  }
  int* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = core.find('.');
    std::string_view number = core.substr(0, dot);
    // Nine digits at most keep the number within an int: 999999999 is below 2147483647.
    if (number.empty() || number.size() > 9) return std::nullopt;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), *parts[i]);
    // from_chars stops at the first character that is not a digit, so the end must be checked as
    // well: "9x" would otherwise pass as 9.
    if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
    if ((i < 2) != (dot != std::string_view::npos)) return std::nullopt;
    core = dot == std::string_view::npos ? std::string_view() : core.substr(dot + 1);
  }
  return v;
}

std::string Version::ToString() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  return pre.empty() ? s : s + "-" + pre;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
  // With equal numbers, the version without a pre-release is the greater: "2.3.0" comes after
  // "2.3.0-beta.1".
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  return a.pre <=> b.pre;
}

namespace {

// Gives nothing as soon as a needed part is missing or malformed; ReadCatalogue then logs the
// folder and goes on with the others.
std::optional<Release> ReadRelease(const fs::path& dir) {
  std::ifstream in(dir / "release.json");
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), {});
  boost::system::error_code ec;
  auto v = json::parse(text, ec);
  if (ec || !v.is_object()) return std::nullopt;
  const auto& o = v.as_object();
  // A missing key and a value that is not text both read as empty, so the checks below treat them
  // alike.
  auto str = [&](const char* key) -> std::string {
    auto* x = o.if_contains(key);
    return x && x->is_string() ? std::string(x->as_string()) : "";
  };
  Release r;
  auto version = Version::Parse(str("version"));
  std::string installer = str("installer");
  // The installer is named by a plain file name inside the release's own folder.
  if (!version || installer.empty() || installer.find('/') != std::string::npos || installer == ".." || installer == ".")
    return std::nullopt;
  r.version = *version;
  r.platform = str("platform");
  r.channel = str("channel").empty() ? "stable" : str("channel");
  r.changelog = str("changelog");
  auto* required = o.if_contains("required");
  // Only a JSON true makes a release required; the text "true" or the number 1 leaves it optional.
  r.required = required && required->is_bool() && required->as_bool();
  r.installer = dir / installer;
  std::error_code fec;
  // The signature must lie beside the installer because VersionAnswer gives out both paths. With
  // an error code these calls return false on a file system error instead of throwing.
  if (!fs::is_regular_file(r.installer, fec) || !fs::is_regular_file(fs::path(r.installer.string() + ".sig"), fec))
    return std::nullopt;
  r.installer_size = fs::file_size(r.installer, fec);
  return r;
}

// Must keep the shape of the file route in RegisterReleaseRoutes. ReleaseFile compares with the
// same ToString text, so the version in the path finds its release again.
std::string DownloadPath(const Release& r, const std::string& file) {
  return "/api/app/releases/" + r.platform + "/" + r.version.ToString() + "/" + file;
}

// Relies on `all` being sorted newest first. The result points into that vector, which must
// outlive it and stay unchanged.
const Release* Newest(const std::vector<Release>& all, const std::string& platform, const std::string& channel) {
  for (const auto& r : all)
    if (r.platform == platform && r.channel == channel) return &r;
  return nullptr;
}

Response VersionAnswer(const fs::path& folder, Request& req) {
  const std::string platform = req.QueryParam("platform").value_or("windows");
  const std::string channel = req.QueryParam("channel").value_or("stable");
  // A request without `current` is read as the empty text, which Parse refuses, so it ends in the
  // same field error as a malformed version.
  const auto current = Version::Parse(req.QueryParam("current").value_or(""));
  if (!current) {
    http::FieldErrors errors;
    errors.Add("current", "Version invalide (attendu : 1.2.3).");
    // An error has just been added, so this throws and `current` holds a version from here on.
    errors.ThrowIfAny();
  }
  // Kept in a named variable because check.newest points into it until the answer is built.
  const auto catalogue = ReadCatalogue(folder);
  const UpdateCheck check = CheckForUpdate(catalogue, platform, channel, *current);
  json::object out{{"update_available", check.available}, {"update_required", check.required},
                   {"current_version", current->ToString()}, {"latest", nullptr}};
  // The newest release is described even when the PC already has it; `latest` stays null only when
  // the platform and channel have no release.
  if (const Release* newest = check.newest) {
    const std::string installer = newest->installer.filename().string();
    out["latest"] = json::object{{"version", newest->version.ToString()},
                                 {"binary_url", DownloadPath(*newest, installer)},
                                 {"signature_url", DownloadPath(*newest, installer + ".sig")},
                                 {"binary_size_bytes", newest->installer_size},
                                 {"changelog", newest->changelog}};
  }
  return Response::Json(out);
}

// `file` must be the release's installer name or that name with ".sig": it is joined to the folder
// here without a further check.
Response Download(const Release& r, const std::string& file) {
  Response res;
  res.file = r.installer.parent_path() / file;
  res.content_type = file.ends_with(".sig") ? "application/octet-stream" : "application/vnd.microsoft.portable-executable";
  res.SetHeader("Content-Disposition", "attachment; filename=\"" + file + "\"");
  // A cache may keep the file but must ask again before reusing it. This matters for the install
  // route, where one path leads to another file once a newer release arrives.
  res.SetHeader("Cache-Control", "no-cache");
  return res;
}

// The file is looked up among the catalogue's own names, never joined from the path.
Response ReleaseFile(const fs::path& folder, Request& req) {
  for (const auto& r : ReadCatalogue(folder)) {
    if (r.platform != req.Param("platform") || r.version.ToString() != req.Param("version")) continue;
    const std::string name = r.installer.filename().string();
    // When the name does not match the search goes on, since another release may have the same
    // platform and version, for example in a second channel.
    if (req.Param("file") == name || req.Param("file") == name + ".sig") return Download(r, req.Param("file"));
  }
  throw ApiError::NotFound();
}

// The channel is fixed to stable here; only the platform can be chosen.
Response NewestInstaller(const fs::path& folder, Request& req) {
  const auto catalogue = ReadCatalogue(folder);
  const Release* newest = Newest(catalogue, req.QueryParam("platform").value_or("windows"), "stable");
  if (!newest) throw ApiError::NotFound("NO_RELEASE", "Aucune version n'est disponible au téléchargement.");
  return Download(*newest, newest->installer.filename().string());
}

}  // namespace

std::vector<Release> ReadCatalogue(const fs::path& folder) {
  std::vector<Release> out;
  std::error_code ec;
  // With the error code, a folder that is missing or cannot be opened gives an empty range, and so
  // an empty catalogue instead of an exception.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_directory()) continue;
    if (auto r = ReadRelease(entry.path())) out.push_back(std::move(*r));
    else spdlog::warn("release folder {} is incomplete and is ignored", entry.path().filename().string());
  }
  // Newest depends on this order.
  std::sort(out.begin(), out.end(), [](const Release& a, const Release& b) { return a.version > b.version; });
  return out;
}

UpdateCheck CheckForUpdate(const std::vector<Release>& catalogue, const std::string& platform,
                           const std::string& channel, const Version& current) {
  UpdateCheck check{.newest = Newest(catalogue, platform, channel)};
  // Returns with `newest` set even when there is nothing to install, so that the caller can still
  // describe it.
  if (!check.newest || check.newest->version <= current) return check;
  check.available = true;
  // Looks at the whole catalogue, not just the newest release: a PC on 2.2.0 must update when
  // 2.3.0 is required, even though the optional 2.3.1 is the one offered.
  for (const auto& r : catalogue)
    if (r.platform == platform && r.channel == channel && r.version > current && r.required) check.required = true;
  return check;
}

// The handlers outlive this call, so each of them holds its own copy of the folder path.
void RegisterReleaseRoutes(http::Router& router, fs::path folder) {
  router.Add({"GET", "/api/app/version", http::Auth::kPublic, "",
              [folder](Request& req, Context&) { return VersionAnswer(folder, req); }});
  router.Add({"GET", "/api/app/releases/{platform}/{version}/{file}", http::Auth::kPublic, "",
              [folder](Request& req, Context&) { return ReleaseFile(folder, req); }});
  router.Add({"GET", "/api/app/install", http::Auth::kPublic, "",
              [folder](Request& req, Context&) { return NewestInstaller(folder, req); }});
}

}  // namespace halovarde::machine
