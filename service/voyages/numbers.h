// The one parser for quantities typed by people (readings, hours, litres): a JSON number, or a
// text with a decimal point or a decimal comma ("1234,5"), surrounding spaces ignored.
#pragma once
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace halovarde::voyages {

// A finite number written as text, with "." or "," as the decimal separator; nothing otherwise
// (empty text, letters, two separators, "1e999").
std::optional<double> ParseDecimal(std::string_view text);

struct Quantity {
  bool present = false;          // the value was given and is not null / empty text
  std::optional<double> value;   // set when present and readable
};

// Reads a quantity: null, absent or "" → not present; a number or readable text → its value;
// anything else → present without value (the caller reports it).
Quantity ReadQuantity(const boost::json::value* v);

}  // namespace halovarde::voyages
