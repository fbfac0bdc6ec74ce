// The origin of the service the page calls, a setting of the host handed to the page by the
// bridge's start script (window.__HALOVARDE__.serviceOrigin).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halovarde::bridge {

inline constexpr std::string_view kServiceOriginOption = "--service-origin";
inline constexpr const char* kServiceOriginVariable = "HALOVARDE_SERVICE_ORIGIN";

// The first of: `--service-origin=URL` or `--service-origin URL` among `args` (the program's
// arguments, the program name first), the environment's value `env`, the build setting `built`.
// Answers it as an origin ("http://127.0.0.1:8080", lower-cased, default port dropped, one
// trailing "/" accepted); throws std::runtime_error naming the setting when the chosen value is
// not an http(s) origin (a path, a query, user information, another scheme, or the option
// without a value).
std::string ChooseServiceOrigin(const std::vector<std::string>& args, const std::optional<std::string>& env,
                                std::string_view built);

}  // namespace halovarde::bridge
