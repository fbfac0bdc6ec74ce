/*
 * Simulates a boat and its neighbours second by second and writes what their instruments and
 * transponders would send. Generator::Run steps through the plan's seconds; Own and
 * NeighbourReport work out a Mover for that moment with Along or Moored, turn it into sentences or
 * AIS messages, and append the tagged lines through Emit. Moving boats are a pure function of the
 * time, while moored ones draw from the seeded random generator, so the order of draws shapes the
 * output. PointAlong and Offset supply the geometry.
 */
#include "positions/recording.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include "positions/encode.h"

namespace halovarde::positions {

namespace {

constexpr double kKnotMs = 0.514444;
// Own runs only at multiples of kOwnFixSeconds and tests the other two periods inside, so both
// should stay multiples of it. With 3 here, the own AIS report would go out every 30 seconds
// instead of every 10.
constexpr int kOwnFixSeconds = 2;
constexpr int kReportSeconds = 10;
constexpr int kStaticSeconds = 360;

double BearingDeg(reference::LonLat a, reference::LonLat b) {
  double phi1 = reference::Radians(a.lat), phi2 = reference::Radians(b.lat);
  double dl = reference::Radians(b.lon - a.lon);
  double y = std::sin(dl) * std::cos(phi2);
  double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dl);
  // atan2 answers from -180 to 180; adding 360 before fmod turns -90 into 270.
  return std::fmod(reference::Degrees(std::atan2(y, x)) + 360.0, 360.0);
}

struct Mover {
  reference::LonLat at;
  double sog = 0, cog = 0;
  int status = 0;
};

// Good for a single Run, which moves the collected lines out. The plan is held by reference and
// must outlive the object.
class Generator {
 public:
  explicit Generator(const RecordingPlan& plan)
      : plan_(plan), rng_(plan.seed), length_(reference::PolylineLengthM(plan.route)) {}

  std::vector<std::string> Run() {
    for (int t = 0; t < plan_.seconds; ++t) {
      auto at = plan_.start + std::chrono::seconds(t);
      std::int64_t ms = at.time_since_epoch().count();
      if (t % kOwnFixSeconds == 0) Own(t, at, ms);
      // The index staggers the neighbours so they don't all report in the same second: neighbour 3
      // reports at t = 7, 17, 27.
      for (std::size_t i = 0; i < plan_.neighbours.size(); ++i)
        if ((t + static_cast<int>(i)) % kReportSeconds == 0) NeighbourReport(plan_.neighbours[i], t, ms, i);
    }
    return std::move(lines_);
  }

 private:
  Mover Along(double start_fraction, double knots, bool upstream, double side_m, int t) {
    // Computed afresh from t rather than added up, so no error accumulates. At 5.5 knots a boat
    // covers 5.5 * 0.514444 * 10 = 28.3 m in ten seconds.
    double s = start_fraction * length_ + (upstream ? -1 : 1) * knots * kKnotMs * t;
    auto p = PointAlong(plan_.route, std::clamp(s, 0.0, length_));
    double course = std::fmod(p.bearing_deg + (upstream ? 180 : 0), 360.0);
    // The side is taken from the route's bearing, not from the boat's course, so a positive side_m
    // means the same bank for traffic in both directions.
    Mover m{Offset(p.at, p.bearing_deg + 90, side_m), knots, course, 0};
    // A boat that has reached an end of the route stays there and reports no speed.
    if (s <= 0 || s >= length_) m.sog = 0;
    return m;
  }

  // Each call scatters the boat anew around the anchor instead of wandering on from the last
  // place. An added or reordered draw changes the later moored positions for the same seed.
  Mover Moored(reference::LonLat anchor) {
    std::uniform_real_distribution<double> angle(0, 360), radius(0, plan_.jitter_m), slow(0, 0.2);
    Mover m{Offset(anchor, angle(rng_), radius(rng_)), slow(rng_), angle(rng_), 5};
    return m;
  }

  void Emit(std::int64_t ms, const std::string& sentence) { lines_.push_back(Tagged(ms, sentence)); }
  void EmitAis(std::int64_t ms, const AisMessage& m, bool own) {
    // All sentences of one message share a channel and a sequence digit, which lets a receiver
    // join them again. The counter therefore advances once per message, and it is shared by all
    // boats.
    for (const auto& s : AisSentences(EncodeAis(m), own, sequence_ % 2 ? 'B' : 'A', sequence_ % 10)) Emit(ms, s);
    ++sequence_;
  }

  void Own(int t, SystemTime at, std::int64_t ms) {
    auto anchor = PointAlong(plan_.route, plan_.own_start_fraction * length_).at;
    Mover m = plan_.own_moored ? Moored(anchor) : Along(plan_.own_start_fraction, plan_.own_speed_knots, false, 0, t);
    Fix f{m.at.lat, m.at.lon, at, m.sog, m.cog, m.cog};
    Emit(ms, RmcSentence(f));
    Emit(ms, VtgSentence(f));
    Emit(ms, HdtSentence(m.cog));
    if (t % kReportSeconds == 0) {
      AisMessage r = Report(1, plan_.own_mmsi, m, static_cast<int>(t % 60));
      EmitAis(ms, r, true);
    }
    if (t % kStaticSeconds == 0) {
      AisMessage s;
      s.type = 5;
      s.mmsi = plan_.own_mmsi;
      s.name = plan_.own_name;
      // "227000001" gives "FV0001". An MMSI shorter than five characters makes substr throw.
      s.callsign = "FV" + plan_.own_mmsi.substr(5, 4);
      s.ship_type_code = 79;
      s.to_bow = 80, s.to_stern = 30, s.to_port = 6, s.to_starboard = 5;
      s.draught_m = 2.8;
      s.destination = "GENNEVILLIERS";
      s.eta_month = 1, s.eta_day = 2, s.eta_hour = 8, s.eta_minute = 30;
      EmitAis(ms, s, true);
      AisMessage inland;
      inland.type = 8;
      inland.mmsi = plan_.own_mmsi;
      inland.dac = 200, inland.fid = 10;
      inland.eni = "01234567";
      inland.inland_length_m = 110, inland.inland_beam_m = 11.4, inland.inland_draught_m = 2.8;
      inland.inland_ship_type = 8010;
      inland.hazard_cones = 0;
      inland.loaded = true;
      EmitAis(ms, inland, true);
    }
  }

