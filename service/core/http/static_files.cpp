#include "core/http/static_files.h"

#include "core/http/api_error.h"
#include "core/http/mime.h"

namespace halovarde::http {
namespace fs = std::filesystem;

StaticFiles::StaticFiles(fs::path root) {
  std::error_code ec;
  if (!root.empty()) root_ = fs::canonical(root, ec);
  if (ec) root_.clear();
}

std::optional<fs::path> StaticFiles::Candidate(const std::string& relative) const {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(root_ / relative, ec);
  if (ec) return std::nullopt;
  auto [r, _] = std::mismatch(root_.begin(), root_.end(), p.begin(), p.end());
  if (r != root_.end()) return std::nullopt;  // escaped the folder
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  return p;
}

std::optional<fs::path> StaticFiles::Resolve(const std::string& path) const {
  if (root_.empty()) return std::nullopt;
  std::string rel = path;
  while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  bool unsafe = rel.find('\0') != std::string::npos || rel.find('\\') != std::string::npos;
  if (!unsafe) {
    for (const auto& part : fs::path(rel))
      if (part == "..") unsafe = true;
  }
  if (!unsafe && !rel.empty()) {
    for (const std::string& candidate : {rel, rel + ".html", rel + "/index.html"})
      if (auto p = Candidate(candidate)) return p;
  }
  return Candidate("index.html");
}

Response StaticFiles::Serve(const std::string& path) const {
  auto file = Resolve(path);
  if (!file) throw ApiError::NotFound();
  Response r;
  r.file = *file;
  r.content_type = MimeTypeForPath(file->string());
  bool hashed = path.rfind("/assets/", 0) == 0 && file->filename() != "index.html";
  r.SetHeader("Cache-Control", hashed ? "public, max-age=31536000, immutable" : "no-cache");
  return r;
}

}  // namespace halovarde::http
