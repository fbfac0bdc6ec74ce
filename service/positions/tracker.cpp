/*
 * Turns batches of relay lines and fixes from other sources into stored positions and live events,
 * and answers position and track reads from what was stored. Ingest has the batch decoded, stamps
 * the fixes with the running voyage, stores them, merges the traffic and then publishes; Record
 * checks ready-made fixes one by one and raises the position event alone. Reads go the other way:
 * Current gathers candidates from the store, the last passed lock and the planned route, then
 * fills the answer from the one chosen. Two pieces of state outlive a call, the traffic set and
 * the map of boats near a lock, and both are held in memory.
 */
#include "positions/tracker.h"

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>

#include "core/http/api_error.h"
#include "fleet/fleet.h"
#include "journal/journal.h"
#include "positions/recording.h"
#include "reference/geo.h"
#include "voyages/voyages.h"

namespace halovarde::positions {

namespace json = boost::json;

namespace {

// Small enough for PostgreSQL's NOTIFY payload (8000 bytes), which carries events between instances.
constexpr std::size_t kTrafficPerEvent = 10;

// An empty optional becomes JSON null, so the key stays in the event and clients see a fixed set
// of members.
template <typename T>
json::value Opt(const std::optional<T>& v) {
  return v ? json::value(*v) : json::value(nullptr);
}

// Drops source, voyage and status, because SmoothedSpeed works on bare fixes; the order is kept.
std::vector<Fix> Plain(const std::vector<StoredFix>& fixes) {
  std::vector<Fix> out;
  out.reserve(fixes.size());
  for (const auto& f : fixes) out.push_back(f.fix);
  return out;
}

// Returns a copy of the first entry with this source, or nothing when the source has not recorded
// yet.
std::optional<Fix> LatestOf(const std::vector<StoredFix>& latest, const std::string& source) {
  for (const auto& f : latest)
    if (f.source == source) return f.fix;
  return std::nullopt;
}

// Adapter that lets the fleet read positions without knowing Tracker. It holds a plain reference,
// so it must not be used after the tracker is gone.
class Reader final : public fleet::PositionReader {
 public:
  explicit Reader(Tracker& t) : t_(t) {}
  std::optional<fleet::AisStatic> Static(db::Connection& conn, const std::string& org,
                                         const std::string& boat) override {
    return t_.Static(conn, org, boat);
  }
  std::optional<fleet::PositionFix> Current(db::Connection& conn, const std::string& org,
                                            const std::string& boat) override {
    return t_.Current(conn, org, boat);
  }

 private:
  Tracker& t_;
};

// The journal's counterpart of Reader, with the same lifetime rule.
class TrackPort final : public journal::TrackSource {
 public:
  explicit TrackPort(Tracker& t) : t_(t) {}
  journal::TrackSource::Track VoyageTrack(db::Connection& conn, const std::string& org,
                                          const std::string& voyage) override {
    return t_.TrackForProgress(conn, org, voyage);
  }

