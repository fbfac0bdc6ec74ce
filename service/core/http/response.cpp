/*
 * Builds the answers that handlers return; nothing is sent here, and the server chooses how to
 * write an answer from the fields that are set.
 */
#include "core/http/response.h"

#include <boost/json.hpp>

namespace halovarde::http {

// Replaces the value of a name already present, compared with its exact case, so callers should
// keep to one spelling.
void Response::SetHeader(std::string name, std::string value) {
  for (auto& [k, v] : headers)
    if (k == name) {
      v = std::move(value);
      return;
    }
  headers.emplace_back(std::move(name), std::move(value));
}

Response Response::Json(const boost::json::value& value, int status) {
  return JsonText(boost::json::serialize(value), status);
}

Response Response::JsonText(std::string body, int status) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Response Response::NoContent() {
  Response r;
  r.status = 204;
  // With no content type, the server leaves that header out of the 204.
  r.content_type.clear();
  return r;
}

Response Response::List(boost::json::array rows, std::optional<std::int64_t> total) {
  boost::json::object out;
  out["data"] = std::move(rows);
  if (total) out["total"] = *total;
  return Json(out);
}

std::string SseFrame(std::string_view name, std::string_view data) {
  std::string out;
  if (!name.empty()) out.append("event: ").append(name).append("\n");
  out.append("data: ").append(data).append("\n\n");
  return out;
}

Response Response::Stream(EventStreamSpec definition) {
  Response r;
  r.content_type = "text/event-stream";
  r.stream = std::make_shared<EventStreamSpec>(std::move(definition));
  return r;
}

}  // namespace halovarde::http
