// One outgoing HTTP exchange, without redirects followed (each hop would need its own origin
// check). One form per platform: libcurl on Linux (platform/gtk/http_linux.cpp), WinHTTP on
// Windows (platform/win/http_win.cpp). Thread-safe; blocking.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace halovarde::platform {

struct HttpRequest {
  std::string url;  // http or https
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
};

struct HttpAnswer {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased, in arrival order
  std::string body;
};

// The library's text when a request is stopped.
extern const char* const kHttpAborted;

// Sends `request` (60 s time-out, no proxy). A stop requested on `stop` aborts the transfer within
// about a second, with std::runtime_error(kHttpAborted). Throws std::runtime_error with the
// library's text on any other failure.
HttpAnswer HttpExchange(const HttpRequest& request, std::stop_token stop);

}  // namespace halovarde::platform
