// The outgoing-HTTP facility: one request with libcurl, redirects not followed (each hop would
// need its own origin check). The caller checks the URL against the origin scope first.
#pragma once

#include "bridge/bridge.h"

namespace halovarde::bridge {

// args: url, method (default "GET"), headers (object of text), body (text).
// Answers {status, headers (lower-case names), body}; throws CommandError with curl's text.
// Blocking: call it on a worker thread.
Json Fetch(const Args& args);

}  // namespace halovarde::bridge