 private:
  Tracker& t_;
};

}  // namespace

// Walks down to `route.paths` and gives an empty result as soon as a level is absent or of the
// wrong type, so callers need no check of their own.
std::vector<std::vector<reference::LonLat>> RoutePaths(const json::value& stored_route) {
  std::vector<std::vector<reference::LonLat>> out;
  const auto* o = stored_route.if_object();
  const auto* inner = o ? o->if_contains("route") : nullptr;
  const auto* paths = inner && inner->is_object() ? inner->as_object().if_contains("paths") : nullptr;
  if (!paths || !paths->is_array()) return out;
  for (const auto& path : paths->as_array()) {
    // The line is added before its points are read, so a path that is not an array, or has no
    // usable point, still yields an empty line. For example [[[4.5, 51.9], ["x", 1]], 7] gives two
    // lines, the first with one point and the second with none.
    auto& line = out.emplace_back();
    if (const auto* points = path.if_array())
      for (const auto& p : *points)
        if (const auto* a = p.if_array(); a && a->size() >= 2 && (*a)[0].is_number() && (*a)[1].is_number())
          line.push_back({(*a)[0].to_number<double>(), (*a)[1].to_number<double>()});
  }
  return out;
}

// The order matters: the database writes come first, then the traffic merge, then the events, so a
// store call that throws leaves the traffic set untouched and queues nothing.
IngestAnswer Tracker::Ingest(Context& ctx, const store::IngestKey& key, const std::vector<std::string>& lines) {
  auto& conn = ctx.db();
  const std::string& org = key.organization_id;
  auto boat = fleet::FindBoatIdentity(conn, org, key.boat_id);
  if (!boat) throw http::ApiError::NotFound();
  // The MMSI registered on the boat wins; the stored one is used only when the boat has none.
  // ReadBatch needs it to tell the boat's own messages from the traffic.
  auto own_mmsi = boat->mmsi ? boat->mmsi : store::OwnMmsi(conn, org, boat->id);
  auto latest = store::LatestBySource(conn, org, boat->id);
  IngestAnswer answer;
  auto& out = answer.outcome;
  // The fix before this batch is taken from the NMEA source alone, so a position from another
  // source does not serve as the comparison for relay data.
  out = ReadBatch({.lines = &lines, .now = Now(), .own_mmsi = own_mmsi, .previous = LatestOf(latest, kSourceNmea)});
  auto voyage = voyages::LatestVoyageId(conn, org, boat->id, "in_progress");
  // Must happen before the insert and the events: the stored row, the position event and the lock
  // check all read the voyage from the fix. Without a voyage in progress it stays empty.
  for (auto& f : out.fixes) f.voyage_id = voyage;
  answer.stored = store::InsertFixes(conn, org, boat->id, out.fixes);
  // Static data is saved only together with the MMSI it was received under.
  if (out.own_static && out.own_mmsi) store::SaveOwnStatic(conn, org, boat->id, *out.own_mmsi, *out.own_static);
  if (out.declared) store::SaveDeclaredVoyage(conn, org, boat->id, *out.declared);
  std::vector<std::string> changed;
  // Expiry walks the whole traffic set, so it runs on every 64th batch (64, 128 and so on),
  // counted over all organisations. Reads filter out old boats themselves and do not depend on it.
  if (++batches_ % 64 == 0) traffic_.Expire(Now());
  for (const auto& t : out.traffic)
    if (traffic_.Apply(org, boat->id, t.message, t.at)) changed.push_back(t.message.mmsi);
  // The last fix stands for the whole batch: 30 accepted fixes raise one position event and one
  // lock check, not 30.
  if (!out.fixes.empty()) {
    PublishFix(ctx, boat->id, out.fixes.back());
    CheckLockProximity(ctx, boat->id, out.fixes.back());
  }
  PublishTraffic(ctx, boat->id, changed);
  return answer;
}

// Takes the fixes by value because accepted ones are moved into the kept list. Returns the count
// reported by the store.
std::int64_t Tracker::Record(Context& ctx, const std::string& boat_id, std::vector<StoredFix> fixes) {
  auto& conn = ctx.db();
  const std::string org = ctx.OrgId();
  auto latest = store::LatestBySource(conn, org, boat_id);
  auto voyage = voyages::LatestVoyageId(conn, org, boat_id, "in_progress");
  std::vector<StoredFix> kept;
  for (auto& f : fixes) {
    // The first fix is compared with the stored latest of its source, later ones with the last one
    // kept. With A accepted and B rejected, C is checked against A, so one bad fix does not spoil
    // those after it. The source is not compared after the first, so a call should hold fixes of
    // one source in time order.
    auto previous = kept.empty() ? LatestOf(latest, f.source) : std::optional<Fix>(kept.back().fix);
    if (CheckFix(f.fix, previous, Now()) != FixVerdict::kAccepted) continue;
    f.voyage_id = voyage;
    kept.push_back(std::move(f));
  }
  auto stored = store::InsertFixes(conn, org, boat_id, kept);
  if (!kept.empty()) PublishFix(ctx, boat_id, kept.back());
  return stored;
}

// Positions are sent in degrees and speed in knots; values the source did not give go out as null.
void Tracker::PublishFix(Context& ctx, const std::string& boat_id, const StoredFix& f) {
  json::object payload{{"type", "boat_position"},
                       {"boat_id", boat_id},
                       {"latitude", f.fix.latitude},
                       {"longitude", f.fix.longitude},
                       {"speed_knots", Opt(f.fix.sog_knots)},
                       {"course_deg", Opt(f.fix.cog_deg)},
                       {"heading_deg", Opt(f.fix.heading_deg)},
                       {"navigation_status", Opt(f.navigation_status)},
                       {"received_at", FormatIso(f.fix.at)},
                       {"voyage_id", Opt(f.voyage_id)},
                       {"source", f.source}};
  ctx.Publish({ctx.OrgId(), std::nullopt, std::move(payload), "boat:view"});
}

// Entering and leaving use different distances so that a boat drifting around one limit does not
// raise a stream of events. Once near a lock at 250 m, it stays near at 400 m and leaves beyond
// 600 m.
void Tracker::CheckLockProximity(Context& ctx, const std::string& boat_id, const StoredFix& f) {
  // Locks come from the voyage, so a fix without one has nothing to be compared with.
  if (!f.voyage_id) return;
  auto net = network_.Current();
  auto states = journal::LockStates(ctx.db(), ctx.OrgId(), *net, *f.voyage_id);
  reference::LonLat at{f.fix.longitude, f.fix.latitude};
  const journal::LockState* nearest = nullptr;
  double nearest_m = 0;
  std::map<std::string, double> distance;
  for (const auto& s : states) {
    // A lock without a reference has no position to measure to. It gets no distance, which the
    // leave check below treats like a lock that is no longer on the voyage.
    if (!s.reference) continue;
    double d = reference::HaversineM(at, s.reference->position);
    distance[s.planned.id] = d;
    if (!nearest || d < nearest_m) nearest = &s, nearest_m = d;
  }
  auto publish = [&](const char* type, const std::string& planned_lock_id, const std::string& name) {
    ctx.Publish({ctx.OrgId(), std::nullopt,
                 json::object{{"type", "lock_proximity"},
                              {"boat_id", boat_id},
                              {"voyage_id", *f.voyage_id},
                              {"event_type", type},
                              {"planned_lock_id", planned_lock_id},
                              {"lock_name", name},
                              {"triggered_at", FormatIso(f.fix.at)}},
                 "boat:view"});
  };
  // Taken after the database read and the distance work, so that other boats wait only for the
  // comparison and the publishing. The map starts empty with each tracker, so a boat already
  // within 250 m then raises "enter" again.
  std::lock_guard lock(mu_);
  auto it = near_lock_.find(boat_id);
  if (it != near_lock_.end()) {
    auto d = distance.find(it->second);
    // While the remembered lock is within 600 m nothing else is considered, even a nearer lock:
    // with A remembered at 500 m and B at 200 m, no event is raised.
    if (d != distance.end() && d->second <= kLockLeaveM) return;
    // Stays empty when the remembered lock is not among the voyage's locks any more; the "leave"
    // is still sent.
    std::string name;
    for (const auto& s : states)
      if (s.planned.id == it->second) name = s.planned.name;
    publish("leave", it->second, name);
    near_lock_.erase(it);
  }
  // Runs after a leave too, so one fix can raise both: with A at 700 m and B at 200 m it sends
  // "leave" for A and then "enter" for B.
  if (nearest && nearest_m <= kLockEnterM) {
    near_lock_[boat_id] = nearest->planned.id;
    publish("enter", nearest->planned.id, nearest->planned.name);
  }
}

// Splits the boats into events of at most ten: 23 boats go out as 10, 10 and 3. Select drops those
// whose position has expired, so fewer may be sent than changed.
void Tracker::PublishTraffic(Context& ctx, const std::string& receiver, const std::vector<std::string>& changed) {
  if (changed.empty()) return;
  auto boats = traffic_.Select(ctx.OrgId(), changed, Now());
  for (std::size_t i = 0; i < boats.size(); i += kTrafficPerEvent) {
    json::array list;
    for (std::size_t j = i; j < std::min(boats.size(), i + kTrafficPerEvent); ++j)
      list.push_back(NearbyBoatJson(boats[j]));
    ctx.Publish({ctx.OrgId(), std::nullopt,
                 json::object{{"type", "ais_nearby"}, {"receiver_boat_id", receiver}, {"boats", std::move(list)}},
                 "voyage:view"});
  }
}

// Builds a list of candidate fixes, lets ChooseCurrent pick one, and returns nothing when it picks
// none.
std::optional<fleet::PositionFix> Tracker::Current(db::Connection& conn, const std::string& org,
                                                   const std::string& boat_id) {
  auto now = Now();
  auto latest = store::LatestBySource(conn, org, boat_id);
  if (auto voyage = voyages::LatestVoyageId(conn, org, boat_id, "in_progress")) {
    auto net = network_.Current();
    const journal::LockState* last_passed = nullptr;
    auto states = journal::LockStates(conn, org, *net, *voyage);
    // Runs through to the end, so the last passed lock in list order wins. Locks without a
    // reference are skipped, since they have no position to offer.
    for (const auto& s : states)
      if (s.passed_at && s.reference) last_passed = &s;
    // The lock counts as a fix at the time it was passed; if that time cannot be parsed, no
    // candidate is added.
    if (last_passed)
      if (auto at = ParseIso(*last_passed->passed_at))
        latest.push_back({{last_passed->reference->position.lat, last_passed->reference->position.lon, *at},
                          kSourceLock,
                          std::nullopt,
                          std::nullopt,
                          voyage});
  }
  // The estimate is added only to an empty list, so it never competes with a recorded fix or a
  // passed lock.
  if (latest.empty())
    if (auto estimate = PlannedRouteEstimate(conn, org, boat_id, now)) latest.push_back(*estimate);
  auto chosen = ChooseCurrent(latest, now);
  if (!chosen) return std::nullopt;
  fleet::PositionFix p;
  p.latitude = chosen->fix.latitude;
  p.longitude = chosen->fix.longitude;
  p.course_deg = chosen->fix.cog_deg;
  p.heading_deg = chosen->fix.heading_deg;
  p.accuracy_m = chosen->accuracy_m;
  p.navigation_status = chosen->navigation_status;
  p.voyage_id = chosen->voyage_id;
  p.source = chosen->source;
  p.source_priority = SourcePriority(chosen->source);
  p.recorded_at = FormatIso(chosen->fix.at);
  // Age is measured from the fix's own time. A planned estimate is stamped with `now`, so it does
  // not show as stale.
  p.stale = now - chosen->fix.at > std::chrono::seconds(kFreshSeconds);
  // The minute ends at the fix, not at `now`: a fix from 12:00:00 read at 12:10:00 is smoothed
  // over data since 11:59:00, so an old fix still gets the speed it had then.
  auto window_start = FormatIso(chosen->fix.at - std::chrono::seconds(60));
  if (SourcePriority(chosen->source) <= 3)
    p.speed_knots = SmoothedSpeed(Plain(store::FixesSince(conn, org, boat_id, chosen->source, window_start)));
  // The warnings concern the transponder, so they are worked out from the NMEA fix even when
  // another source was chosen as the position.
  for (const auto& f : latest) {
    if (f.source != kSourceNmea) continue;
    auto recent = store::FixesSince(conn, org, boat_id, kSourceNmea, FormatIso(f.fix.at - std::chrono::seconds(60)));
    for (const auto& w : AisWarnings(f.navigation_status, SmoothedSpeed(Plain(recent)), f.fix.at, now)) {
      fleet::TransponderWarning t;
      t.code = w.code;
      t.speed_kmh = w.speed_kmh;
      t.silence_seconds = w.silence_seconds;
      p.ais_warnings.push_back(std::move(t));
    }
  }
  return p;
}

// Needs a voyage in progress with a route, both times and at least two points; if one is missing
// there is no estimate.
std::optional<StoredFix> Tracker::PlannedRouteEstimate(db::Connection& conn, const std::string& org,
                                                       const std::string& boat_id, SystemTime now) {
  auto voyage_id = voyages::LatestVoyageId(conn, org, boat_id, "in_progress");
  if (!voyage_id) return std::nullopt;
  auto voyage = voyages::FindVoyageRow(conn, org, *voyage_id);
  auto route = voyages::RouteOf(conn, org, *voyage_id);
  if (!voyage || !route) return std::nullopt;
  auto from = ParseIso((*voyage)["departure_actual_at"].AsString());
  auto to = ParseIso((*voyage)["arrival_planned_at"].AsString());
  std::vector<reference::LonLat> line;
  // The paths are joined end to end, so a gap between two of them counts as distance travelled.
  for (const auto& path : RoutePaths(route->route)) line.insert(line.end(), path.begin(), path.end());
  // An arrival at or before the departure is refused here, which also keeps the division below
  // from dividing by zero.
  if (!from || !to || *to <= *from || line.size() < 2) return std::nullopt;
  // Departure 08:00 and planned arrival 12:00 give 0.5 at 10:00, which is 20 km along a 40 km
  // line. At 13:00 the share would be 1.25 and is held at 1, the end of the route.
  double fraction = std::clamp(
      std::chrono::duration<double>(now - *from).count() / std::chrono::duration<double>(*to - *from).count(), 0.0,
      1.0);
  auto p = PointAlong(line, fraction * reference::PolylineLengthM(line));
  return StoredFix{{p.at.lat, p.at.lon, now, std::nullopt, std::nullopt, std::nullopt},
                   kSourcePlanned,
                   std::nullopt,
                   std::nullopt,
                   voyage_id};
}

std::optional<fleet::AisStatic> Tracker::Static(db::Connection& conn, const std::string& org,
                                                const std::string& boat_id) {
  auto row = store::OwnStaticRow(conn, org, boat_id);
  if (!row) return std::nullopt;
  const auto& r = *row;
  // A null column becomes an empty optional, so an unknown value is not mistaken for zero.
  auto d = [&](const char* c) { return r[c].IsNull() ? std::optional<double>() : r[c].AsDouble(); };
  auto i = [&](const char* c) { return r[c].IsNull() ? std::optional<int>() : static_cast<int>(r[c].AsInt()); };
  fleet::AisStatic s;
  s.last_static_at = r["last_static_at"].AsOptString();
  s.mmsi = r["mmsi"].AsOptString();
  s.name = r["name"].AsOptString();
  s.callsign = r["callsign"].AsOptString();
  s.eni = r["eni"].AsOptString();
  s.ais_class = r["ais_class"].AsOptString();
  s.imo = i("imo");
  s.ship_type_code = i("ship_type_code");
  s.inland_ship_type = i("inland_ship_type");
  s.hazard_cones = i("hazard_cones");
  s.length_meters = d("length_meters");
  s.beam_meters = d("beam_meters");
  s.draught_meters = d("draught_meters");
  if (!r["loaded"].IsNull()) s.loaded = r["loaded"].AsBool();
  return s;
}

// Uses one source only, the first that VoyageSources lists; mixing sources would make the track
// jump between their differing positions.
std::vector<StoredFix> Tracker::VoyageTrack(db::Connection& conn, const std::string& org,
                                            const std::string& voyage_id) {
  auto sources = store::VoyageSources(conn, org, voyage_id);
  if (sources.empty()) return {};
  return store::VoyageFixes(conn, org, voyage_id, sources.front());
}

journal::TrackSource::Track Tracker::TrackForProgress(db::Connection& conn, const std::string& org,
                                                      const std::string& voyage_id) {
  journal::TrackSource::Track t;
  auto fixes = VoyageTrack(conn, org, voyage_id);
  if (fixes.empty()) return t;
  for (const auto& f : fixes) t.points.push_back({f.fix.latitude, f.fix.longitude, FormatIso(f.fix.at)});
  t.speed_knots = SmoothedSpeed(Plain(fixes));
  const auto& last = fixes.back().fix;
  // The course over ground stands in when the last fix has no heading.
  t.heading_deg = last.heading_deg ? last.heading_deg : last.cog_deg;
  return t;
}

std::shared_ptr<fleet::PositionReader> Tracker::reader() { return std::make_shared<Reader>(*this); }
std::shared_ptr<journal::TrackSource> Tracker::track_source() { return std::make_shared<TrackPort>(*this); }

}  // namespace halovarde::positions
