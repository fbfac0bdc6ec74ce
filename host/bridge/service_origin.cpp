/*
 * Settles one service address from the command line, the environment or the build, and reduces it
 * to an origin. The source is chosen before the value is checked, so a bad value from the winning
 * source throws and does not fall back to the next one.
 */
#include "bridge/service_origin.h"

#include <stdexcept>

#include "bridge/capability.h"

namespace halovarde::bridge {

namespace {

struct Choice {
  std::string value;
  std::string source;
};

// The first occurrence of the option wins, in either form; index 0 is the program name and is
// skipped.
std::optional<Choice> FromArguments(const std::vector<std::string>& args) {
  const std::string with_value = std::string(kServiceOriginOption) + "=";
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].starts_with(with_value))
      return Choice{args[i].substr(with_value.size()), std::string(kServiceOriginOption)};
    if (args[i] == kServiceOriginOption) {
      if (i + 1 >= args.size()) throw std::runtime_error(std::string(kServiceOriginOption) + " needs an address");
      return Choice{args[i + 1], std::string(kServiceOriginOption)};
    }
  }
  return std::nullopt;
}

}  // namespace

std::string ChooseServiceOrigin(const std::vector<std::string>& args, const std::optional<std::string>& env,
                                std::string_view built) {
  Choice choice = env ? Choice{*env, kServiceOriginVariable}
                      : Choice{std::string(built), "the build setting HALOVARDE_SERVICE_ORIGIN"};
  if (auto given = FromArguments(args)) choice = std::move(*given);
  std::string_view value = choice.value;
  if (value.ends_with('/')) value.remove_suffix(1);
  // A non-empty origin proves that the value contains "://", which the search below relies on for
  // its start position.
  const std::string origin = OriginOf(value);
  // Only an origin: OriginOf drops a path, which the page would then never call.
  const bool only_origin =
      !origin.empty() && value.find_first_of("/?#", value.find("://") + 3) == std::string_view::npos;
  if (!only_origin) throw std::runtime_error(choice.source + " is not an http(s) origin: " + choice.value);
  return origin;
}

}  // namespace halovarde::bridge
