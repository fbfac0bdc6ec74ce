// Readers of the texts the reference endpoints take in their query strings: decimal numbers,
// map boxes and UN/LOCODE codes. Pure functions, no HTTP.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "reference/geo.h"

namespace halovarde::reference {

// The whole text as a finite number; a decimal comma reads as a point ("2,5" is 2.5).
// Nothing for empty text, trailing characters, signs other than a leading '-', or inf/nan.
std::optional<double> ParseDecimal(std::string_view text);

// "west,south,east,north" in degrees: four numbers, west <= east, south <= north, inside
// [-180, 180] × [-90, 90]. Reading stops at the first part that is not a number.
std::optional<BBox> ParseBBox(std::string_view text);

// A UN/LOCODE, upper-cased: two letters of the country, then three letters or digits 2 to 9.
// Nothing for any other text.
std::optional<std::string> NormaliseLocode(std::string_view code);

}  // namespace halovarde::reference
