/*
 * Makes a coloured stderr logger the process default; call it once, as registering the same name
 * again throws.
 */
#include "core/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace halovarde {

void SetUpLogging(const std::string& level) {
  auto logger = spdlog::stderr_color_mt("halovarde");
  spdlog::set_default_logger(logger);
  spdlog::set_pattern("%Y-%m-%dT%H:%M:%S.%e %^%l%$ %v");
  auto lvl = spdlog::level::from_str(level);
  // from_str answers off for names it does not know, so off is kept only when asked for by name.
  spdlog::set_level(lvl == spdlog::level::off && level != "off" ? spdlog::level::info : lvl);
}

}  // namespace halovarde
