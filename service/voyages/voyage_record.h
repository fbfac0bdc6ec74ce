// The `Voyage` record: its table row read back as the JSON the client reads (snake_case, with
// the boat's name, ENI and type copied in and the computed fields), the camelCase write body's
// fields with their limits, and the list's month rule. Shared by the voyage, stop and
// itinerary endpoints.
#pragma once
#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <vector>

#include "core/db/value.h"
#include "core/http/api_error.h"
#include "core/resource/resource.h"
#include "voyages/store.h"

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

// The write columns (those of WriteFields) of the return voyage of `source` (a voyages row): the
// same boat and kind, the ports swapped, leaving at the source's arrival (actual, else planned),
// no arrival date and no notes; a ballast return carries no cargo, dangerous goods or contract;
// `in_mission` keeps the source's mission (none otherwise).
store::ColumnValues ReturnVoyageColumns(const db::Row& source, bool ballast, bool in_mission, const std::string& reference);

// The voyage as the client reads it: the row's fields, the boat's copies and the computed fields.
boost::json::object VoyageToJson(const store::VoyageRecord& voyage);

}  // namespace halovarde::voyages
