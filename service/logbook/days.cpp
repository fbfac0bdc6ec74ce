/*
 * Turns voyage journals and crew sessions into stored logbook days, and reads those days back for
 * answers and signatures. RebuildDay gathers the boat's navigation and cargo ranges through
 * ActivityOn and the members' presences through PresencesOn, then writes the day's minutes and the
 * crew lines. DayAnswer and CanonicalContent work from the stored rows, not the journals, so a
 * change in a voyage or session reaches them through a rebuild. A set `signed_at` closes a day:
 * RebuildDay writes nothing to it, and the Refuse functions throw on it.
 */
#include "logbook/days.h"

#include <boost/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "core/clock.h"
#include "core/http/api_error.h"
#include "core/ids.h"
#include "journal/journal.h"
#include "logbook/presence.h"
#include "logbook/store.h"
#include "org/users.h"
#include "voyages/voyages.h"

namespace halovarde::logbook {
namespace json = boost::json;

namespace {

// The logbook function of a member's grade; the captain of the day conducts.
std::string FunctionOf(const std::string& grade, bool captain) {
  static const std::map<std::string, std::string> kByGrade = {
      {"cd", "conducteur"},  {"ti", "timonier"},      {"bm", "maitre_matelot"}, {"mm", "matelot"},
      {"mt", "matelot"},     {"hp", "homme_de_pont"}, {"mtl", "matelot_leger"}, {"mc", "mecanicien"}};
  // The grade decides first. The captain flag counts for a grade missing from the table, such as
  // the empty one RebuildDay passes when the member isn't found.
  if (auto it = kByGrade.find(grade); it != kByGrade.end()) return it->second;
  return captain ? "conducteur" : "matelot";
}

// One member's presence on the boat within the day, from the sessions.
struct Presence {
  std::vector<Span> spans;  // at work (pauses removed)
  // Earliest start and latest end among the presences that start, or end, inside the day. A member
  // aboard since the day before gets no boarding time from that presence.
  std::optional<SystemTime> boarded, left;
  bool live = false;  // present now, in an open session
  bool captain = false;
};

std::map<std::string, Presence> PresencesOn(db::Connection& conn, const std::string& org, const std::string& boat,
                                            const DayWindow& day) {
  const SystemTime now = Now();
  std::map<std::string, Presence> out;
  for (const auto& w : WorkOf(conn, store::SessionsOverlapping(conn, org, boat, FormatIso(day.start), FormatIso(day.end)))) {
    // A session can overlap the day while this member's own part in it does not. The test comes
    // before `out[...]`, which would create an entry and so a crew line for someone who wasn't
    // there.
    if (!Touches(w.presence, day)) continue;
    auto& entry = out[w.user_id];
    for (const auto& span : w.at_work) entry.spans.push_back(span);
    if (w.presence.from >= day.start && (!entry.boarded || w.presence.from < *entry.boarded)) entry.boarded = w.presence.from;
    // Rebuilding a past day while the member is still aboard must not mark that day as live, hence
    // the comparison with its end.
    if (w.present_now && now < day.end) entry.live = true;
    if (!w.present_now && w.presence.to <= day.end && (!entry.left || w.presence.to > *entry.left))
      entry.left = w.presence.to;
    // Sticky across sessions: having been captain in one of the day's sessions is enough.
    entry.captain = entry.captain || w.captain;
  }
  return out;
}

struct DayActivity {
  int voyages = 0;
  std::vector<Range> navigation, cargo;
};

DayActivity ActivityOn(db::Connection& conn, const std::string& org, const std::string& boat, const DayWindow& day) {
  DayActivity out;
  const SystemTime now = Now();
  for (const auto& voyage_id : voyages::VoyageIdsOfBoatBetween(conn, org, boat, FormatIso(day.start), FormatIso(day.end))) {
    // Counted before the journal is read, so a voyage without usable events still counts, and
    // RebuildDay then creates the day for it.
    ++out.voyages;
    std::vector<TimedEvent> events;
    // An event whose time can't be parsed is dropped, and the rest of the voyage is still used.
    for (const auto& e : journal::OrderedEvents(conn, org, voyage_id))
      if (auto at = ParseIso(e["event_at"].AsString())) events.push_back({e["event_type"].AsString(), *at});
    auto activity = ActivityOf(events, now);
    for (const auto& r : RangesWithin(day, activity.navigation)) out.navigation.push_back(r);
    for (const auto& r : RangesWithin(day, activity.cargo)) out.cargo.push_back(r);
  }
  // Voyages can overlap once put together: 480–600 and 570–660 become 480–660, 180 minutes instead
  // of 210.
  out.navigation = Merge(out.navigation);
  out.cargo = Merge(out.cargo);
  return out;
}

std::optional<std::string> Iso(const std::optional<SystemTime>& t) {
  if (!t) return std::nullopt;
  return FormatIso(*t);
}

json::value OrNull(const db::Value& v) { return v.IsNull() ? json::value(nullptr) : v.ToJson(); }

}  // namespace

std::vector<Range> RangesFromJson(const std::string& text) {
  std::vector<Range> out;
  boost::system::error_code ec;
  auto v = json::parse(text, ec);
  // Broken text gives an empty list instead of an exception; the rest checks then treat the line
  // as having no known hours.
  if (ec || !v.is_array()) return out;
  for (const auto& item : v.as_array()) {
    if (!item.is_object()) continue;
    const auto* from = item.as_object().if_contains("from_min");
    const auto* to = item.as_object().if_contains("to_min");
    // Whole numbers are required: 480.0 parses as a double and its range is skipped. Order and
    // bounds are not checked here, so readers pass the result through Merge or TotalMinutes.
    if (from && to && from->is_int64() && to->is_int64())
      out.push_back({static_cast<int>(from->as_int64()), static_cast<int>(to->as_int64())});
  }
  return out;
}

json::array RangesJson(const std::vector<Range>& ranges) {
  json::array out;
  // Boost.JSON takes a braced list of pairs that each start with a string as an object, so each
  // range becomes one object, not nested arrays.
  for (const auto& r : ranges) out.push_back({{"from_min", r.from}, {"to_min", r.to}});
  return out;
}

std::vector<Range> NavigationRanges(db::Connection& conn, const std::string& org, const std::string& boat,
                                    const std::string& date) {
  // Computed afresh from the journals, without reading or writing the stored day, so it also works
  // for a signed one.
  return ActivityOn(conn, org, boat, WindowOf(date)).navigation;
}

Rebuilt RebuildDay(db::Connection& conn, const std::string& org, const std::string& boat, const std::string& date,
                   bool create) {
  const DayWindow day = WindowOf(date);
  auto activity = ActivityOn(conn, org, boat, day);
  auto presences = PresencesOn(conn, org, boat, day);
  // Filled before the early returns, so the caller gets the current voyages and minutes even when
  // nothing is written.
  Rebuilt result{activity.voyages, TotalMinutes(activity.navigation)};
  auto existing = store::FindDay(conn, org, boat, date);
  if (existing && !(*existing)["signed_at"].IsNull()) return result;
  // Keeps empty days out of the logbook. A day that already exists goes on, so its minutes fall
  // back to 0 when its voyages are gone.
  if (!existing && !create && activity.voyages == 0 && presences.empty()) return result;
  const std::string day_id = store::EnsureDay(conn, org, boat, date);
  store::SetMinutes(conn, day_id, result.navigation_minutes, TotalMinutes(activity.cargo));
  // Must come before the crew is read below: session lines still present would put their members
  // in `kept`, and those members would get no new line.
  store::DeleteSessionLines(conn, day_id);
  std::set<std::string> kept;
  // A line without a user id can't be matched to a member, so it holds back nobody's session line.
  for (const auto& line : store::CrewOfDays(conn, {day_id}))
    if (!line["user_id"].IsNull()) kept.insert(line["user_id"].AsString());
  for (const auto& [user_id, presence] : presences) {
    if (kept.count(user_id)) continue;
    auto member = org::FindMember(conn, org, user_id);
    auto work = RangesWithin(day, presence.spans);
    // The id is new on each rebuild, so the id of a session line must not be kept as a lasting
    // reference.
    store::CrewLine line{.id = NewUuid(), .org = org, .day_id = day_id, .user_id = user_id};
    line.crew_name = member ? member->DisplayName() : "";
    line.crew_function = FunctionOf(member ? member->grade : "", presence.captain);
    if (member && !member->service_book_number.empty()) line.service_book_number = member->service_book_number;
    line.work_periods = json::serialize(RangesJson(work));
    line.boarded_at = Iso(presence.boarded);
    line.left_at = Iso(presence.left);
    // The part of the boat's navigation during which this member was at work. Work 420–720 and
    // 765–1080 against navigation 480–780 gives 240 + 15 = 255 minutes.
    line.navigation_minutes = OverlapMinutes(work, activity.navigation);
    line.is_live = presence.live;
    line.source = "session";
    store::InsertCrewLine(conn, line);
  }
  return result;
}

void RebuildSpan(db::Connection& conn, const std::string& org, const std::string& boat, const Span& span) {
  // `create` is false, so dates of the span without voyages or presences add no row.
  for (const auto& date : DatesOf(span)) RebuildDay(conn, org, boat, date, false);
}

void RefuseIfSigned(const db::Row& day) {
  if (!day["signed_at"].IsNull())
    throw http::ApiError::Conflict("LOGBOOK_DAY_SIGNED",
                                   "La journée du " + day["entry_date"].AsString() +
                                       " est signée au livre de bord : elle ne peut plus être modifiée.",
                                   json::object{{"entry_date", day["entry_date"].AsString()}});
}

void RefuseSignedDays(db::Connection& conn, const std::string& org, const std::string& boat, const Span& span) {
  // A date with no stored day passes, as there is nothing signed to protect.
  for (const auto& date : DatesOf(span))
    if (auto day = store::FindDay(conn, org, boat, date)) RefuseIfSigned(*day);
}

json::object DayAnswer(db::Connection& conn, const std::string& org, const db::Row& day) {
  const std::string date = day["entry_date"].AsString();
  const DayWindow window = WindowOf(date);
  // The members' rest the day before (mode B counts it).
  std::map<std::string, int> previous_rest;
  if (auto prev = store::FindDay(conn, org, day["boat_id"].AsString(), PreviousDate(date)))
    for (const auto& l : store::CrewOfDays(conn, {(*prev)["id"].AsString()})) {
      auto work = RangesFromJson(l["work_periods"].AsString());
      // A line without hours adds no entry, so the member's previous rest stays unknown rather
      // than becoming 1440 here. Work of 600 minutes gives 840 of rest.
      if (!work.empty() && !l["user_id"].IsNull()) previous_rest[l["user_id"].AsString()] = 1440 - TotalMinutes(work);
    }
  json::array crew;
  std::vector<CrewRest> rests;
  for (const auto& l : store::CrewOfDays(conn, {day["id"].AsString()})) {
    auto work = Merge(RangesFromJson(l["work_periods"].AsString()));
    const int work_minutes = TotalMinutes(work);
    // `work` is copied into the check's input because the JSON below still needs it after `rest`
    // has been moved away.
    CrewRest rest{l["crew_name"].AsString(), work, std::nullopt};
    if (auto it = previous_rest.find(l["user_id"].AsString()); it != previous_rest.end())
      rest.previous_day_rest_minutes = it->second;
    rests.push_back(std::move(rest));
    // `rest_periods` stays empty for a line without work periods, since Complement would present
    // the whole day as known rest.
    crew.push_back({{"id", l["id"].AsString()},
                    {"user_id", OrNull(l["user_id"])},
                    {"crew_name", l["crew_name"].AsString()},
                    {"crew_function", l["crew_function"].AsString()},
                    {"qualification", OrNull(l["qualification"])},
                    {"service_book_number", OrNull(l["service_book_number"])},
                    {"work_minutes", work_minutes},
                    {"rest_minutes", 1440 - work_minutes},
                    {"navigation_minutes", l["navigation_minutes"].AsInt()},
                    {"work_periods", RangesJson(work)},
                    {"rest_periods", work.empty() ? json::array{} : RangesJson(Complement(work))},
                    {"work_start", OrNull(l["work_start"])},
                    {"work_end", OrNull(l["work_end"])},
                    {"boarded_at", OrNull(l["boarded_at"])},
                    {"left_at", OrNull(l["left_at"])},
                    {"is_live", l["is_live"].AsBool()},
                    {"source", l["source"].AsString()},
                    {"notes", OrNull(l["notes"])}});
  }
  json::array violations;
  // Worked out anew for each answer from the stored minutes and mode, so a change of mode shows at
  // once without a rebuild.
  for (auto& m : Violations(day["operating_mode"].AsOptString(), static_cast<int>(day["navigation_minutes"].AsInt()), rests))
    violations.push_back(json::object{{"message", std::move(m)}});
  return {{"id", day["id"].AsString()},
          {"boat_id", day["boat_id"].AsString()},
          {"entry_date", date},
          {"operating_mode", OrNull(day["operating_mode"])},
          {"navigation_minutes", day["navigation_minutes"].AsInt()},
          {"cargo_minutes", day["cargo_minutes"].AsInt()},
          {"is_signed", !day["signed_at"].IsNull()},
          {"signed_at", OrNull(day["signed_at"])},
          {"signed_by_user_id", OrNull(day["signed_by_user_id"])},
          {"signed_by_name", OrNull(day["signed_by_name"])},
          {"content_hash", OrNull(day["content_hash"])},
          {"is_in_progress", Now() < window.end},
          {"violations", std::move(violations)},
          {"crew", std::move(crew)}};
}

json::array DaysAnswer(db::Connection& conn, const std::string& org, const std::string& boat, const std::string& from,
                       const std::string& to) {
  json::array out;
  // Each day loads its own previous day, so the first one still counts rest from the day before
  // `from`.
  for (const auto& day : store::DaysBetween(conn, org, boat, from, to)) out.push_back(DayAnswer(conn, org, day));
  return out;
}

json::object CanonicalContent(db::Connection& conn, const db::Row& day) {
  auto lines = store::CrewOfDays(conn, {day["id"].AsString()});
  // The fingerprint must not depend on the order in which the database returns the lines. The id
  // separates lines that share both user and name.
  std::sort(lines.begin(), lines.end(), [](const db::Row& a, const db::Row& b) {
    return std::tuple(a["user_id"].AsString(), a["crew_name"].AsString(), a["id"].AsString()) <
           std::tuple(b["user_id"].AsString(), b["crew_name"].AsString(), b["id"].AsString());
  });
  json::array crew;
  // Row ids, `source` and `is_live` are not written, so they are not part of the signed text.
  // Periods are merged first: 480–600 with 600–720 gives the same text as 480–720.
  for (const auto& l : lines)
    crew.push_back({{"user_id", OrNull(l["user_id"])},
                    {"crew_name", l["crew_name"].AsString()},
                    {"crew_function", l["crew_function"].AsString()},
                    {"qualification", OrNull(l["qualification"])},
                    {"service_book_number", OrNull(l["service_book_number"])},
                    {"work_periods", RangesJson(Merge(RangesFromJson(l["work_periods"].AsString())))},
                    {"navigation_minutes", l["navigation_minutes"].AsInt()},
                    {"boarded_at", OrNull(l["boarded_at"])},
                    {"left_at", OrNull(l["left_at"])},
                    {"notes", OrNull(l["notes"])}});
  // The member order is part of the hashed text. Adding, renaming or moving a key here changes the
  // fingerprint of unchanged days, which would no longer match the hashes already stored.
  return {{"boat_id", day["boat_id"].AsString()},
          {"entry_date", day["entry_date"].AsString()},
          {"operating_mode", OrNull(day["operating_mode"])},
          {"navigation_minutes", day["navigation_minutes"].AsInt()},
          {"cargo_minutes", day["cargo_minutes"].AsInt()},
          {"crew", std::move(crew)}};
}

}  // namespace halovarde::logbook
