// The countries that have an inland chart archive, by ISO 3166 alpha-2 code. The chart host
// serves "/ienc/<code>.pmtiles" for exactly these, and the archive generator writes one each.
#pragma once
#include <algorithm>
#include <array>
#include <string_view>

namespace halovarde::reference {

inline constexpr std::array<std::string_view, 13> kChartCountries = {
    "AT", "BE", "BG", "CZ", "DE", "FR", "HR", "HU", "LU", "NL", "RO", "RS", "SK"};

inline bool IsChartCountry(std::string_view code) {
  return std::find(kChartCountries.begin(), kChartCountries.end(), code) != kChartCountries.end();
}

}  // namespace halovarde::reference
