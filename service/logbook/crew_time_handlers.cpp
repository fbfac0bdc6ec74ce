// Hours over periods: the team's and one member's from the crew sessions (open ones counted up to
// now), and the working-time report from the logbook (open sessions listed apart).
#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/http/api_error.h"
#include "fleet/fleet.h"
#include "logbook/days.h"
#include "logbook/handler_support.h"
#include "logbook/presence.h"
#include "logbook/routes.h"
#include "logbook/store.h"
#include "org/users.h"

namespace halovarde::logbook {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;

namespace {

// Rounds to two decimals: 100 minutes give 1.67. The handlers add up whole minutes and convert at
// the end, so rounding errors do not pile up.
double Hours(long long minutes) { return std::round(minutes / 60.0 * 100.0) / 100.0; }

// The comparison follows the field order, so a map with this key runs by day, then by boat.
struct DayKey {
  std::string day, boat;
  auto operator<=>(const DayKey&) const = default;
};

// Days and sessions are sets because one session may add minutes on several days, and one day may
// hold several sessions.
struct PersonHours {
  long long minutes = 0;
  std::set<std::string> days, sessions;
  std::map<DayKey, std::pair<std::set<std::string>, long long>> per_day;  // sessions, minutes
};

// Minutes at work per person and local day within [from, to] (dates), from the sessions.
std::map<std::string, PersonHours> HoursBetween(Context& ctx, const std::string& from, const std::string& to) {
  // Ends where the day after `to` begins, so the last date counts in full. The local day starts
  // are used, which keeps days of 23 or 25 hours right at clock changes.
  const Span period{ParisDayStart(from), ParisDayStart(NextDate(to))};
  std::map<std::string, PersonHours> out;
  auto sessions = store::SessionsOverlapping(ctx.db(), ctx.OrgId(), "", FormatIso(period.from), FormatIso(period.to));
  for (const auto& w : WorkOf(ctx.db(), sessions)) {
    for (const auto& worked : w.at_work) {
      // Work that began before the period or goes on after it counts only for the part inside.
      const Span span{std::max(worked.from, period.from), std::min(worked.to, period.to)};
      if (span.to <= span.from) continue;
      // Splits the work by local date. From 22:00 to 02:00, each of the two dates gets 120
      // minutes; the total is 240 minutes over two days and a single session.
      for (const auto& date : DatesOf(span)) {
        auto window = WindowOf(date);
        auto minutes = TotalMinutes(RangesWithin(window, {span}));
        // Skipped before the map access below, which would create an entry, and so a worked day,
        // without any minutes.
        if (minutes <= 0) continue;
        auto& p = out[w.user_id];
        p.minutes += minutes;
        p.days.insert(date);
        p.sessions.insert(w.session_id);
        auto& d = p.per_day[{date, w.boat_id}];
        d.first.insert(w.session_id);
        d.second += minutes;
      }
    }
  }
  return out;
}

Response TeamStats(Request& req, Context& ctx) {
  auto [from, to] = QueryPeriod(req);
  auto hours = HoursBetween(ctx, from, to);
  json::array users;
  // Goes through the organization's members, not the hours, so the answer follows that list's
  // order. Members without hours are left out, as are hours of people the list does not contain.
  for (const auto& m : org::OrganizationMembers(ctx.db(), ctx.OrgId())) {
    auto it = hours.find(m.id);
    if (it == hours.end()) continue;
    users.push_back({{"user_id", m.id},
                     {"first_name", m.first_name},
                     {"last_name", m.last_name},
                     {"email", m.email.empty() ? json::value(nullptr) : json::value(m.email)},
                     {"days_worked", it->second.days.size()},
                     {"sessions_count", it->second.sessions.size()},
                     {"total_hours", Hours(it->second.minutes)}});
  }
  return Response::Json(json::object{{"users", std::move(users)}});
}

Response Stats(Request& req, Context& ctx) {
  auto [from, to] = QueryPeriod(req);
  std::string user = ctx.user().user_id;
  // Asking for one's own id is the same as giving none and needs no permission. For someone else
  // the permission is tested before the lookup, so a caller without it gets the same refusal
  // whether or not the id exists.
  if (auto asked = req.QueryParam("user_id"); asked && *asked != user) {
    if (!ctx.Can("user:view")) throw ApiError::Forbidden();
    if (!org::FindMember(ctx.db(), ctx.OrgId(), *asked)) throw ApiError::NotFound();
    user = *asked;
  }
  auto hours = HoursBetween(ctx, from, to);
  // A person without work in the period gets zeros and an empty list instead of an error.
  PersonHours mine = hours.count(user) ? hours.at(user) : PersonHours{};
  std::vector<std::string> boat_ids;
  // A boat worked on several days appears here several times.
  for (const auto& [key, _] : mine.per_day) boat_ids.push_back(key.boat);
  auto boats = fleet::BoatSummaries(ctx.db(), ctx.OrgId(), boat_ids);
  json::array per_day;
  for (const auto& [key, d] : mine.per_day)
    per_day.push_back({{"day", key.day},
                       {"boat_id", key.boat},
                       {"boat_name", boats.count(key.boat) ? boats.at(key.boat).name : ""},
                       {"sessions", d.first.size()},
                       {"hours", Hours(d.second)}});
  return Response::Json(json::object{{"user_id", user},
                                     {"total_hours", Hours(mine.minutes)},
                                     {"days_worked", mine.days.size()},
                                     {"per_day", std::move(per_day)}});
}

// Reads the hours from the crew lines of the logbook, where TeamStats and Stats go through the
// sessions. Open sessions are therefore reported beside the totals and not added to them.
Response WorkTime(Request& req, Context& ctx) {
  auto [from, to] = QueryPeriod(req);
  std::string boat = req.QueryParam("boat_id").value_or("");
  if (!boat.empty()) RequireBoat(ctx, boat);
  struct Line {
    std::string user_id, name, function;
    std::set<std::string> days;
    long long work = 0, navigation = 0, rest = 0;
  };
  // One entry per person and function: someone who served as captain and as deckhand has two.
  // `persons` holds the identity alone, so the people count in the totals takes that person once.
  std::map<std::pair<std::string, std::string>, Line> people;
  std::set<std::string> persons;
  long long work = 0, navigation = 0;
  for (const auto& r : store::CrewLinesBetween(ctx.db(), ctx.OrgId(), boat, from, to)) {
    // A line without a user is identified by its name, and the prefix keeps such a key apart from
    // a user id. Two such lines with the same name are added together.
    const std::string who = r["user_id"].IsNull() ? "name:" + r["crew_name"].AsString() : r["user_id"].AsString();
    auto& line = people[{who, r["crew_function"].AsString()}];
    line.user_id = r["user_id"].AsString();
    // The last line read gives the name shown when it differs between lines.
    line.name = r["crew_name"].AsString();
    line.function = r["crew_function"].AsString();
    // Counts boat days: work on two boats on the same date makes two.
    line.days.insert(r["boat_id"].AsString() + "/" + r["entry_date"].AsString());
    const int minutes = TotalMinutes(RangesFromJson(r["work_periods"].AsString()));
    line.work += minutes;
    // A crew line stands for a day of 1440 minutes, and what is not work is rest: 480 minutes of
    // work leave 960 of rest. Two lines on the same date each add their own rest.
    line.rest += 1440 - minutes;
    line.navigation += r["navigation_minutes"].AsInt();
    work += minutes;
    navigation += r["navigation_minutes"].AsInt();
    persons.insert(who);
  }
  json::array out;
  for (const auto& [_, l] : people)
    out.push_back({{"user_id", l.user_id.empty() ? json::value(nullptr) : json::value(l.user_id)},
                   {"name", l.name},
                   {"function", l.function},
                   {"days", l.days.size()},
                   {"work_hours", Hours(l.work)},
                   {"navigation_hours", Hours(l.navigation)},
                   {"rest_hours", Hours(l.rest)}});
  // For each boat, the number of open sessions and the oldest start. The period asked for does not
  // limit them; only the boat filter applies.
  std::map<std::string, std::pair<int, std::string>> open;
  for (const auto& s : store::OpenSessions(ctx.db(), ctx.OrgId(), boat)) {
    auto& o = open[s["boat_id"].AsString()];
    // The first session seeds the start, and the count goes up in the same test. Comparing the
    // texts gives the oldest as long as the timestamps share one format and offset.
    if (o.first++ == 0 || s["started_at"].AsString() < o.second) o.second = s["started_at"].AsString();
  }
  std::vector<std::string> boat_ids;
  for (const auto& [id, _] : open) boat_ids.push_back(id);
  auto boats = fleet::BoatSummaries(ctx.db(), ctx.OrgId(), boat_ids);
  json::array open_sessions;
  for (const auto& [id, o] : open)
    open_sessions.push_back({{"boat_id", id},
                             {"boat_name", boats.count(id) ? boats.at(id).name : ""},
                             {"count", o.first},
                             {"oldest_started_at", o.second}});
  return Response::Json(json::object{
      {"people", std::move(out)},
      {"totals", {{"people_count", persons.size()}, {"work_hours", Hours(work)}, {"navigation_hours", Hours(navigation)}}},
      {"open_sessions", std::move(open_sessions)}});
}

}  // namespace

void RegisterCrewTimeHandlers(http::Router& router) {
  using http::Auth;
  router.Add({"GET", "/api/crew-time/team-stats", Auth::kMember, "user:view", TeamStats});
  // Registered without a permission, since people may read their own hours; Stats itself checks
  // the right to see someone else's.
  router.Add({"GET", "/api/crew-time/stats", Auth::kSelf, "", Stats});
  router.Add({"GET", "/api/analytics/work-time", Auth::kMember, "analytics:view", WorkTime});
}

}  // namespace halovarde::logbook
