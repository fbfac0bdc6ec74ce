/*
 * Builds the content security policy for pages and sets it on a response with related protective
 * headers.
 */
#include "core/http/page_policy.h"

namespace halovarde::http {

// An empty list leaves connections limited to the page's own origin.
std::string PageContentSecurityPolicy(const std::vector<std::string>& connect_sources) {
  std::string connect = "'self'";
  for (const auto& source : connect_sources) {
    connect += " " + source;
    // The live channel of a named service: its WebSocket form.
    if (source.rfind("http://", 0) == 0) connect += " ws://" + source.substr(7);
    // Dropping the 8 characters of the scheme keeps host and port, so the wss source names the
    // same endpoint.
    if (source.rfind("https://", 0) == 0) connect += " wss://" + source.substr(8);
  }
  return "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; font-src 'self'; "
         "connect-src " + connect + "; worker-src 'self' blob:; frame-src 'self' blob:; object-src 'none'; "
         "base-uri 'self'; form-action 'self'; frame-ancestors 'none'";
}

void AddPageSecurityHeaders(Response& response, const std::string& policy) {
  response.SetHeader("Content-Security-Policy", policy);
  response.SetHeader("Referrer-Policy", "no-referrer");
  response.SetHeader("X-Content-Type-Options", "nosniff");
  // Repeats frame-ancestors 'none' for browsers that do not support that directive.
  response.SetHeader("X-Frame-Options", "DENY");
}

}  // namespace halovarde::http
