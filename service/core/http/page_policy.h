// What the built client's pages run under. Content-Security-Policy: scripts, styles, fonts,
// workers and frames from the page's own origin only (no inline script, no eval), images also
// as data: and blob: URLs, connections to the page's origin and `connect_sources` (the services a
// build names besides its own), no plug-ins, never framed by another page. Also no referrer
// (mailed links carry tokens in their path) and no type sniffing.
#pragma once
#include <string>
#include <vector>

#include "core/http/response.h"

namespace halovarde::http {

std::string PageContentSecurityPolicy(const std::vector<std::string>& connect_sources);
// Sets the policy and the other page headers on an answer of the built client.
void AddPageSecurityHeaders(Response& response, const std::string& policy);

}  // namespace halovarde::http
