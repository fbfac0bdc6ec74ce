// The outgoing-HTTP facility: one request through platform/http.h, redirects not followed (each
// hop would need its own origin check). The caller checks the URL against the origin scope first.
#pragma once

#include <stop_token>

#include "bridge/bridge.h"

namespace halovarde::bridge {

// args: url, method (default "GET"), headers (object of text), body (text).
// Answers {status, headers (lower-case names), body}; throws CommandError with the HTTP
// library's text. Blocking: call it on a worker thread. A stop requested on `stop` aborts the
// transfer within about a second, with CommandError(platform::kHttpAborted).
Json Fetch(const Args& args, std::stop_token stop = {});

}  // namespace halovarde::bridge
