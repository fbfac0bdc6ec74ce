/*
 * Turns typed text or a JSON value into a finite double, keeping "nothing given" apart from "given
 * but unreadable".
 */
#include "voyages/numbers.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace halovarde::voyages {

std::optional<double> ParseDecimal(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  auto last = text.find_last_not_of(" \t\r\n");
  std::string s(text.substr(first, last - first + 1));
  int separators = 0;
  // Refusing other characters here keeps strtod from accepting "1e5", "0x1F" or "nan"; "1234,5"
  // becomes "1234.5" and passes.
  for (char& c : s) {
    if (c == ',') c = '.';
    if (c == '.') ++separators;
    else if (!(c >= '0' && c <= '9') && c != '-' && c != '+') return std::nullopt;
  }
  if (separators > 1) return std::nullopt;
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  // Signs pass the loop above at any place, so "1-2" is caught here: strtod stops before the end
  // of the text.
  if (end == s.c_str() || *end != '\0' || !std::isfinite(d)) return std::nullopt;
  return d;
}

Quantity ReadQuantity(const boost::json::value* v) {
  if (!v || v->is_null()) return {};
  if (v->is_number()) {
    double d = v->to_number<double>();
    return {true, std::isfinite(d) ? std::optional(d) : std::nullopt};
  }
  if (v->is_string()) {
    std::string_view s = v->as_string();
    if (s.find_first_not_of(" \t\r\n") == std::string_view::npos) return {};
    return {true, ParseDecimal(s)};
  }
  // Booleans, arrays and objects.
  return {true, std::nullopt};
}

}  // namespace halovarde::voyages
