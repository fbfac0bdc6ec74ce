// Cross-origin rules: only the desktop host's origin and the configured development origins may
// call the service from a page. A write from any other foreign origin is refused outright
// (cookies ride along with cross-site requests).
#pragma once
#include <string>
#include <vector>

#include "core/http/request.h"
#include "core/http/response.h"

namespace halovarde::http {

class CorsPolicy {
 public:
  explicit CorsPolicy(std::vector<std::string> allowed) : allowed_(std::move(allowed)) {}
  bool IsAllowed(const std::string& origin) const;
  // The page's own origin (http://<Host>) needs no CORS and is never refused.
  static bool IsSameOrigin(const Request& req, const std::string& origin);
  static bool IsSameOrigin(const std::string& host, const std::string& origin);
  // True for an OPTIONS preflight (Origin and Access-Control-Request-Method present).
  static bool IsPreflight(const Request& req);
  Response Preflight(const Request& req) const;
  // Adds the CORS answer headers when the request's origin is allowed.
  void Decorate(const Request& req, Response& res) const;

 private:
  std::vector<std::string> allowed_;
};

}  // namespace halovarde::http
