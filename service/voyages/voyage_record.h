// The `Voyage` record: its table row read back as the JSON the client reads (snake_case, with
// the boat's name, ENI and type copied in and the computed fields), the camelCase write body's
// fields with their limits, and the list's month rule. Shared by the voyage, stop and
// itinerary endpoints.
#pragma once
#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/db/value.h"
#include "core/http/api_error.h"
#include "core/resource/resource.h"

namespace halovarde::voyages {

// The month a voyage is listed under: the first 7 characters ("YYYY-MM") of the first present
// of arrival_actual_at, arrival_planned_at, departure_actual_at, departure_planned_at,
// created_at (as serialised); "" when none is present.
std::string MonthKey(const boost::json::object& voyage);

enum Freeze : unsigned {
  kFreeNever = 0,
  kFrozenWhenClosed = 1,  // boat, ports, cargo, draughts, dangerous goods: fixed once completed or cancelled
  kFixedByCharter = 2,    // contract, boat, ports, cargo: fixed for a charterer's voyage
};

// One field of the write body: its camelCase name with type and limits, its column, whether a
// change makes the itinerary stale, and when it is frozen.
struct WriteField {
  resource::Field field;
  std::string column;
  bool affects_route = false;
  unsigned freeze = kFreeNever;
};
const std::vector<WriteField>& WriteFields();
const WriteField* FindWriteField(std::string_view camel_name);

// One value of a write body for a field: null clears (refused for a required field); a number
// may come as text with a decimal comma ("2,5"). Nothing, with a message in `errors`, when refused.
std::optional<db::Value> ConvertBodyValue(const resource::Field& f, const boost::json::value& v, http::FieldErrors& errors);

// SELECT of a voyage with its boat's copies; append a WHERE clause.
extern const char* const kVoyageSelect;
boost::json::object VoyageToJson(const db::Row& row);
// The caller's organisation's voyage, or ApiError 404.
db::Row LoadVoyage(Context& ctx, const std::string& id);
boost::json::object GetVoyage(Context& ctx, const std::string& id);

bool IsClosed(const std::string& status);  // completed or cancelled
// Writes month_key from the row as it now stands.
void RefreshMonthKey(db::Connection& conn, const std::string& id);
// Queues the live `voyage_changed` event (sent once the request's transaction commits).
void PublishVoyageChanged(Context& ctx, const std::string& id, const std::string& what);

// Refuses (409 VOYAGE_CLOSED) a write to the stops or itinerary of a completed or cancelled voyage.
void RequireOpen(const db::Row& voyage);

// The boat must be one of the caller's organisation's boats (404-like 422 otherwise).
bool OwnBoatExists(Context& ctx, const std::string& boat_id);

}  // namespace halovarde::voyages
