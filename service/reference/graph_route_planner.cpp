// The route planner over the reference network: Dijkstra on routing lengths (official
// kilometres where the axis has them) with the edges and nodes the boat cannot pass barred.
#include "reference/network.h"
#include "reference/route_planner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace halovarde::reference {
namespace {

// Prints two decimals with a decimal comma, as the French messages expect: 5.5 becomes "5,50".
std::string Metres(double m) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", m);
  std::string s(buf);
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

RouteObstacle Obstacle(std::string kind, std::string id, std::string name, std::string dimension,
                       double limit, double boat, std::string message) {
  return {std::move(kind), std::move(id), std::move(name), std::move(dimension), limit, boat,
          std::move(message)};
}

// An empty list means the waterway is passable, which is how MasksFor reads it. Limits are
// inclusive, so a 38.5 m boat passes a 38.5 m limit, and a limit or boat dimension that is not
// known is not checked.
std::vector<RouteObstacle> WaterwayObstacles(const Waterway& w, const BoatDimensions& boat) {
  std::vector<RouteObstacle> out;
  struct Check {
    // These refer to the optionals inside `w` and `boat` without copying them, so the table must
    // not outlive this call.
    const std::optional<double>& limit;
    const std::optional<double>& value;
    const char* dimension;
    const char* text;
  } checks[] = {
      {w.max_length_m, boat.length_m, "length", "longueur maximale"},
      {w.max_beam_m, boat.beam_m, "beam", "largeur maximale"},
      {w.max_draught_m, boat.draught_m, "draught", "tirant d'eau maximal"},
      {w.max_air_draught_m, boat.air_draught_m, "air_draught", "tirant d'air maximal"},
  };
  for (const Check& c : checks)
    if (c.limit && c.value && *c.value > *c.limit)
      out.push_back(Obstacle("waterway", w.id, w.name, c.dimension, *c.limit, *c.value,
                             w.name + " : " + c.text + " " + Metres(*c.limit) + " m, le bateau " +
                                 Metres(*c.value) + " m"));
  return out;
}

// The boat must fit one single chamber in both length and beam; the draught is checked once for
// the whole lock. At most one obstacle comes from the chambers and one from the draught.
std::vector<RouteObstacle> LockObstacles(const Lock& l, const BoatDimensions& boat) {
  std::vector<RouteObstacle> out;
  std::vector<Chamber> chambers = l.chambers;
  // Without a chamber list the lock's overall maxima stand for one chamber. A missing side becomes
  // 1e9 m, so it never restricts.
  if (chambers.empty() && (l.length_max_m || l.width_max_m))
    chambers.push_back({l.length_max_m.value_or(1e9), l.width_max_m.value_or(1e9)});
  // An unknown boat dimension counts as 0 and so fits every chamber.
  const double len = boat.length_m.value_or(0), beam = boat.beam_m.value_or(0);
  // A lock with no chambers and no maxima sets no limit on length or beam.
  const bool fits = chambers.empty() || std::any_of(chambers.begin(), chambers.end(), [&](const Chamber& c) {
                      return c.length_m >= len && c.width_m >= beam;
                    });
  if (!fits) {
    double longest = 0, widest = 0;
    for (const Chamber& c : chambers) longest = std::max(longest, c.length_m), widest = std::max(widest, c.width_m);
    // The dimension no chamber can satisfy is reported first, length before beam, so that the
    // message names a limit that really rules the boat out.
    if (len > longest) {
      out.push_back(Obstacle("lock", l.id, l.name, "length", longest, len,
                             l.name + " : sas de " + Metres(longest) +
                                 " m de long, trop court pour un bateau de " + Metres(len) + " m"));
    } else if (beam > widest) {
      out.push_back(Obstacle("lock", l.id, l.name, "beam", widest, beam,
                             l.name + " : sas de " + Metres(widest) +
                                 " m de large, trop étroit pour une largeur de " + Metres(beam) + " m"));
    } else {
      // Long chambers too narrow and wide ones too short.
      double width_of_long = 0;
      // Chambers of 185 × 12 and 40 × 20 m refuse a 100 × 15 m boat although neither 185 nor 20 is
      // exceeded. Only the first is long enough, so the limit reported is its 12 m width against
      // 15 m.
      for (const Chamber& c : chambers)
        if (c.length_m >= len) width_of_long = std::max(width_of_long, c.width_m);
      out.push_back(Obstacle("lock", l.id, l.name, "beam", width_of_long, beam,
                             l.name + " : aucun sas ne reçoit un bateau de " + Metres(len) + " × " +
                                 Metres(beam) + " m"));
    }
  }
  if (l.draught_max_m && boat.draught_m && *boat.draught_m > *l.draught_max_m)
    out.push_back(Obstacle("lock", l.id, l.name, "draught", *l.draught_max_m, *boat.draught_m,
                           l.name + " : mouillage de " + Metres(*l.draught_max_m) +
                               " m, insuffisant pour un tirant d'eau de " + Metres(*boat.draught_m) + " m"));
  return out;
}

std::vector<RouteObstacle> BridgeObstacles(const Bridge& b, const BoatDimensions& boat) {
  std::vector<RouteObstacle> out;
  // A movable bridge never blocks, nor does an unknown clearance or air draught. The comparison is
  // in centimetres with a small margin because 1.1 * 100 comes out just above 110 in floating
  // point, and a boat of exactly the clear height must pass.
  if (!b.movable && b.clearance_cm && boat.air_draught_m &&
      *boat.air_draught_m * 100 > *b.clearance_cm + 1e-9) {
    const double clearance = *b.clearance_cm / 100.0;
    out.push_back(Obstacle("bridge", b.id, b.name, "air_draught", clearance, *boat.air_draught_m,
                           b.name + " : hauteur libre de " + Metres(clearance) +
                               " m, inférieure au tirant d'air de " + Metres(*boat.air_draught_m) + " m"));
  }
  return out;
}

// A stretch travelled: part of an edge, in routing metres from the edge's first node.
struct Piece {
  int edge;
  // `from_m` is the larger of the two when the edge is travelled backwards; users take the
  // absolute difference as the distance.
  double from_m, to_m;
};

// A length still at kUnreachable means that no path was found. Otherwise there is one node fewer
// than pieces: a leg within one edge has one piece and no node.
struct LegPath {
  double length_m = kUnreachable;
  std::vector<Piece> pieces;
  std::vector<int> nodes;  // nodes passed, in order
};

// Answers a request by snapping every waypoint to the network, searching leg by leg under masks
// made for the boat, and adding each leg to one running result. When a leg fails, the same search
// is repeated without masks to say why. The network is shared and read-only, and Plan keeps its
// working state in local variables.
class GraphRoutePlanner final : public RoutePlanner {
 public:
  GraphRoutePlanner(std::shared_ptr<const Network> network, SpeedModel speeds)
      : net_(std::move(network)), speeds_(speeds) {}

