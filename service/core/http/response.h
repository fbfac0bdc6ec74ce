// What a handler answers: a status, headers and a body (text, shared bytes, or a file sent from disk), or a
// server-sent event stream that the server keeps open.
#pragma once
#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halovarde::live {
struct LiveEvent;
}

namespace halovarde::http {

// Describes a server-sent event stream: which live events it carries and how each is written.
struct EventStreamSpec {
  std::string organization_id;
  std::optional<std::string> user_id;
  // Events sent before any live one (e.g. the current state).
  std::vector<std::string> initial_events;
  // Returns the `data:` text for an event, or nothing to skip it.
  std::function<std::optional<std::string>(const live::LiveEvent&)> format;
  // Instead of `format`, for streams of named events: the whole frame of an event (SseFrame),
  // or nothing to skip it; `initial_frames` are sent before any live one.
  std::function<std::optional<std::string>(const live::LiveEvent&)> frame;
  std::vector<std::string> initial_frames;
};

// One server-sent event: "event: <name>" (left out when empty) and its one-line `data`.
std::string SseFrame(std::string_view name, std::string_view data);

struct Response {
  int status = 200;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::optional<std::filesystem::path> file;
  // A body shared with a cache (static files): sent as is, instead of `body`.
  std::shared_ptr<const std::string> shared_body;
  std::shared_ptr<EventStreamSpec> stream;

  void SetHeader(std::string name, std::string value);

  static Response Json(const boost::json::value& value, int status = 200);
  // A JSON body written already (see core/json_writer).
  static Response JsonText(std::string body, int status = 200);
  static Response NoContent();
  // {"data": rows, "total": total} (total omitted when not given)
  static Response List(boost::json::array rows, std::optional<std::int64_t> total = std::nullopt);
  static Response Stream(EventStreamSpec definition);
};

}  // namespace halovarde::http
