// Serves the built client from a folder with the desktop host's fall-back: the path, then the
// path + ".html", then the path + "/index.html", then "index.html" (so every client route
// answers the page shell). Files outside the folder are never served, links included.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "core/http/response.h"

namespace halovarde::http {

class StaticFiles {
 public:
  explicit StaticFiles(std::filesystem::path root);
  bool enabled() const { return !root_.empty(); }
  // The file for a decoded request path, or nothing (no index.html either).
  std::optional<std::filesystem::path> Resolve(const std::string& path) const;
  // A response sending the file, with its type and caching: hashed build output under
  // /assets/ is cached for a year, everything else revalidated.
  Response Serve(const std::string& path) const;

 private:
  std::optional<std::filesystem::path> Candidate(const std::string& relative) const;
  std::filesystem::path root_;
};

}  // namespace halovarde::http
