/*
 * Picks a content type from the text after a path's last dot, by a linear scan of a fixed table;
 * the file itself is not opened.
 */
#include "core/http/mime.h"

#include <algorithm>
#include <array>
#include <utility>

namespace halovarde::http {

std::string MimeTypeForPath(std::string_view path) {
  // The size must equal the number of rows: a spare slot would hold an empty key and match a path
  // ending in a dot. Keys are in lower case, since the lookup lowers the extension first.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 26> kTypes = {{
      {"html", "text/html; charset=utf-8"},     {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"}, {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},       {"json", "application/json"},
      {"map", "application/json"},              {"svg", "image/svg+xml"},
      {"png", "image/png"},                     {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},                   {"webp", "image/webp"},
      {"gif", "image/gif"},                     {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},                  {"woff", "font/woff"},
      {"ttf", "font/ttf"},                      {"wasm", "application/wasm"},
      {"pdf", "application/pdf"},               {"txt", "text/plain; charset=utf-8"},
      {"pmtiles", "application/vnd.pmtiles"},   {"xml", "application/xml"},
      {"webmanifest", "application/manifest+json"}, {"csv", "text/csv; charset=utf-8"},
      {"gpx", "application/gpx+xml"},           {"mp3", "audio/mpeg"},
  }};
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a directory, so "v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  // "A.JPG" gives "jpg".
  std::string ext(path.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (auto [e, t] : kTypes)
    if (e == ext) return std::string(t);
  return "application/octet-stream";
}

}  // namespace halovarde::http
