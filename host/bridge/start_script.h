// The scripts the host installs at the start of every page of its own origin. Their sources are
// bridge/scripts/*.js, embedded in the program at build time.
#pragma once

#include <string>
#include <string_view>

namespace halovarde::bridge {

// The message channel the page posts to (window.webkit.messageHandlers.<channel>).
inline constexpr std::string_view kChannel = "halovarde";

// Defines window.__HALOVARDE__.invoke(name, args) -> Promise (resolved with the command's value,
// rejected with its error text), holding the per-run key in a closure, and
// window.__HALOVARDE__.serviceOrigin, the service the page calls (bridge/scripts/bridge.js with
// its tokens replaced by `key` and `service_origin` as JSON strings).
std::string BridgeScript(std::string_view key, std::string_view service_origin);

// Sends clicks on anchors with target="_blank" and an http:, https:, mailto: or tel: address to
// the default handler (through the bridge's "opener.open_url") and cancels them.
std::string LinkScript();

}  // namespace halovarde::bridge