  std::string Engine() const override { return "halovarde"; }

  RouteResult Plan(const RouteRequest& request) const override {
    RouteResult result;
    result.engine = Engine();
    if (request.waypoints.size() < 2)
      return Fail(result, "TOO_FEW_WAYPOINTS", "Un itinéraire demande un départ et une arrivée.");
    std::vector<NetworkPosition> positions;
    std::vector<std::string> labels;
    for (const Waypoint& w : request.waypoints) {
      // The label serves the messages and leg names only: the given label first, then the place
      // text, then the coordinates.
      std::string label = !w.label.empty() ? w.label : !w.place.empty() ? w.place : Describe(w.position);
      // A given position wins over the place text, which is looked up only when there is none.
      std::optional<LonLat> at = w.position;
      if (!at) {
        auto place = net_->ResolvePlace(w.place);
        if (!place) return Fail(result, "UNKNOWN_PLACE", "Lieu inconnu du référentiel : « " + label + " ».");
        at = place->position;
      }
      auto snapped = net_->Snap(*at, request.max_snap_m);
      if (!snapped)
        return Fail(result, "OFF_NETWORK", "« " + label + " » est à plus de " +
                                               std::to_string(static_cast<int>(request.max_snap_m / 1000)) +
                                               " km d'une voie navigable du référentiel.");
      positions.push_back(*snapped);
      labels.push_back(std::move(label));
    }
    // The masks depend on the boat alone, so one set serves all legs.
    const Masks masks = MasksFor(request.boat);
    for (std::size_t leg = 0; leg + 1 < positions.size(); ++leg) {
      LegPath path = ShortestLeg(positions[leg], positions[leg + 1], &masks.edge_ok, &masks.node_ok);
      // The exact comparison holds because ShortestLeg leaves the initial value untouched when it
      // finds nothing.
      if (path.length_m == kUnreachable) {
        // A fresh result is returned so that the distance, locks and bridges of earlier legs do
        // not appear in a refusal.
        RouteResult refused;
        refused.engine = Engine();
        Explain(refused, positions[leg], positions[leg + 1], labels[leg], labels[leg + 1], request.boat);
        return refused;
      }
      Append(result, path, static_cast<int>(leg), labels[leg], labels[leg + 1]);
    }
    result.ok = true;
    // Movable bridges and unknown clearances are left out, so the bridge kept so far has a
    // clearance to compare with. On a tie the first one met stays.
    for (const RouteBridge& b : result.bridges)
      if (!b.movable && b.clearance_cm &&
          (!result.lowest_bridge || *b.clearance_cm < *result.lowest_bridge->clearance_cm))
        result.lowest_bridge = b;
    Bounds(result);
    return result;
  }

