#include "bridge/start_script.h"

#include <boost/json.hpp>

namespace halovarde::bridge {

// The sources of bridge/scripts/, embedded at build time (cmake/embed_text.cmake).
namespace scripts {
extern const std::string_view kBridgeJs;
extern const std::string_view kLinksJs;
}  // namespace scripts

std::string BridgeScript(std::string_view key) {
  static constexpr std::string_view kKeyToken = "__HALOVARDE_BRIDGE_KEY__";
  std::string source(scripts::kBridgeJs);
  source.replace(source.find(kKeyToken), kKeyToken.size(), boost::json::serialize(boost::json::string(key)));
  return source;
}

std::string LinkScript() { return std::string(scripts::kLinksJs); }

}  // namespace halovarde::bridge
