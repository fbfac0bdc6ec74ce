// Parses arbitrary bytes as an HTTP request with the server's limits, then its target and
// JSON body the way the dispatcher does.
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstdint>

#include "core/http/api_error.h"
#include "core/http/redact.h"
#include "core/http/request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace http = boost::beast::http;
  http::request_parser<http::string_body> parser;
  parser.header_limit(16 * 1024);
  parser.body_limit(1024 * 1024);
  parser.eager(true);
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(data, size), ec);
  if (ec || !parser.is_header_done()) return 0;
  auto& msg = parser.get();
  halovarde::http::Request req;
  if (!req.ParseTarget(std::string(msg.target()))) return 0;
  halovarde::http::RedactTarget(req.target);
  req.body = msg.body();
  try {
    req.Json();
  } catch (const halovarde::http::ApiError&) {
  }
  return 0;
}