 private:
  // Nonzero means passable. The vectors are indexed like the network's edges and nodes.
  struct Masks {
    std::vector<char> edge_ok, node_ok;
  };

  // Touches only the status and error fields, so obstacles that Explain has already collected stay
  // in the result.
  static RouteResult& Fail(RouteResult& r, std::string code, std::string message) {
    r.ok = false;
    r.error_code = std::move(code);
    r.error_message = std::move(message);
    return r;
  }

  static std::string Describe(const std::optional<LonLat>& p) {
    if (!p) return "?";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.5f, %.5f", p->lat, p->lon);
    return buf;
  }

  // Limits are evaluated once per waterway and then copied to each of its edges; a node is barred
  // by its own lock or bridge.
  Masks MasksFor(const BoatDimensions& boat) const {
    const Dataset& ds = net_->dataset();
    std::vector<char> waterway_ok(ds.waterways.size());
    for (std::size_t w = 0; w < ds.waterways.size(); ++w)
      waterway_ok[w] = WaterwayObstacles(ds.waterways[w], boat).empty();
    Masks m;
    m.edge_ok.resize(net_->edges().size());
    for (std::size_t e = 0; e < net_->edges().size(); ++e)
      m.edge_ok[e] = waterway_ok[net_->edges()[e].waterway];
    m.node_ok.resize(net_->nodes().size());
    for (std::size_t n = 0; n < net_->nodes().size(); ++n) {
      const NetworkNode& node = net_->nodes()[n];
      m.node_ok[n] = NodeObstacles(node, boat).empty();
    }
    return m;
  }

  // Used both for the node mask and by Explain, so a refusal is explained by the very rules that
  // caused it. A negative index means the node has no lock or no bridge.
  std::vector<RouteObstacle> NodeObstacles(const NetworkNode& node, const BoatDimensions& boat) const {
    const Dataset& ds = net_->dataset();
    std::vector<RouteObstacle> out;
    if (node.lock >= 0) out = LockObstacles(ds.locks[node.lock], boat);
    if (node.bridge >= 0)
      for (auto& o : BridgeObstacles(ds.bridges[node.bridge], boat)) out.push_back(std::move(o));
    return out;
  }

