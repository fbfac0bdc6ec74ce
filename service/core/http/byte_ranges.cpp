/*
 * Decides which bytes of a file a request gets and formats the matching Content-Range value.
 * DecideByteRange returns the whole file as soon as a header is malformed, unsupported or out of
 * date, and looks at the file size only once the range has parsed.
 */
#include "core/http/byte_ranges.h"

#include <charconv>
#include <optional>

namespace halovarde::http {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Accepts digits only, to the end of the text. A sign, trailing characters or a value beyond 64
// bits gives nullopt, which the caller answers with the whole file.
std::optional<std::uint64_t> Digits(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

ByteRangeAnswer DecideByteRange(std::string_view range, std::string_view if_range, std::uint64_t size,
                                std::string_view etag, std::string_view last_modified) {
  const ByteRangeAnswer whole;
  range = Trim(range);
  constexpr std::string_view kUnit = "bytes=";
  if (range.substr(0, kUnit.size()) != kUnit) return whole;
  if_range = Trim(if_range);
  if (!if_range.empty()) {
    const bool is_tag = if_range.front() == '"' || if_range.substr(0, 2) == "W/";
    // Only a strong tag can match (a weak one never does), and a date only the exact date sent.
    if (is_tag ? if_range != etag || etag.substr(0, 2) == "W/" : if_range != last_modified) return whole;
  }
  const std::string_view range_set = Trim(range.substr(kUnit.size()));
  if (range_set.find(',') != std::string_view::npos) return whole;
  const auto dash = range_set.find('-');
  if (dash == std::string_view::npos) return whole;
  const auto first = Trim(range_set.substr(0, dash)), last = Trim(range_set.substr(dash + 1));
  ByteRangeAnswer out{ByteRangeAnswer::Kind::kPartial};
  if (first.empty()) {  // suffix: the last n bytes
    const auto n = Digits(last);
    if (!n) return whole;
    if (*n == 0 || size == 0) return {ByteRangeAnswer::Kind::kUnsatisfiable};
    // A suffix longer than the file is cut to it: "bytes=-500" on 200 bytes gives offset 0, length
    // 200.
    out.length = std::min(*n, size);
    out.offset = size - out.length;
    return out;
  }
  const auto a = Digits(first);
  if (!a) return whole;
  std::optional<std::uint64_t> b;
  if (!last.empty()) {
    b = Digits(last);
    // A reversed range counts as malformed, so it is settled before the size check can call it
    // unsatisfiable.
    if (!b || *b < *a) return whole;
  }
  // Also catches every start in an empty file, so size - 1 below cannot wrap around.
  if (*a >= size) return {ByteRangeAnswer::Kind::kUnsatisfiable};
  const std::uint64_t end = b ? std::min(*b, size - 1) : size - 1;
  out.offset = *a;
  // Both ends are inclusive: "bytes=0-99" has length 100.
  out.length = end - *a + 1;
  return out;
}

std::string ContentRange(const ByteRangeAnswer& answer, std::uint64_t size) {
  if (answer.kind != ByteRangeAnswer::Kind::kPartial) return "bytes */" + std::to_string(size);
  return "bytes " + std::to_string(answer.offset) + "-" + std::to_string(answer.offset + answer.length - 1) + "/" +
         std::to_string(size);
}

}  // namespace halovarde::http
