/*
 * Keeps a merged picture of the boats heard around each organisation's own boats. Apply folds one
 * AIS message into the record for its MMSI and says whether that is worth publishing; Snapshot and
 * Select hand out copies of records with a recent position, and Expire frees the memory of old
 * ones. These methods take the same mutex, while Live takes none and relies on its caller holding
 * it.
 */
#include "positions/traffic.h"

#include "positions/ingest.h"

#include <algorithm>

namespace halovarde::positions {

namespace json = boost::json;

namespace {

constexpr auto kSpeedWindow = std::chrono::seconds(60);

// An absent value never erases a known one, because one message carries only some of the fields.
// True only for a real change, so repeated static data raises no event.
template <typename T>
bool Set(std::optional<T>& into, const std::optional<T>& value) {
  if (!value || into == value) return false;
  into = value;
  return true;
}

template <typename T>
void Put(json::object& o, const char* key, const std::optional<T>& v) {
  if (v) o[key] = *v;
}

}  // namespace

json::object NearbyBoatJson(const NearbyBoat& b) {
  json::object o{{"mmsi", b.mmsi}};
  Put(o, "name", b.name);
  Put(o, "eni", b.eni);
  Put(o, "callsign", b.callsign);
  Put(o, "lat", b.lat);
  Put(o, "lng", b.lng);
  Put(o, "sog_kn", b.sog_kn);
  Put(o, "cog_deg", b.cog_deg);
  Put(o, "heading_deg", b.heading_deg);
  Put(o, "navigation_status", b.navigation_status);
  Put(o, "length_m", b.length_m);
  Put(o, "beam_m", b.beam_m);
  Put(o, "draught_m", b.draught_m);
  Put(o, "loaded", b.loaded);
  Put(o, "destination", b.destination);
  Put(o, "eta_inland", b.eta_inland);
  Put(o, "hazard_cones", b.hazard_cones);
  // Written as a one-character string, since a bare char would become a number in JSON.
  if (b.ais_class) o["ais_class"] = std::string(1, *b.ais_class);
  Put(o, "inland_ship_type", b.inland_ship_type);
  Put(o, "ship_type_code", b.ship_type_code);
  if (b.last_position_at) o["last_position_at"] = FormatIso(*b.last_position_at);
  return o;
}

bool TrafficSet::Apply(const std::string& org, const std::string& receiver, const AisMessage& m, SystemTime at) {
  std::lock_guard lock(mu_);
  auto& e = by_org_[org][m.mmsi];
  auto& b = e.boat;
  b.mmsi = m.mmsi;
  auto& heard = e.heard_by[receiver];
  // A message that arrives late does not move the time back.
  heard = std::max(heard, at);
  bool changed = false;
  // An older position is ignored while the rest of the message is still merged; an equal time is
  // accepted.
  if (m.latitude && m.longitude && (!b.last_position_at || at >= *b.last_position_at)) {
    b.lat = m.latitude;
    b.lng = m.longitude;
    b.last_position_at = at;
    // Course and heading are replaced even when absent, because old ones would not belong to the
    // new position. The status is kept until another is reported.
    b.cog_deg = m.cog_deg;
    b.heading_deg = m.heading_deg;
    if (m.navigation_status) b.navigation_status = m.navigation_status;
    // The reported speed, averaged over the last minute: one report's noise is not motion.
    if (m.sog_knots) e.speeds.emplace_back(at, *m.sog_knots);
    // Speeds of 6 at 12:00:00, 5 at 12:00:30 and 4 at 12:01:10 give 4.5: the first is 70 seconds
    // old and dropped. One exactly 60 seconds old still counts.
    std::erase_if(e.speeds, [&](const auto& s) { return at - s.first > kSpeedWindow; });
    if (!e.speeds.empty()) {
      double sum = 0;
      for (const auto& s : e.speeds) sum += s.second;
      b.sog_kn = sum / static_cast<double>(e.speeds.size());
    } else {
      b.sog_kn.reset();
    }
    changed = true;
  }
  if (m.type != 8) changed |= Set(b.ais_class, std::optional<char>(m.ais_class()));
  changed |= Set(b.name, m.name);
  changed |= Set(b.callsign, m.callsign);
  changed |= Set(b.destination, m.destination);
  changed |= Set(b.ship_type_code, m.ship_type_code);
  changed |= Set(b.length_m, m.length_m());
  changed |= Set(b.beam_m, m.beam_m());
  changed |= Set(b.draught_m, m.draught_m ? m.draught_m : m.inland_draught_m);
  changed |= Set(b.eni, m.eni);
  changed |= Set(b.inland_ship_type, m.inland_ship_type);
  changed |= Set(b.hazard_cones, m.hazard_cones);
  changed |= Set(b.loaded, m.loaded);
  if (m.type == 5) changed |= Set(b.eta_inland, DeclaredEta(m, at));
  // Data for a boat without a position is kept but not announced; its first position report marks
  // a change and brings the data along.
  return changed && b.lat.has_value();
}

// Judged by the last position alone, so static messages do not keep a boat visible. Being live
// implies that latitude and longitude are set, which Snapshot relies on when it reads them.
bool TrafficSet::Live(const Entry& e, SystemTime now) const {
  return e.boat.last_position_at && now - *e.boat.last_position_at <= expiry_;
}

std::vector<NearbyBoat> TrafficSet::Snapshot(const std::string& org, const Query& q, SystemTime now) const {
  std::lock_guard lock(mu_);
  std::vector<NearbyBoat> out;
  auto it = by_org_.find(org);
  if (it == by_org_.end()) return out;
  for (const auto& [mmsi, e] : it->second) {
    if (!Live(e, now) || q.exclude_mmsi.count(mmsi)) continue;
    if (q.box && !q.box->Contains(*e.boat.lat, *e.boat.lng)) continue;
    if (q.receiver_boat_id) {
      auto heard = e.heard_by.find(*q.receiver_boat_id);
      // Another receiver may keep the boat live, so the asked receiver's own last message must be
      // recent too.
      if (heard == e.heard_by.end() || now - heard->second > expiry_) continue;
    }
    out.push_back(e.boat);
  }
  return out;
}

std::vector<NearbyBoat> TrafficSet::Select(const std::string& org, const std::vector<std::string>& mmsis,
                                           SystemTime now) const {
  std::lock_guard lock(mu_);
  std::vector<NearbyBoat> out;
  auto it = by_org_.find(org);
  if (it == by_org_.end()) return out;
  for (const auto& mmsi : mmsis)
    if (auto e = it->second.find(mmsi); e != it->second.end() && Live(e->second, now)) out.push_back(e->second.boat);
  return out;
}

std::size_t TrafficSet::Expire(SystemTime now) {
  std::lock_guard lock(mu_);
  std::size_t n = 0;
  for (auto org = by_org_.begin(); org != by_org_.end();) {
    n += std::erase_if(org->second, [&](const auto& kv) {
      const auto& e = kv.second;
      // A record with no position starts from the epoch, so its age depends on when it was last
      // heard. With the default five minutes, a boat positioned ten minutes ago but heard one
      // minute ago stays in memory although reads leave it out.
      SystemTime last = e.boat.last_position_at.value_or(SystemTime{});
      for (const auto& [r, at] : e.heard_by) last = std::max(last, at);
      return now - last > expiry_;
    });
    // Organisations left without boats are removed too; erase returns the next element, so the
    // loop goes on from a valid iterator.
    org = org->second.empty() ? by_org_.erase(org) : std::next(org);
  }
  return n;
}

}  // namespace halovarde::positions
