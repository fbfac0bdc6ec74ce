// What the main window may reach beyond the command names: folders for the file system and
// origins for outgoing HTTP.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace halovarde::bridge {

// The file-system scope: a path (UTF-8) is allowed when, once made canonical (links, and on
// Windows junctions, resolved; "." and ".." removed), it is one of the roots or lies below one of
// them, each name compared as the platform's file system does (case-insensitively on Windows).
class FolderScope {
 public:
  explicit FolderScope(std::vector<std::filesystem::path> roots);
  // The canonical form of `path` when allowed; throws CommandError otherwise (relative paths
  // are refused).
  std::filesystem::path Check(std::string_view path) const;
  const std::vector<std::filesystem::path>& roots() const { return roots_; }

 private:
  std::vector<std::filesystem::path> roots_;  // canonical
};

// "scheme://host[:port]" of an absolute http(s) URL, lower-cased, default ports removed; empty
// when the URL is not http(s) or has user information.
std::string OriginOf(std::string_view url);

// The outgoing-HTTP scope: URLs whose origin is exactly one of the configured origins.
class OriginScope {
 public:
  explicit OriginScope(std::vector<std::string> origins);
  bool Allows(std::string_view url) const;
  const std::vector<std::string>& origins() const { return origins_; }

 private:
  std::vector<std::string> origins_;  // normalised by OriginOf
};

}  // namespace halovarde::bridge
