/*
 * Supplies the page scripts as text, with the run's key and service origin written into the bridge
 * script.
 */
#include "bridge/start_script.h"

#include <boost/json.hpp>

namespace halovarde::bridge {

// The sources of bridge/scripts/, embedded at build time (cmake/embed_text.cmake).
namespace scripts {
extern const std::string_view kBridgeJs;
extern const std::string_view kLinksJs;
}  // namespace scripts

namespace {

// Serialising adds the quotes and escapes, so the value becomes a complete string literal. Only
// the first occurrence is replaced, and the token must be present: otherwise replace throws
// std::out_of_range.
void ReplaceToken(std::string& source, std::string_view token, std::string_view value) {
  source.replace(source.find(token), token.size(), boost::json::serialize(boost::json::string(value)));
}

}  // namespace

std::string BridgeScript(std::string_view key, std::string_view service_origin) {
  std::string source(scripts::kBridgeJs);
  ReplaceToken(source, "__HALOVARDE_BRIDGE_KEY__", key);
  ReplaceToken(source, "__HALOVARDE_SERVICE_ORIGIN__", service_origin);
  return source;
}

std::string LinkScript() { return std::string(scripts::kLinksJs); }

}  // namespace halovarde::bridge
