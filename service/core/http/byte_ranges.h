// Which part of a file a GET answers, from its Range and If-Range headers (one byte range per
// request: a list of several ranges is answered with the whole file, which HTTP allows).
//
// - no Range, a Range that is not a byte range, or a malformed one: the whole file (200);
// - "bytes=a-b", "bytes=a-" or "bytes=-n" that meets the file: that part (206), the end clamped
//   to the file's last byte;
// - a range starting at or past the end, or "bytes=-0": unsatisfiable (416);
// - an If-Range that is not the file's current strong ETag (or its Last-Modified date, byte for
//   byte): the Range is ignored and the whole file answered, so a client holding parts of an older
//   file never mixes them with the new one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace halovarde::http {

struct ByteRangeAnswer {
  enum class Kind { kWhole, kPartial, kUnsatisfiable };
  Kind kind = Kind::kWhole;
  std::uint64_t offset = 0;  // kPartial: first byte
  std::uint64_t length = 0;  // kPartial: byte count (> 0)
};

ByteRangeAnswer DecideByteRange(std::string_view range, std::string_view if_range, std::uint64_t size,
                                std::string_view etag, std::string_view last_modified);

// "bytes a-b/size" for a part, "bytes */size" for an unsatisfiable range.
std::string ContentRange(const ByteRangeAnswer& answer, std::uint64_t size);

}  // namespace halovarde::http
