/*
 * Fills the logbook with thirty past days for two boats and a session still open today. For the
 * first boat it inserts sessions and pauses and lets RebuildDay derive the day from them; for the
 * second it writes the day and its crew line directly. The mode is set once the day's row exists,
 * and one day is signed after the loop, when its content is complete.
 */
#include "logbook/demo.h"

#include <boost/json.hpp>

#include <chrono>

#include "core/clock.h"
#include "core/ids.h"
#include "demo/ids.h"
#include "logbook/day_rules.h"
#include "logbook/days.h"
#include "logbook/paris_time.h"
#include "logbook/store.h"
#include "org/users.h"

namespace halovarde::logbook {
namespace {
using demo::kBoatConflansId;
using demo::kBoatVaillantId;
using demo::kShipownerId;
using std::chrono::minutes;

// The signed day is taken from `dates[9]`, so this can't go below 10.
constexpr int kDays = 30;

std::string UserId(db::Connection& conn, const char* email) {
  auto u = org::FindUserByEmail(conn, email);
  return u ? u->id : "";
}

// The local time `minute` of `date` as an instant.
SystemTime LocalAt(const std::string& date, int minute) { return ParisDayStart(date) + minutes(minute); }

// User ids, empty when the account wasn't found; SeedDemoLogbook checks them before writing.
struct DemoCrew {
  std::string captain, deckhand, helmsman;
};

std::string Session(db::Connection& conn, const std::vector<std::string>& members, const std::string& captain,
                    SystemTime from, std::optional<SystemTime> to, const char* reason, const char* place) {
  std::string id = NewUuid();
  store::InsertSession(conn, {.id = id,
                              .org = kShipownerId,
                              .boat_id = kBoatVaillantId,
                              .started_at = FormatIso(from),
                              .captain_user_id = captain,
                              .start_location_name = std::string(place),
                              .created_by = captain});
  // Members share the session's start and end, so a change of crew needs two sessions, as in the
  // relay day.
  for (const auto& m : members)
    store::InsertMember(conn, kShipownerId, id, m, FormatIso(from), to ? std::optional(FormatIso(*to)) : std::nullopt);
  // Without an end the session stays open and `reason` is not used.
  if (to)
    store::CloseSession(conn, id, {.ended_at = FormatIso(*to), .reason = reason, .location_name = std::string(place)});
  return id;
}

void Pause(db::Connection& conn, const std::string& session, SystemTime from, SystemTime to, const char* reason,
           const std::optional<std::string>& member = std::nullopt) {
  store::InsertPause(conn, NewUuid(), kShipownerId, session, member, FormatIso(from), FormatIso(to), reason);
}

void SeedVaillantDay(db::Connection& conn, const DemoCrew& crew, const std::string& date, int days_back) {
  // The captain is in both sessions, which meet at 13:00, while the deckhand and the helmsman have
  // one each.
  if (days_back == 3) {  // a relay at 13:00: the helmsman takes over from the deckhand
    auto morning = Session(conn, {crew.captain, crew.deckhand}, crew.captain, LocalAt(date, 7 * 60),
                           LocalAt(date, 13 * 60), "crew_relay", "Rouen, quai de Boisguilbert");
    Pause(conn, morning, LocalAt(date, 10 * 60), LocalAt(date, 10 * 60 + 20), "Pause équipe");
    Session(conn, {crew.captain, crew.helmsman}, crew.captain, LocalAt(date, 13 * 60), LocalAt(date, 19 * 60),
            "closed", "Poses, écluse");
    return;
  }
  // Work from 300 to 1410 leaves 30 minutes in the evening and 300 in the morning. CyclicRest
  // joins them into 330, under the 480 of mode A1, so the day shows a rest of 5h30 as a violation.
  if (days_back == 5) {  // a long day: rest short of the mode's rule
    Session(conn, {crew.captain, crew.deckhand}, crew.captain, LocalAt(date, 5 * 60), LocalAt(date, 23 * 60 + 30),
            "closed", "Conflans-Sainte-Honorine");
    return;
  }
  // An ordinary day: the night from 18:00 to 07:00 is 780 minutes of rest and covers 22:00 to
  // 06:00, so it meets the rest rule of A1.
  auto id = Session(conn, {crew.captain, crew.deckhand}, crew.captain, LocalAt(date, 7 * 60), LocalAt(date, 18 * 60),
                    "closed", "Gennevilliers, port");
  Pause(conn, id, LocalAt(date, 12 * 60), LocalAt(date, 12 * 60 + 45), "Pause équipe");
  // On days 4, 8 and so on up to 28 the deckhand alone has a second pause, so the two members'
  // work times differ.
  if (days_back % 4 == 0) Pause(conn, id, LocalAt(date, 15 * 60), LocalAt(date, 15 * 60 + 30), "Rendez-vous médical", crew.deckhand);
}

void SeedConflansDay(db::Connection& conn, const DemoCrew& crew, const std::string& date) {
  std::string day = store::EnsureDay(conn, kShipownerId, kBoatConflansId, date);
  store::SetMode(conn, day, "A2");
  auto helmsman = org::FindMember(conn, kShipownerId, crew.helmsman);
  store::CrewLine line{.id = NewUuid(), .org = kShipownerId, .day_id = day, .user_id = crew.helmsman};
  line.crew_name = helmsman ? helmsman->DisplayName() : "Timonier";
  line.crew_function = "timonier";
  // Ten hours of work leave 840 minutes of rest, and the night from 17:00 to 06:00 covers 23:00 to
  // 05:00, so the line passes both rest tests of A2.
  line.work_periods = boost::json::serialize(RangesJson({{6 * 60, 12 * 60}, {13 * 60, 17 * 60}}));
  store::InsertCrewLine(conn, line);
}

}  // namespace

void SeedDemoLogbook(DemoSeed& seed) {
  auto& conn = seed.conn;
  // Sessions get new ids on each run, so seeding again over existing ones would double them.
  if (!seed.fresh && !store::RecentSessions(conn, kShipownerId, kBoatVaillantId, 1).empty()) return;
  DemoCrew crew{UserId(conn, "capitaine@transports-seine.test"), UserId(conn, "matelot@transports-seine.test"),
                UserId(conn, "timonier@transports-seine.test")};
  // Checked before the first write, so a missing account leaves no half-seeded logbook.
  if (crew.captain.empty() || crew.deckhand.empty() || crew.helmsman.empty()) return;
  const SystemTime now = ParseIso(seed.now).value_or(Now());
  const std::string today = ParisDate(now);
  std::string date = today;
  std::vector<std::string> dates;
  // `dates[0]` is yesterday and `dates[back - 1]` is `back` days ago; each step starts from the
  // date just stored.
  for (int back = 1; back <= kDays; ++back) dates.push_back(date = PreviousDate(date));
  for (int back = kDays; back >= 1; --back) {
    const std::string& d = dates[back - 1];
    SeedVaillantDay(conn, crew, d, back);
    // Runs after the sessions are in, since the crew lines come from them. With `create` set the
    // row exists afterwards, which `value()` below relies on.
    RebuildDay(conn, kShipownerId, kBoatVaillantId, d, true);
    auto day = store::FindDay(conn, kShipownerId, kBoatVaillantId, d).value();
    store::SetMode(conn, day["id"].AsString(), "A1");
    SeedConflansDay(conn, crew, d);
  }
  // The tenth day back, signed by the captain with the fingerprint of its content.
  auto signed_day = store::FindDay(conn, kShipownerId, kBoatVaillantId, dates[9]).value();
  auto captain = org::FindMember(conn, kShipownerId, crew.captain);
  // The row was read again after the loop because the mode is part of the fingerprint: the `day`
  // read inside the loop predates SetMode.
  store::MarkSigned(conn, signed_day["id"].AsString(), crew.captain, captain ? captain->DisplayName() : "",
                    ContentFingerprint(CanonicalContent(conn, signed_day)));
  // Today's session, open since 07:00 (or an hour ago when earlier).
  SystemTime start = std::min(LocalAt(today, 7 * 60), now - std::chrono::hours(1));
  // At 10:00 the start is 07:00; at 05:30 it is 04:30, so the session never begins in the future.
  Session(conn, {crew.captain, crew.deckhand}, crew.captain, start, std::nullopt, "", "Gennevilliers, port");
  // Whether the lines come out as live depends on the clock read in PresencesOn, not on
  // `seed.now`.
  RebuildDay(conn, kShipownerId, kBoatVaillantId, today, true);
}

}  // namespace halovarde::logbook