  // Runs one search from both ends of `a`'s edge, each seeded with the distance to reach it, to
  // both ends of `b`'s edge. Null masks lift all restrictions, which is what Explain needs.
  LegPath ShortestLeg(const NetworkPosition& a, const NetworkPosition& b,
                      const std::vector<char>* edge_ok, const std::vector<char>* node_ok) const {
    LegPath best;
    const Graph& g = net_->graph();
    auto usable = [&](int e) { return !edge_ok || (*edge_ok)[e]; };
    const GraphEdge& ea = g.edge(a.edge);
    const GraphEdge& eb = g.edge(b.edge);
    const double la = net_->edges()[a.edge].length_m, lb = net_->edges()[b.edge].length_m;
    // Along a barred edge nothing moves, but a position at one of its ends is at that node.
    constexpr double kAtNode = 0.01;
    // On a barred 800 m edge, a position at offset 800 can still leave by the far node at cost 0,
    // while the near node becomes unreachable. Without this a boat standing at a junction would be
    // stuck whenever it snapped to a barred branch.
    auto reach = [&](bool ok, double along_to_from, double along_to_to) {
      return std::pair<double, double>{ok || along_to_from <= kAtNode ? along_to_from : kUnreachable,
                                       ok || along_to_to <= kAtNode ? along_to_to : kUnreachable};
    };
    const auto [a_from, a_to] = reach(usable(a.edge), a.offset_m, la - a.offset_m);
    const auto [b_from, b_to] = reach(usable(b.edge), b.offset_m, lb - b.offset_m);
    // Two positions on one usable edge are joined directly, but the search still runs because a
    // way round through other edges may be shorter.
    if (a.edge == b.edge && usable(a.edge)) {
      best.length_m = std::abs(a.offset_m - b.offset_m);
      best.pieces.push_back({a.edge, a.offset_m, b.offset_m});
    }
    std::vector<Graph::Seed> seeds;
    if (a_from != kUnreachable) seeds.push_back({ea.from, a_from});
    if (a_to != kUnreachable) seeds.push_back({ea.to, a_to});
    auto tree = g.ShortestPaths(seeds, {eb.from, eb.to}, edge_ok, node_ok);
    // With `b` at offset 300 on a 1000 m edge, arriving by its first node adds 300 m and by its
    // second 700 m.
    const double via_from = tree.distance[eb.from] + b_from;
    const double via_to = tree.distance[eb.to] + b_to;
    const double through = std::min(via_from, via_to);
    // A tie keeps the direct run along the edge. With no way through either, `best` goes back as
    // it is, unreachable unless the direct run applied.
    if (through >= best.length_m) return best;
    const int end = via_from <= via_to ? eb.from : eb.to;
    LegPath path;
    path.length_m = through;
    path.nodes = tree.PathTo(g, end);
    // The path's first node tells by which end `a`'s edge was left, and so whether the first piece
    // runs down to 0 or up to its full length.
    const int start = path.nodes.front();
    path.pieces.push_back({a.edge, a.offset_m, start == ea.from ? 0.0 : la});
    int at = start;
    for (int e : tree.EdgesTo(g, end)) {
      const double len = net_->edges()[e].length_m;
      // Edges are stored in one direction but travelled in both. The direction follows from the
      // node reached so far, so `at` has to advance with every edge.
      const bool forward = g.edge(e).from == at;
      path.pieces.push_back({e, forward ? 0.0 : len, forward ? len : 0.0});
      at = forward ? g.edge(e).to : g.edge(e).from;
    }
    path.pieces.push_back({b.edge, end == eb.from ? 0.0 : lb, b.offset_m});
    return path;
  }

