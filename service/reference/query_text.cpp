/*
 * Turns query-string text into typed values and answers nullopt for text that does not fit.
 * ParseBBox cuts its text at the commas before it hands each piece to ParseDecimal, so a comma is
 * a separator there and a decimal mark only in a direct ParseDecimal call. The functions share no
 * state.
 */
#include "reference/query_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace halovarde::reference {

std::optional<double> ParseDecimal(std::string_view text) {
  std::string s(text);
  // from_chars knows only the point, whatever the locale. "1,2,3" becomes "1.2.3" and fails,
  // because parsing stops at the second point.
  std::replace(s.begin(), s.end(), ',', '.');
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<BBox> ParseBBox(std::string_view text) {
  std::vector<double> parts;
  std::size_t start = 0;
  // With "2,48,3," start ends up equal to text.size(); the empty last piece is then read, fails
  // and leaves three numbers, so the answer is nullopt.
  while (start <= text.size() && !text.empty()) {
    const auto comma = text.find(',', start);
    auto v = ParseDecimal(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (!v) break;
    parts.push_back(*v);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (parts.size() != 4 || parts[0] > parts[2] || parts[1] > parts[3] || parts[0] < -180 || parts[2] > 180 ||
      parts[1] < -90 || parts[3] > 90)
    return std::nullopt;
  return BBox{parts[0], parts[1], parts[2], parts[3]};
}

std::optional<std::string> NormaliseLocode(std::string_view code) {
  // The parameter is unsigned char because isalpha is undefined for negative char values, which
  // bytes of accented letters can be.
  auto letter = [](unsigned char c) { return std::isalpha(c) != 0; };
  auto place = [](unsigned char c) { return std::isalpha(c) || (c >= '2' && c <= '9'); };
  if (code.size() != 5 || !std::all_of(code.begin(), code.begin() + 2, letter) ||
      !std::all_of(code.begin() + 2, code.end(), place))
    return std::nullopt;
  std::string out(code);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

}  // namespace halovarde::reference
