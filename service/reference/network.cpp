/*
 * Turns the dataset into a graph that can be searched, once, in the constructor. Each axis is cut
 * at its ends, junctions, locks and bridges; cuts that coincide are merged into nodes and the
 * stretches between them become edges. Lookups by position, name or code then work on indexes
 * built from the same records. Two measures run side by side: metres along the drawn axis, and
 * routing metres, which follow the official kilometres where an axis has them. Snap turns a
 * coordinate into both, and EdgeSlice converts back for drawing.
 */
#include "reference/network.h"

#include "reference/axis_locator.h"
#include "reference/dataset_reader.h"
#include "reference/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>

namespace halovarde::reference {
namespace {

// Union-find over split points.
class Sets {
 public:
  int Add() {
    parent_.push_back(static_cast<int>(parent_.size()));
    return parent_.back();
  }
  // Shortens the chain while climbing it, so later lookups on the same elements take fewer steps.
  int Find(int x) {
    while (parent_[x] != x) x = parent_[x] = parent_[parent_[x]];
    return x;
  }
  void Join(int a, int b) {
    a = Find(a), b = Find(b);
    // The smaller index becomes the root, so a parent never has a higher index than its child and
    // no cycle can form.
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<int> parent_;
};

// The order matters: Build treats everything up to kJunction as a plain point that may be merged.
enum class SplitKind { kEnd, kJunction, kLock, kBridge };

// One cut on an axis. `ref` is -1 for ends and junctions; cuts whose `set` has the same root
// become one node.
struct Split {
  double along;
  SplitKind kind;
  int ref;  // lock or bridge index
  int set;  // union-find element
};

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

Network::Network(Dataset dataset) : ds_(std::move(dataset)) { Build(); }

// The order of the steps is fixed: PointAt needs `cumulative_`, nodes need all cuts sorted and
// merged, and edges need the nodes.
void Network::Build() {
  const AxisLocator axes(ds_.waterways);
  const std::size_t wn = ds_.waterways.size();
  for (std::size_t w = 0; w < wn; ++w) {
    cumulative_.push_back(axes.cumulative(static_cast<int>(w)));
    waterway_by_id_.emplace(ds_.waterways[w].id, static_cast<int>(w));
  }
  // Never below one metre, even if the dataset asks for less.
  const double tol = std::max(1.0, ds_.snap_tolerance_m);
  Sets sets;
  std::vector<std::vector<Split>> splits(wn);
  std::vector<int> start_set(wn), end_set(wn);
  for (std::size_t w = 0; w < wn; ++w) {
    // An axis of fewer than two points has no length to cut, so it gets no edges.
    if (ds_.waterways[w].axis.size() < 2) continue;
    start_set[w] = sets.Add();
    end_set[w] = sets.Add();
    splits[w].push_back({0, SplitKind::kEnd, -1, start_set[w]});
    splits[w].push_back({cumulative_[w].back(), SplitKind::kEnd, -1, end_set[w]});
  }
  // Waterway ends meet other waterways' ends, or their course (a branch).
  for (std::size_t w = 0; w < wn; ++w) {
    const auto& axis = ds_.waterways[w].axis;
    if (axis.size() < 2) continue;
    for (int side = 0; side < 2; ++side) {
      const int own = side == 0 ? start_set[w] : end_set[w];
      for (const AxisMatch& m : axes.Around(side == 0 ? axis.front() : axis.back(), tol, 16)) {
        if (m.waterway == static_cast<int>(w)) continue;
        const double len = cumulative_[m.waterway].back();
        // With a tolerance of 50 m and an axis of 2000 m, a match at 30 m joins the start, one at
        // 1970 m joins the end, and one at 900 m cuts the axis there and joins the new junction.
        // The start is tested first, so it wins on an axis short enough for both.
        if (m.along_m <= tol) {
          sets.Join(own, start_set[m.waterway]);
        } else if (m.along_m >= len - tol) {
          sets.Join(own, end_set[m.waterway]);
        } else {
          const int s = sets.Add();
          splits[m.waterway].push_back({m.along_m, SplitKind::kJunction, -1, s});
          sets.Join(own, s);
        }
      }
    }
  }
  // Locks and bridges sit on their waterway's axis.
  lock_node_.assign(ds_.locks.size(), -1);
  bridge_node_.assign(ds_.bridges.size(), -1);
  std::vector<int> lock_set(ds_.locks.size(), -1), bridge_set(ds_.bridges.size(), -1);
  auto place = [&](const std::string& waterway_id, LonLat p, SplitKind kind, int ref) {
    // A record that names its waterway is put on that axis practically however far away it lies.
    // One that names none must lie within four tolerances, 200 m at the default of 50.
    const AxisMatch m = axes.Match(p, waterway_id, waterway_id.empty() ? tol * 4 : 1e9);
    // Nothing matched: the lock or bridge keeps node -1 and takes no part in routing.
    if (m.waterway < 0) return -1;
    const int s = sets.Add();
    splits[m.waterway].push_back({m.along_m, kind, ref, s});
    return s;
  };
  for (std::size_t i = 0; i < ds_.locks.size(); ++i)
    lock_set[i] = place(ds_.locks[i].waterway_id, ds_.locks[i].position, SplitKind::kLock,
                        static_cast<int>(i));
  for (std::size_t i = 0; i < ds_.bridges.size(); ++i)
    bridge_set[i] = place(ds_.bridges[i].waterway_id, ds_.bridges[i].position,
                          SplitKind::kBridge, static_cast<int>(i));
  // Junction points a metre apart on one axis are one place.
  for (auto& list : splits) {
    // A lock or bridge at an end of the axis lies inside it: the start sorts before it, the
    // end after it, so whatever meets the end passes through.
    auto rank = [](const Split& s) { return s.kind != SplitKind::kEnd ? 0 : s.along == 0 ? -1 : 1; };
    // Edges are later drawn between neighbours in this list, so its order is the order of travel
    // along the axis.
    std::stable_sort(list.begin(), list.end(), [&](const Split& a, const Split& b) {
      return a.along < b.along || (a.along == b.along && rank(a) < rank(b));
    });
    for (std::size_t i = 1; i < list.size(); ++i) {
      // Locks and bridges are never merged, however close, so each keeps a node of its own and
      // passing it cannot be missed. Plain points merge in chains: cuts at 0, 0.8 and 1.6 m become
      // one node.
      const bool plain = list[i].kind <= SplitKind::kJunction && list[i - 1].kind <= SplitKind::kJunction;
      if (plain && list[i].along - list[i - 1].along < 1.0) sets.Join(list[i].set, list[i - 1].set);
    }
  }
  // Nodes, one per set.
  std::vector<int> node_of_set(sets.Add() + 1, -1);
  for (std::size_t w = 0; w < wn; ++w) {
    for (const Split& s : splits[w]) {
      const int root = sets.Find(s.set);
      // A node takes its position from the first of its cuts found here; cuts on other axes may
      // lie up to the snap tolerance away.
      if (node_of_set[root] < 0) {
        node_of_set[root] = static_cast<int>(nodes_.size());
        nodes_.push_back({PointAt(static_cast<int>(w), s.along)});
      }
      NetworkNode& node = nodes_[node_of_set[root]];
      if (s.kind == SplitKind::kLock) node.lock = s.ref;
      if (s.kind == SplitKind::kBridge) node.bridge = s.ref;
    }
  }
  for (std::size_t i = 0; i < ds_.locks.size(); ++i)
    if (lock_set[i] >= 0) lock_node_[i] = node_of_set[sets.Find(lock_set[i])];
  for (std::size_t i = 0; i < ds_.bridges.size(); ++i)
    if (bridge_set[i] >= 0) bridge_node_[i] = node_of_set[sets.Find(bridge_set[i])];
  // Edges between consecutive split points of each axis.
  std::vector<GraphEdge> graph_edges;
  waterway_edges_.resize(wn);
  for (std::size_t w = 0; w < wn; ++w) {
    const auto& list = splits[w];
    // Two kilometre points are the least that give a scale. An axis stretch of 1040 m between
    // kilometres 12 and 13 then counts as 1000 m for routing, while its `along` values stay in
    // axis metres.
    const bool scaled = ds_.waterways[w].km_anchors.size() >= 2;
    for (std::size_t i = 1; i < list.size(); ++i) {
      const int a = node_of_set[sets.Find(list[i - 1].set)];
      const int b = node_of_set[sets.Find(list[i].set)];
      // Drops the stubs left between merged points. A longer stretch that returns to the same node
      // is a real loop and is kept.
      if (a == b && list[i].along - list[i - 1].along < 1.0) continue;
      NetworkEdge e{static_cast<int>(w), list[i - 1].along, list[i].along, 0};
      e.length_m = scaled ? std::abs(KmAt(static_cast<int>(w), e.along_to) -
                                     KmAt(static_cast<int>(w), e.along_from)) * 1000
                          : e.along_to - e.along_from;
      // `edges_` and `graph_edges` grow together, so one index names the same stretch in both; the
      // planner, AtNode and DistanceAlongAxis rely on it.
      waterway_edges_[w].push_back(static_cast<int>(edges_.size()));
      edges_.push_back(e);
      graph_edges.push_back({a, b, e.length_m});
    }
  }
  graph_ = Graph(static_cast<int>(nodes_.size()), graph_edges);
  node_edge_.assign(nodes_.size(), -1);
  // Running backwards leaves each node with its lowest-numbered edge. A node without edges keeps
  // -1.
  for (int e = static_cast<int>(graph_edges.size()) - 1; e >= 0; --e) {
    node_edge_[graph_edges[e].from] = e;
    node_edge_[graph_edges[e].to] = e;
  }
  std::vector<std::vector<LonLat>> lines;
  for (const auto& w : ds_.waterways) lines.push_back(w.axis);
  axes_ = SegmentIndex(lines);

  // Point indexes.
  std::vector<LonLat> place_points, lock_points, bridge_points;
  // `place_items_` and `place_points` must grow in step, because a hit's item number from the
  // point index is used to look up the place.
  for (std::size_t i = 0; i < ds_.ports.size(); ++i) {
    place_items_.push_back({ds_.ports[i].kind, static_cast<int>(i), 0});
    place_points.push_back(ds_.ports[i].position);
  }
  for (std::size_t i = 0; i < ds_.locks.size(); ++i) {
    place_items_.push_back({"lock", static_cast<int>(i), 0});
    place_points.push_back(ds_.locks[i].position);
    lock_points.push_back(ds_.locks[i].position);
  }
  for (const auto& b : ds_.bridges) bridge_points.push_back(b.position);
  std::vector<LonLat> station_points;
  for (const auto& s : ds_.stations) station_points.push_back(s.position);
  stations_ = PointIndex(station_points);
  places_ = PointIndex(place_points);
  locks_ = PointIndex(lock_points);
  bridges_ = PointIndex(bridge_points);
  // Whole kilometres of every axis.
  for (std::size_t w = 0; w < wn; ++w) {
    const auto& wy = ds_.waterways[w];
    if (wy.axis.size() < 2) continue;
    // Cutting at the inner kilometre points makes the kilometre value run evenly within each
    // piece, which the interpolation below needs.
    std::vector<double> breaks{0};
    for (const auto& a : wy.km_anchors)
      if (a.along_m > 0 && a.along_m < cumulative_[w].back()) breaks.push_back(a.along_m);
    breaks.push_back(cumulative_[w].back());
    for (std::size_t i = 1; i < breaks.size(); ++i) {
      const double k0 = KmAt(static_cast<int>(w), breaks[i - 1]);
      const double k1 = KmAt(static_cast<int>(w), breaks[i]);
      // A piece whose kilometre does not change has no marks, and it would divide by zero below.
      if (k0 == k1) continue;
      const double lo = std::min(k0, k1), hi = std::max(k0, k1);
      for (double k = std::ceil(lo); k <= hi; k += 1) {
        if (i > 1 && k == k0) continue;  // already marked at the previous piece's end
        // Works for kilometres falling along the axis too: from 10.5 to 8.5 over 2000 m, kilometre
        // 9 lies at (9 - 10.5) / (8.5 - 10.5) = 0.75, so at 1500 m.
        const double along = breaks[i - 1] + (k - k0) / (k1 - k0) * (breaks[i] - breaks[i - 1]);
        marks_.push_back({static_cast<int>(w), k, PointAt(static_cast<int>(w), along)});
      }
    }
  }
  std::vector<LonLat> mark_points;
  for (const auto& m : marks_) mark_points.push_back(m.position);
  marks_index_ = PointIndex(mark_points);
  // Keys for places.
  for (std::size_t i = 0; i < ds_.locks.size(); ++i) {
    // `emplace` keeps an existing key, so the first of two records with the same key wins. Ids are
    // stored as written and ISRS codes in upper case, which is why lookups try both forms.
    lock_by_key_.emplace(ds_.locks[i].id, static_cast<int>(i));
    if (!ds_.locks[i].isrs.empty()) lock_by_key_.emplace(Upper(ds_.locks[i].isrs), static_cast<int>(i));
  }
  for (std::size_t i = 0; i < ds_.ports.size(); ++i) {
    port_by_key_.emplace(ds_.ports[i].id, static_cast<int>(i));
    if (!ds_.ports[i].isrs.empty()) port_by_key_.emplace(Upper(ds_.ports[i].isrs), static_cast<int>(i));
    // Several ports may share one code. They stay in dataset order, and ResolvePlace takes the
    // first.
    if (!ds_.ports[i].locode.empty())
      ports_by_locode_[Upper(ds_.ports[i].locode)].push_back(static_cast<int>(i));
  }
  for (std::size_t i = 0; i < ds_.locodes.size(); ++i)
    locode_by_code_.emplace(Upper(ds_.locodes[i].code), static_cast<int>(i));
}

double Network::KmAt(int waterway, double along_m) const {
  return reference::KmAt(ds_.waterways[waterway], along_m);
}

// Positions outside the axis are held to its first or last vertex. Inside, with vertices at 0, 400
// and 1000 m, 550 m falls in the second segment at 150 / 600 = 0.25.
LonLat Network::PointAt(int waterway, double along_m) const {
  const auto& cum = cumulative_[waterway];
  const auto& axis = ds_.waterways[waterway].axis;
  if (along_m <= 0) return axis.front();
  if (along_m >= cum.back()) return axis.back();
  const std::size_t i = std::upper_bound(cum.begin(), cum.end(), along_m) - cum.begin();
  const double span = cum[i] - cum[i - 1];
  return Lerp(axis[i - 1], axis[i], span > 0 ? (along_m - cum[i - 1]) / span : 0);
}

// The line runs in the direction asked for: it is collected in axis order and turned round when
// `from_m` is the larger. The strict comparisons keep a vertex lying exactly at an end from
// appearing twice.
std::vector<LonLat> Network::AxisSlice(int waterway, double from_m, double to_m) const {
  const bool reversed = from_m > to_m;
  if (reversed) std::swap(from_m, to_m);
  const auto& cum = cumulative_[waterway];
  const auto& axis = ds_.waterways[waterway].axis;
  std::vector<LonLat> out{PointAt(waterway, from_m)};
  for (std::size_t i = 0; i < axis.size(); ++i)
    if (cum[i] > from_m && cum[i] < to_m) out.push_back(axis[i]);
  out.push_back(PointAt(waterway, to_m));
  if (reversed) std::reverse(out.begin(), out.end());
  return out;
}

// Takes routing metres and scales them to axis metres: on an edge counted as 1000 m but drawn over
// 1040 m, 500 becomes 520 past its start. An edge of zero routing length gives its starting point.
std::vector<LonLat> Network::EdgeSlice(int edge, double from_m, double to_m) const {
  const NetworkEdge& e = edges_[edge];
  auto along = [&](double m) {
    return e.length_m > 0 ? e.along_from + (m / e.length_m) * (e.along_to - e.along_from)
                          : e.along_from;
  };
  return AxisSlice(e.waterway, along(from_m), along(to_m));
}

// Finds the last edge that starts at or before the position, which needs the waterway's edges in
// axis order, as Build stores them. A position before the first edge gets the first; a waterway
// without edges gives -1.
int Network::EdgeAt(int waterway, double along_m) const {
  const auto& list = waterway_edges_[waterway];
  if (list.empty()) return -1;
  auto it = std::upper_bound(list.begin(), list.end(), along_m,
                             [&](double a, int e) { return a < edges_[e].along_from; });
  return it == list.begin() ? list.front() : *(it - 1);
}

std::optional<NetworkPosition> Network::Snap(LonLat p, double max_m) const {
  auto hits = axes_.Nearest(p, 1, max_m, false);
  if (hits.empty()) return std::nullopt;
  const IndexHit& h = hits[0];
  const auto& cum = cumulative_[h.item];
  NetworkPosition pos;
  pos.waterway = h.item;
  pos.along_m = cum[h.segment] + h.t * (cum[h.segment + 1] - cum[h.segment]);
  pos.edge = EdgeAt(h.item, pos.along_m);
  if (pos.edge < 0) return std::nullopt;
  const NetworkEdge& e = edges_[pos.edge];
  const double span = e.along_to - e.along_from;
  // The clamp matters where Build dropped a stub: a position inside it belongs to no edge and is
  // held to the end of the nearest one chosen by EdgeAt.
  const double frac = span > 0 ? std::clamp((pos.along_m - e.along_from) / span, 0.0, 1.0) : 0;
  pos.offset_m = frac * e.length_m;
  pos.km = KmAt(h.item, pos.along_m);
  pos.point = PointAt(h.item, pos.along_m);
  pos.distance_m = h.distance_m;
  return pos;
}

// Describes a node as an end of one of its edges, so it can be used like a snapped position. A
// node without edges gets only its point; an index out of range throws from `at`.
NetworkPosition Network::AtNode(int node) const {
  NetworkPosition pos;
  const int e = node_edge_.at(node);
  pos.point = nodes_[node].position;
  if (e < 0) return pos;
  const NetworkEdge& edge = edges_[e];
  const bool at_from = graph_.edge(e).from == node;
  pos.edge = e;
  pos.offset_m = at_from ? 0 : edge.length_m;
  pos.waterway = edge.waterway;
  pos.along_m = at_from ? edge.along_from : edge.along_to;
  pos.km = KmAt(edge.waterway, pos.along_m);
  return pos;
}

// Codes go before names, and ports before locks, so a text matching several records resolves by
// that priority and then by dataset order. Trimming comes first, and blank text finds nothing.
std::optional<Network::Place> Network::ResolvePlace(std::string_view text) const {
  std::string key(text);
  while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
  while (!key.empty() && std::isspace(static_cast<unsigned char>(key.front()))) key.erase(0, 1);
  if (key.empty()) return std::nullopt;
  auto port_place = [&](int i) {
    const Port& p = ds_.ports[i];
    return Place{p.kind, i, p.name, p.position};
  };
  auto lock_place = [&](int i) {
    const Lock& l = ds_.locks[i];
    return Place{"lock", i, l.name, l.position};
  };
  const std::string upper = Upper(key);
  if (auto it = port_by_key_.find(key); it != port_by_key_.end()) return port_place(it->second);
  if (auto it = port_by_key_.find(upper); it != port_by_key_.end()) return port_place(it->second);
  if (auto it = lock_by_key_.find(key); it != lock_by_key_.end()) return lock_place(it->second);
  if (auto it = lock_by_key_.find(upper); it != lock_by_key_.end()) return lock_place(it->second);
  if (auto it = ports_by_locode_.find(upper); it != ports_by_locode_.end())
    return port_place(it->second.front());
  if (auto it = locode_by_code_.find(upper); it != locode_by_code_.end()) {
    const Locode& l = ds_.locodes[it->second];
    // An entry without a position cannot be used as a place, so the search goes on to the names.
    if (l.position) return Place{"locode", it->second, l.name, *l.position};
  }
  // Names: exact (folded), then a port whose name starts with the text.
  const std::string folded = FoldForSearch(key);
  for (std::size_t i = 0; i < ds_.ports.size(); ++i)
    if (FoldForSearch(ds_.ports[i].name) == folded) return port_place(static_cast<int>(i));
  for (std::size_t i = 0; i < ds_.locks.size(); ++i)
    if (FoldForSearch(ds_.locks[i].name) == folded) return lock_place(static_cast<int>(i));
  for (std::size_t i = 0; i < ds_.locodes.size(); ++i)
    if (ds_.locodes[i].position && FoldForSearch(ds_.locodes[i].name) == folded)
      return Place{"locode", static_cast<int>(i), ds_.locodes[i].name, *ds_.locodes[i].position};
  for (std::size_t i = 0; i < ds_.ports.size(); ++i)
    if (FoldForSearch(ds_.ports[i].name).starts_with(folded)) return port_place(static_cast<int>(i));
  return std::nullopt;
}

std::vector<PlaceHit> Network::NearestPlaces(LonLat p, std::size_t k, double max_m) const {
  std::vector<PlaceHit> out;
  for (const IndexHit& h : places_.Nearest(p, k, max_m)) {
    PlaceHit hit = place_items_[h.item];
    hit.distance_m = h.distance_m;
    out.push_back(hit);
  }
  return out;
}

std::vector<IndexHit> Network::LocksNear(LonLat p, double radius_m, std::size_t limit) const {
  auto hits = locks_.Within(p, radius_m);
  if (hits.size() > limit) hits.resize(limit);
  return hits;
}

std::vector<IndexHit> Network::NearestStations(LonLat p, std::size_t k, double max_m) const {
  return stations_.Nearest(p, k, max_m);
}

namespace {
// Ranks everything before cutting to the limit, so the nearest items are the ones kept. Equal
// distances fall back on the lower index, which keeps the order stable between calls.
template <typename PositionOf>
std::vector<int> NearestFirst(std::vector<int> items, LonLat centre, std::size_t limit,
                              PositionOf position_of) {
  std::vector<std::pair<double, int>> ranked;
  ranked.reserve(items.size());
  for (int i : items) ranked.emplace_back(HaversineM(centre, position_of(i)), i);
  std::sort(ranked.begin(), ranked.end());
  std::vector<int> out;
  for (std::size_t i = 0; i < ranked.size() && i < limit; ++i) out.push_back(ranked[i].second);
  return out;
}
}  // namespace

std::vector<int> Network::BridgesInBox(const BBox& box, LonLat centre, std::size_t limit) const {
  return NearestFirst(bridges_.InBox(box), centre, limit,
                      [&](int i) { return ds_.bridges[i].position; });
}

std::vector<KmMark> Network::KmMarksInBox(const BBox& box, LonLat centre, std::size_t limit) const {
  std::vector<KmMark> out;
  for (int i : NearestFirst(marks_index_.InBox(box), centre, limit,
                            [&](int i) { return marks_[i].position; }))
    out.push_back(marks_[i]);
  return out;
}

// On one waterway the distance is read straight off the axis, without the graph: from the official
// kilometres if there are at least two points, as in Build, else from axis metres. Across
// waterways it is the shortest path with no masks, so boat size plays no part. Nothing is returned
// when a point does not snap or no path exists.
std::optional<AxisDistance> Network::DistanceAlongAxis(LonLat a, LonLat b, double max_snap_m) const {
  auto pa = Snap(a, max_snap_m), pb = Snap(b, max_snap_m);
  if (!pa || !pb) return std::nullopt;
  AxisDistance out{0, pa->waterway == pb->waterway, *pa, *pb};
  if (out.same_waterway) {
    const bool scaled = ds_.waterways[pa->waterway].km_anchors.size() >= 2;
    out.distance_km = scaled ? std::abs(pa->km - pb->km) : std::abs(pa->along_m - pb->along_m) / 1000;
    return out;
  }
  const GraphEdge& ea = graph_.edge(pa->edge);
  const GraphEdge& eb = graph_.edge(pb->edge);
  const double la = edges_[pa->edge].length_m, lb = edges_[pb->edge].length_m;
  // Both ends of the first edge are seeded with the distance to reach them, so the search itself
  // picks the better way out.
  auto tree = graph_.ShortestPaths({{ea.from, pa->offset_m}, {ea.to, la - pa->offset_m}},
                                   {eb.from, eb.to});
  const double d = std::min(tree.distance[eb.from] + pb->offset_m,
                            tree.distance[eb.to] + (lb - pb->offset_m));
  if (d == kUnreachable) return std::nullopt;
  out.distance_km = d / 1000;
  return out;
}

std::vector<LockAlternative> Network::LockAlternatives(int lock, double radius_m,
                                                       std::string_view query,
                                                       std::size_t limit) const {
  std::vector<LockAlternative> out;
  if (lock < 0 || lock >= static_cast<int>(ds_.locks.size())) return out;
  const std::string q = FoldForSearch(query);
  for (const IndexHit& h : locks_.Within(ds_.locks[lock].position, radius_m)) {
    if (h.item == lock) continue;
    const Lock& l = ds_.locks[h.item];
    // The folded query may occur in the lock's name, its waterway's name or its ISRS code. The
    // limit counts only locks that pass this filter.
    if (!q.empty()) {
      const int w = WaterwayIndex(l.waterway_id);
      const std::string hay = FoldForSearch(l.name) + " " +
                              (w >= 0 ? FoldForSearch(ds_.waterways[w].name) : std::string()) +
                              " " + FoldForSearch(l.isrs);
      if (hay.find(q) == std::string::npos) continue;
    }
    out.push_back({h.item, h.distance_m});
    if (out.size() >= limit) break;
  }
  return out;
}

// The pointer refers to the network's own dataset and is valid only as long as the network lives.
const Lock* Network::FindLock(std::string_view id_or_isrs) const {
  const int i = LockIndex(id_or_isrs);
  return i < 0 ? nullptr : &ds_.locks[i];
}

int Network::LockIndex(std::string_view id_or_isrs) const {
  if (auto it = lock_by_key_.find(std::string(id_or_isrs)); it != lock_by_key_.end()) return it->second;
  if (auto it = lock_by_key_.find(Upper(id_or_isrs)); it != lock_by_key_.end()) return it->second;
  return -1;
}

int Network::WaterwayIndex(std::string_view id) const {
  auto it = waterway_by_id_.find(std::string(id));
  return it == waterway_by_id_.end() ? -1 : it->second;
}

// An unknown id is returned unchanged, so callers have something to show.
std::string Network::WaterwayName(std::string_view id) const {
  const int w = WaterwayIndex(id);
  return w < 0 ? std::string(id) : ds_.waterways[w].name;
}

}  // namespace halovarde::reference