  // Continues from the totals already in `r`, so legs must be appended in travel order. Distances
  // and times stored with bridges and locks count from the start of the whole route, not of the
  // leg.
  void Append(RouteResult& r, const LegPath& path, int leg, const std::string& from,
              const std::string& to) const {
    const Dataset& ds = net_->dataset();
    RouteLeg summary{from, to, path.length_m / 1000, 0, 0};
    const double start_km = r.distance_km;
    double minutes = r.duration_minutes, along_km = start_km;
    std::vector<LonLat> line;
    // Nodes are passed between pieces: node i lies at the end of piece i.
    for (std::size_t i = 0; i < path.pieces.size(); ++i) {
      const Piece& p = path.pieces[i];
      const NetworkEdge& e = net_->edges()[p.edge];
      const Waterway& w = ds.waterways[e.waterway];
      const double km = std::abs(p.to_m - p.from_m) / 1000;
      // 12 km at 8 km/h adds 90 minutes.
      minutes += km / speeds_.SpeedKmh(w.cemt_class, w.speed_kmh) * 60;
      along_km += km;
      // Lists each waterway once, in order of first use. A zero-length piece does not count, so
      // starting exactly at a junction does not add the branch the position snapped to.
      if (km > 0 && (r.waterway_ids.empty() || r.waterway_ids.back() != w.id) &&
          std::find(r.waterway_ids.begin(), r.waterway_ids.end(), w.id) == r.waterway_ids.end())
        r.waterway_ids.push_back(w.id);
      // Neighbouring pieces share their meeting point, which is kept once.
      for (LonLat pt : net_->EdgeSlice(p.edge, p.from_m, p.to_m))
        if (line.empty() || !(line.back() == pt)) line.push_back(pt);
      // The last piece ends at the destination, not at a node.
      if (i >= path.nodes.size()) continue;
      const NetworkNode& node = net_->nodes()[path.nodes[i]];
      if (node.bridge >= 0) {
        const Bridge& b = ds.bridges[node.bridge];
        r.bridges.push_back({node.bridge, b.id, b.name, b.waterway_id, b.clearance_cm, b.movable, leg,
                             along_km, b.position});
      }
      if (node.lock >= 0) {
        // A stop at a lock ends one leg and starts the next there: count the lock once.
        if (!r.locks.empty() && r.locks.back().lock == node.lock && along_km == start_km) continue;
        // The equality test above is reliable because, at the leg's start, only zero-length pieces
        // have been added and the sum has not changed.
        const Lock& l = ds.locks[node.lock];
        std::optional<double> longest;
        // The longest chamber sets the passage time. The lock's overall length is used only when
        // no chamber is listed, and LockMinutes has a default for neither.
        for (const Chamber& c : l.chambers) longest = std::max(longest.value_or(0), c.length_m);
        if (!longest) longest = l.length_max_m;
        const double passage = speeds_.LockMinutes(longest);
        const int wi = net_->WaterwayIndex(l.waterway_id);
        // `minutes` is stored before the passage is added, so it is the time of arrival at the
        // lock.
        r.locks.push_back({static_cast<int>(r.locks.size()) + 1, node.lock, l.id, l.isrs, l.name,
                           l.waterway_id, wi >= 0 ? ds.waterways[wi].name : std::string(), leg,
                           along_km, minutes, passage, l.hours_pattern, l.position});
        minutes += passage;
        ++summary.lock_count;
      }
    }
    // Both counters started from the result's total, so the leg's share must be taken before that
    // total is overwritten.
    summary.duration_minutes = minutes - r.duration_minutes;
    r.duration_minutes = minutes;
    r.distance_km = along_km;
    r.legs.push_back(summary);
    r.paths.push_back(std::move(line));
  }

