// What the logbook's and the crew's handlers share: write bodies read against their declared
// fields, the caller's boat, dates and instants of the query and the body.
#pragma once
#include <boost/json/object.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/context.h"
#include "core/http/request.h"
#include "core/http/router.h"
#include "core/resource/resource.h"

namespace halovarde::logbook {

// The body declaration of a route taking these fields (`required` ones marked so).
http::Body Declare(const std::vector<resource::Field>& fields);

// The body's members converted by their field (null kept as null); members of no field and
// values that do not fit are refused together with VALIDATION_ERROR. JSON fields are checked by
// the handler from the raw body.
std::map<std::string, db::Value> ReadBody(const boost::json::object& body, const std::vector<resource::Field>& fields);

// Throws NOT_FOUND unless `boat_id` is a live boat of the caller's organisation.
void RequireBoat(Context& ctx, const std::string& boat_id);

// The query's date `name` ("YYYY-MM-DD", or an ISO instant whose local day is taken); throws
// VALIDATION_ERROR when absent or unreadable.
std::string QueryDate(const http::Request& req, const std::string& name);
// The period [from, to] of the query, at most `max_days` days long.
std::pair<std::string, std::string> QueryPeriod(const http::Request& req, int max_days = 400);

// An instant given in the body (`name`), checked: readable, not more than a minute ahead.
// Nothing when absent or null.
std::optional<SystemTime> BodyInstant(const boost::json::object& body, const std::string& name);

// The message of a VALIDATION_ERROR on one field.
[[noreturn]] void RefuseField(const std::string& field, const std::string& message);

}  // namespace halovarde::logbook