  AisMessage Report(int type, const std::string& mmsi, const Mover& m, int second) {
    AisMessage r;
    r.type = type;
    r.mmsi = mmsi;
    r.navigation_status = m.status;
    // Speed and course are rounded to tenths, heading to whole degrees; the remainder turns a
    // course of 359.7, rounded to 360, into heading 0.
    r.sog_knots = std::round(m.sog * 10) / 10;
    r.cog_deg = std::round(m.cog * 10) / 10;
    r.heading_deg = static_cast<int>(std::lround(m.cog)) % 360;
    r.latitude = m.at.lat;
    r.longitude = m.at.lon;
    r.accuracy = true;
    r.utc_second = second;
    return r;
  }

  void NeighbourReport(const Neighbour& n, int t, std::int64_t ms, std::size_t index) {
    // The offset is applied to the anchor here, as Moored knows nothing of the route; Along
    // applies side_m itself.
    auto anchor = Offset(PointAlong(plan_.route, n.start_fraction * length_).at,
                         PointAlong(plan_.route, n.start_fraction * length_).bearing_deg + 90, n.side_m);
    Mover m = n.moored ? Moored(anchor) : Along(n.start_fraction, n.speed_knots, n.upstream, n.side_m, t);
    if (n.moored) m.status = 5;
    EmitAis(ms, Report(n.class_b ? 18 : 1, n.mmsi, m, t % 60), false);
    // The static data follow the same stagger, so neighbour 0 names itself at t = 0 but neighbour
    // 1 first at t = 359.
    if ((t + static_cast<int>(index)) % kStaticSeconds != 0) return;
    if (n.class_b) {
      // Class B static data travel as two messages, the name in part 0 and the type and dimensions
      // in part 1.
      AisMessage a;
      a.type = 24, a.part = 0, a.mmsi = n.mmsi, a.name = n.name;
      EmitAis(ms, a, false);
      AisMessage b;
      b.type = 24, b.part = 1, b.mmsi = n.mmsi, b.ship_type_code = n.ship_type;
      b.to_bow = 8, b.to_stern = 4, b.to_port = 2, b.to_starboard = 2;
      EmitAis(ms, b, false);
    } else {
      AisMessage s;
      s.type = 5, s.mmsi = n.mmsi, s.name = n.name, s.ship_type_code = n.ship_type;
      s.to_bow = 60, s.to_stern = 25, s.to_port = 5, s.to_starboard = 4;
      s.draught_m = 2.5;
      s.destination = n.upstream ? "ROUEN" : "PARIS";
      EmitAis(ms, s, false);
    }
    if (n.hazard_cones > 0) {
      AisMessage inland;
      inland.type = 8, inland.mmsi = n.mmsi, inland.dac = 200, inland.fid = 10;
      inland.inland_ship_type = 8021;
      inland.hazard_cones = n.hazard_cones;
      inland.loaded = true;
      EmitAis(ms, inland, false);
    }
  }

  const RecordingPlan& plan_;
  std::mt19937 rng_;
  double length_;
  int sequence_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace

RoutePoint PointAlong(const std::vector<reference::LonLat>& line, double distance_m) {
  if (line.empty()) return {};
  if (line.size() == 1) return {line.front(), 0};
  double left = std::max(0.0, distance_m);
  for (std::size_t i = 1; i < line.size(); ++i) {
    double leg = reference::HaversineM(line[i - 1], line[i]);
    if (left <= leg || i + 1 == line.size()) {
      // With legs of 100 and 50 m, a distance of 120 leaves 20 on the second leg, so t = 0.4. The
      // last leg takes any excess, capped at its end, and a leg of no length avoids the division.
      double t = leg > 0 ? std::min(1.0, left / leg) : 0;
      return {reference::Lerp(line[i - 1], line[i], t), BearingDeg(line[i - 1], line[i])};
    }
    left -= leg;
  }
  return {line.back(), 0};
}

reference::LonLat Offset(reference::LonLat p, double bearing_deg, double metres) {
  double b = reference::Radians(bearing_deg);
  double dlat = metres * std::cos(b) / reference::kEarthRadiusM;
  // Meridians draw together away from the equator, so the same metres span more degrees of
  // longitude: twice as many at latitude 60. Negative metres move the opposite way.
  double dlon = metres * std::sin(b) / (reference::kEarthRadiusM * std::cos(reference::Radians(p.lat)));
  return {p.lon + reference::Degrees(dlon), p.lat + reference::Degrees(dlat)};
}

std::vector<std::string> GenerateRecording(const RecordingPlan& plan) { return Generator(plan).Run(); }

}  // namespace halovarde::positions
