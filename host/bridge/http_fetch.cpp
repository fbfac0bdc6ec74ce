/*
 * Turns validated JSON arguments into one HTTP request, waits for the exchange on the calling
 * thread and converts the answer back to JSON.
 */
#include "bridge/http_fetch.h"

#include "platform/http.h"

namespace halovarde::bridge {

Json Fetch(const Args& args, std::stop_token stop) {
  platform::HttpRequest request;
  request.url = StringArg(args, "url");
  if (args.contains("method")) request.method = StringArg(args, "method");
  if (const Json* h = args.if_contains("headers"); h && h->is_object()) {
    for (const auto& kv : h->as_object()) {
      // Header values that are not text are skipped without an error.
      if (kv.value().is_string()) request.headers.emplace_back(kv.key(), kv.value().as_string());
    }
  }
  if (args.contains("body")) request.body = StringArg(args, "body");
  platform::HttpAnswer answer;
  try {
    answer = platform::HttpExchange(request, stop);
  } catch (const std::runtime_error& e) {
    throw CommandError(e.what());
  }
  boost::json::object headers;
  // Assignment replaces an earlier entry, so a repeated header name keeps its last value.
  for (auto& [name, value] : answer.headers) headers[name] = boost::json::string(value);
  return boost::json::object{{"status", answer.status}, {"headers", std::move(headers)}, {"body", std::move(answer.body)}};
}

}  // namespace halovarde::bridge
