// The asset bundle: a read-only table of brotli-compressed files linked into the executable, and
// the look-up the host uses to serve them under its own origin.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halovarde::bundle {

struct Entry {
  std::string_view path;  // absolute, begins with "/"
  std::span<const std::uint8_t> compressed;
  std::uint64_t size = 0;
};

// A served file: decompressed bytes, byte for byte as built, and the content type.
struct Asset {
  std::string path;  // the entry that answered, e.g. "/index.html" for a client route
  std::string mime;
  std::string bytes;
};

class AssetTable {
 public:
  AssetTable() = default;
  // Parses a blob; throws std::runtime_error when it is malformed or its entries are not sorted.
  // The table points into `blob`, which must outlive it.
  static AssetTable Parse(std::span<const std::uint8_t> blob);

  // Exact look-up of an absolute path; nullptr when absent.
  const Entry* Find(std::string_view path) const;
  // The path that answers a request path: the path itself, path + ".html",
  // path + "/index.html", then "/index.html". Empty when none exists.
  std::optional<std::string> ResolvePath(std::string_view request_path) const;
  // ResolvePath then decompression; throws std::runtime_error "asset not found: " + path.
  Asset Serve(std::string_view request_path) const;

  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// The request path of a URL of the application origin: scheme and authority, query and fragment
// removed, percent-escapes decoded, a leading "/" ensured. "halovarde://app/a%20b?x" -> "/a b".
std::string RequestPathFromUrl(std::string_view url);

// Content type from the file name's extension ("application/octet-stream" when unknown).
std::string MimeForPath(std::string_view path);

// Decompresses one brotli stream completely; throws std::runtime_error on a corrupt stream.
std::string Decompress(std::span<const std::uint8_t> compressed, std::uint64_t expected_size);

// The table linked into this executable (empty span when the build has no bundle).
std::span<const std::uint8_t> EmbeddedBlob();

}  // namespace halovarde::bundle
