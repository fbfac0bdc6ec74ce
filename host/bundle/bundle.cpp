/*
 * Turns a packed blob into a sorted table of entries and answers request paths from it. Parse
 * checks the layout once and stores views into the blob, not copies; Find relies on the strict
 * path order that Parse enforces. Serve chains the rest: ResolvePath picks an entry by trying
 * fallbacks, MimeForPath reads its extension, and Decompress expands its bytes on each call.
 * RequestPathFromUrl stands before that chain and reduces a URL to the path form that the table
 * uses.
 */
#include "bundle/bundle.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "bundle/bundle_format.h"

namespace halovarde::bundle {
namespace {

// Reads a little-endian integer byte by byte, independent of the host's byte order and of
// alignment, and moves pos past it. The bytes 01 02 00 00 read as a 32-bit value give 1 + 2 * 256
// = 513.
template <typename T>
T ReadLe(std::span<const std::uint8_t> blob, std::size_t& pos) {
  if (pos + sizeof(T) > blob.size()) throw std::runtime_error("asset bundle truncated");
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= T(blob[pos + i]) << (8 * i);
  pos += sizeof(T);
  return value;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

AssetTable AssetTable::Parse(std::span<const std::uint8_t> blob) {
  AssetTable table;
  // An empty blob is a valid, empty table, not an error; Find then returns nullptr for every path.
  if (blob.empty()) return table;
  if (blob.size() < kMagic.size() ||
      std::memcmp(blob.data(), kMagic.data(), kMagic.size()) != 0) {
    throw std::runtime_error("asset bundle: bad magic");
  }
  std::size_t pos = kMagic.size();
  const auto count = ReadLe<std::uint32_t>(blob, pos);
  struct Raw { std::uint64_t offset, compressed_len, size; std::string_view path; };
  std::vector<Raw> raw;
  raw.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto path_len = ReadLe<std::uint32_t>(blob, pos);
    Raw r{};
    r.offset = ReadLe<std::uint64_t>(blob, pos);
    r.compressed_len = ReadLe<std::uint64_t>(blob, pos);
    r.size = ReadLe<std::uint64_t>(blob, pos);
    if (pos + path_len > blob.size()) throw std::runtime_error("asset bundle truncated");
    r.path = {reinterpret_cast<const char*>(blob.data() + pos), path_len};
    pos += path_len;
    raw.push_back(r);
  }
  // Offsets count from here, a position known only once the last entry header has been read; hence
  // the first pass into Raw and the second one below.
  const std::size_t data_start = pos;
  for (const Raw& r : raw) {
    // Subtracting avoids a 64-bit sum that could wrap. With 100 data bytes, offset 90 and length
    // 20, the first test passes and the second rejects the entry, since 20 > 100 - 90.
    if (r.offset > blob.size() - data_start ||
        r.compressed_len > blob.size() - data_start - r.offset) {
      throw std::runtime_error("asset bundle: entry out of range");
    }
    // The strict comparison refuses duplicates as well as disorder; the binary search in Find
    // needs this order.
    if (!table.entries_.empty() && !(table.entries_.back().path < r.path)) {
      throw std::runtime_error("asset bundle: entries not sorted");
    }
    table.entries_.push_back(
        Entry{r.path, blob.subspan(data_start + r.offset, r.compressed_len), r.size});
  }
  return table;
}

const Entry* AssetTable::Find(std::string_view path) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                             [](const Entry& e, std::string_view p) { return e.path < p; });
  return it != entries_.end() && it->path == path ? &*it : nullptr;
}

std::optional<std::string> AssetTable::ResolvePath(std::string_view request_path) const {
  std::string path(request_path);
  if (path.empty() || path == "/") path = "/index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');
  // Trailing slashes are dropped for the fallbacks only. "/docs/" tries "/docs/", "/docs.html",
  // "/docs/index.html" and then "/index.html".
  std::string base = path;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  for (const std::string& candidate :
       {path, base + ".html", base + "/index.html", std::string("/index.html")}) {
    if (Find(candidate)) return candidate;
  }
  return std::nullopt;
}

Asset AssetTable::Serve(std::string_view request_path) const {
  auto found = ResolvePath(request_path);
  if (!found) throw std::runtime_error("asset not found: " + std::string(request_path));
  const Entry* entry = Find(*found);
  return Asset{*found, MimeForPath(*found), Decompress(entry->compressed, entry->size)};
}

std::string RequestPathFromUrl(std::string_view url) {
  if (auto scheme = url.find("://"); scheme != std::string_view::npos) {
    url.remove_prefix(scheme + 3);
    auto slash = url.find('/');
    url = slash == std::string_view::npos ? std::string_view{} : url.substr(slash);
  }
  // Cutting comes before decoding, so an escaped "%3F" stays in the path as a literal question
  // mark.
  if (auto cut = url.find_first_of("?#"); cut != std::string_view::npos) url = url.substr(0, cut);
  std::string out;
  out.reserve(url.size() + 1);
  for (std::size_t i = 0; i < url.size(); ++i) {
    // A "%" without two hex digits after it is copied as it stands. "%20" gives 2 * 16 + 0 = 32, a
    // space.
    if (url[i] == '%' && i + 2 < url.size() && HexValue(url[i + 1]) >= 0 && HexValue(url[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(url[i + 1]) * 16 + HexValue(url[i + 2])));
      i += 2;
    } else {
      out.push_back(url[i]);
    }
  }
  if (out.empty() || out.front() != '/') out.insert(out.begin(), '/');
  return out;
}

std::string MimeForPath(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".pdf", "application/pdf"},
      {".pmtiles", "application/octet-stream"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
  };
  auto slash = path.rfind('/');
  // Only the last path segment is searched for a dot, so "/v1.2/readme" has no extension and gets
  // the default type.
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string ext(name.substr(dot));
    // Lower-casing lets ".PNG" match ".png"; the unsigned char parameter keeps bytes above 127
    // from reaching tolower as negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [e, type] : kTypes) {
      if (e == ext) return std::string(type);
    }
  }
  return "application/octet-stream";
}

std::string Decompress(std::span<const std::uint8_t> compressed, std::uint64_t expected_size) {
  std::string out(expected_size, '\0');
  // Holds the buffer's capacity on the way in and the number of bytes written on the way out. A
  // stream that yields 90 bytes for an entry declared as 100 is therefore refused.
  std::size_t out_size = out.size();
  if (BrotliDecoderDecompress(compressed.size(), compressed.data(), &out_size,
                              reinterpret_cast<std::uint8_t*>(out.data())) ==
          BROTLI_DECODER_RESULT_SUCCESS &&
      out_size == expected_size) {
    return out;
  }
  throw std::runtime_error("asset bundle: corrupt entry");
}

}  // namespace halovarde::bundle
