// Field builders shared by the fleet's resource descriptions.
#pragma once
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <vector>

#include "core/resource/resource.h"

namespace halovarde::fleet {

// Text of at most `max` characters.
inline resource::Field TextField(std::string name, std::size_t max = 200) {
  resource::Field f{.name = std::move(name)};
  f.max_length = max;
  return f;
}

// A boolean that is never null: `fallback` on create.
inline resource::Field FlagField(std::string name, bool fallback) {
  resource::Field f{.name = std::move(name), .type = resource::FieldType::kBoolean, .required = true};
  f.default_value = fallback;
  return f;
}

// A number (or integer) within [min, max].
inline resource::Field NumberField(std::string name, double min, double max,
                                   resource::FieldType type = resource::FieldType::kNumber) {
  resource::Field f{.name = std::move(name), .type = type};
  f.min = min;
  f.max = max;
  return f;
}

// One of `choices`, filterable; required with `fallback` on create when one is given, else
// optional (null allowed).
inline resource::Field EnumField(std::string name, std::vector<std::string> choices,
                                 std::optional<std::string> fallback = std::nullopt) {
  resource::Field f{.name = std::move(name), .type = resource::FieldType::kEnum, .required = fallback.has_value(),
                    .filterable = true};
  f.choices = std::move(choices);
  if (fallback) f.default_value = boost::json::string(*fallback);
  return f;
}

}  // namespace halovarde::fleet
