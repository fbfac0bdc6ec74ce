// An event's write body (camelCase) read into its columns, and a stored event as the journal
// answers it (snake_case; `fuel_liters` and `cargo_weight_tons` as decimal texts).
#pragma once
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/db/value.h"
#include "core/http/api_error.h"
#include "core/http/router.h"

namespace halovarde::journal {

// The sent fields of a body, read and checked on their own (types, ranges, choices). What needs
// the database (lock, stop, barge, engines, photos) is checked by the caller on these values.
struct EventDraft {
  std::vector<std::pair<std::string, db::Value>> columns;  // column → value (null: cleared)
  // Sent engine readings (boat_engine_id, hours); an empty list clears them.
  std::optional<std::vector<std::pair<std::string, double>>> engine_readings;
  std::optional<std::vector<std::string>> photo_urls;
  // The value of a sent column, or nothing when the body did not send it.
  const db::Value* Find(std::string_view column) const;
};

// Reads the fields of the event write body other than `id` and `eventType` (sent ones only;
// null clears). `eventAt` is required on creation. Errors are added by wire name.
EventDraft ReadEventBody(const boost::json::object& body, bool creating, http::FieldErrors& errors);

// The write body as the event routes declare it (creation adds `id` and `eventType` and
// requires `eventAt`); members beyond these are ignored.
http::Body EventBody(bool creating);

// The row (voyage_events columns) as the journal answers it.
boost::json::object EventToJson(const db::Row& row);

}  // namespace halovarde::journal
