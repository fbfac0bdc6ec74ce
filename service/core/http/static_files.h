// Serves the built client from a folder with the desktop host's fall-back: the path, then the
// path + ".html", then the path + "/index.html", then "index.html" (so every client route
// answers the page shell). Files outside the folder are never served, links included.
// Files are kept in memory once read, with the brotli and gzip copies the build left beside
// them ("<file>.br", "<file>.gz"); a file changed on disk is read again within a second.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/http/response.h"

namespace halovarde::http {

enum class ContentCoding { kIdentity, kGzip, kBrotli };

// The coding to send for an Accept-Encoding header, given which compressed copies exist:
// brotli before gzip, anything the client gave q=0 (by name or through `*`) excluded.
ContentCoding ChooseCoding(std::string_view accept_encoding, bool have_brotli, bool have_gzip);

class StaticFiles {
 public:
  // Every answer carries the page policy (core/http/page_policy.h) with `connect_sources`.
  explicit StaticFiles(std::filesystem::path root, const std::vector<std::string>& connect_sources = {});
  bool enabled() const { return !root_.empty(); }
  // The file for a decoded request path, or nothing (no index.html either).
  std::optional<std::filesystem::path> Resolve(const std::string& path) const;
  // The answer for a GET of `path`: the bytes (compressed as the client accepts), their type,
  // ETag and caching (hashed build output under /assets/ is cached for a year, everything else
  // revalidated), or 304 when `if_none_match` names the current ETag. Thread-safe.
  Response Serve(const std::string& path, std::string_view accept_encoding = {},
                 std::string_view if_none_match = {}) const;

  struct Entry;
  struct Cache;

 private:
  std::optional<std::filesystem::path> Candidate(const std::string& relative) const;
  std::shared_ptr<const Entry> Load(const std::string& path) const;
  std::filesystem::path root_;
  std::string policy_;
  std::shared_ptr<Cache> cache_;
};

}  // namespace halovarde::http