  // Walks the shortest route that ignores the boat and lists what bars it there. Obstacles on
  // other, longer routes are not mentioned.
  void Explain(RouteResult& r, const NetworkPosition& a, const NetworkPosition& b,
               const std::string& from, const std::string& to, const BoatDimensions& boat) const {
    LegPath free = ShortestLeg(a, b, nullptr, nullptr);
    // If even the unrestricted search fails, the two places are not connected and the boat's size
    // is not the cause.
    if (free.length_m == kUnreachable) {
      Fail(r, "NO_CONNECTION", "Aucune voie navigable du référentiel ne relie « " + from + " » à « " + to + " ».");
      return;
    }
    const Dataset& ds = net_->dataset();
    // One waterway usually covers several edges of the route; the key of kind, id and dimension
    // reports each limit once.
    std::set<std::string> seen;
    auto add = [&](std::vector<RouteObstacle> list) {
      for (auto& o : list)
        if (seen.insert(o.kind + "|" + o.id + "|" + o.dimension).second) r.obstacles.push_back(std::move(o));
    };
    for (std::size_t i = 0; i < free.pieces.size(); ++i) {
      add(WaterwayObstacles(ds.waterways[net_->edges()[free.pieces[i].edge].waterway], boat));
      if (i < free.nodes.size()) add(NodeObstacles(net_->nodes()[free.nodes[i]], boat));
    }
    std::string message = "Aucun itinéraire de « " + from + " » à « " + to + " » ne convient au bateau";
    // The first obstacle met is spelled out and the others are counted: three obstacles give "(et
    // 2 autres obstacles)", two give "(et 1 autre obstacle)".
    if (!r.obstacles.empty()) {
      message += " : " + r.obstacles.front().message;
      if (r.obstacles.size() > 1)
        message += " (et " + std::to_string(r.obstacles.size() - 1) + " autre" +
                   (r.obstacles.size() > 2 ? "s obstacles)" : " obstacle)");
    }
    Fail(r, "DIMENSIONS", message + ".");
  }

  static void Bounds(RouteResult& r) {
    for (const auto& line : r.paths)
      for (LonLat p : line) {
        // The first point opens the box as a single point; a route without points leaves it unset.
        if (!r.bbox) r.bbox = BBox{p.lon, p.lat, p.lon, p.lat};
        r.bbox->west = std::min(r.bbox->west, p.lon);
        r.bbox->south = std::min(r.bbox->south, p.lat);
        r.bbox->east = std::max(r.bbox->east, p.lon);
        r.bbox->north = std::max(r.bbox->north, p.lat);
      }
  }

  std::shared_ptr<const Network> net_;
  SpeedModel speeds_;
};

}  // namespace

// A positive speed given for the waterway itself wins over its class. An unknown or empty class
// gets 9 km/h, the same as class III.
double SpeedModel::SpeedKmh(const std::string& cemt_class, std::optional<double> waterway_speed) const {
  if (waterway_speed && *waterway_speed > 0) return *waterway_speed;
  // Loaded cruising speeds, km/h: small canals are slow, large rivers and canals faster.
  static const std::map<std::string, double> kByClass = {
      {"0", 6},   {"I", 7},    {"II", 8},   {"III", 9},  {"IV", 10},  {"Va", 12},
      {"Vb", 12}, {"VIa", 13}, {"VIb", 13}, {"VIc", 14}, {"VII", 14},
  };
  auto it = kByClass.find(cemt_class);
  return it == kByClass.end() ? 9 : it->second;
}

// Bounds are inclusive: a 45 m chamber takes 20 minutes, a 130 m one 30 and anything longer 40. An
// unknown length counts as the middle case.
double SpeedModel::LockMinutes(std::optional<double> chamber_length_m) const {
  if (!chamber_length_m) return 30;
  if (*chamber_length_m <= 45) return 20;
  if (*chamber_length_m <= 130) return 30;
  return 40;
}

std::unique_ptr<RoutePlanner> MakeGraphRoutePlanner(std::shared_ptr<const Network> network,
                                                    SpeedModel speeds) {
  return std::make_unique<GraphRoutePlanner>(std::move(network), speeds);
}

// `air_draught_max_cm` matters only when it exceeds the current air draught. With 450 now and 600
// raised, a clearance of 440 is "blocked", 500 is "lower", 620 is "tight" because less than 30 cm
// remain, and 630 is "ok".
std::string BridgeVerdict(int clearance_cm, std::optional<int> air_draught_cm,
                          std::optional<int> air_draught_max_cm) {
  if (!air_draught_cm) return "unknown";
  const int a = *air_draught_cm;
  if (clearance_cm < a) return "blocked";
  const bool raised = air_draught_max_cm && *air_draught_max_cm > a;
  if (raised && clearance_cm < *air_draught_max_cm) return "lower";
  const int needed = raised ? *air_draught_max_cm : a;
  if (clearance_cm - needed < 30) return "tight";
  return "ok";
}

}  // namespace halovarde::reference
