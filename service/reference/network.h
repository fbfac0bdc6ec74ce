// The waterway network built from a Dataset: a graph whose nodes are junctions, waterway ends,
// locks and bridges, whose edges are stretches of waterway axis, and the spatial look-ups the
// service answers (nearest kilometre point, nearest place, locks near a position, bridges and
// kilometre marks in a box, distance along the axis, alternatives of a lock).
// Immutable once built; every method is safe to call from several threads.
#pragma once
#include "reference/graph.h"
#include "reference/model.h"
#include "reference/spatial_index.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace halovarde::reference {

struct NetworkNode {
  LonLat position;
  int lock = -1;    // index into dataset().locks
  int bridge = -1;  // index into dataset().bridges
};

struct NetworkEdge {
  int waterway = -1;
  double along_from = 0, along_to = 0;  // metres along the waterway's axis, from < to
  double length_m = 0;  // routing length: kilometre difference when the axis has a scale
};

// A position on the network: on `edge`, `offset_m` routing metres from the edge's first node.
struct NetworkPosition {
  int edge = -1;
  double offset_m = 0;
  int waterway = -1;
  double along_m = 0;
  double km = 0;
  LonLat point;             // the point on the axis
  double distance_m = 0;    // from the asked position to the axis
};

struct KmMark {
  int waterway;
  double km;
  LonLat position;
};

struct PlaceHit {
  std::string kind;  // "port", "berth", "lock"
  int index;         // into the dataset's ports or locks
  double distance_m;
};

struct AxisDistance {
  double distance_km = 0;
  bool same_waterway = false;
  NetworkPosition from, to;
};

struct LockAlternative {
  int lock;
  double distance_m;
};

class Network {
 public:
  explicit Network(Dataset dataset);
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  const Dataset& dataset() const { return ds_; }
  const Graph& graph() const { return graph_; }
  const std::vector<NetworkNode>& nodes() const { return nodes_; }
  const std::vector<NetworkEdge>& edges() const { return edges_; }

  // Nearest point of the network within `max_m`.
  std::optional<NetworkPosition> Snap(LonLat p, double max_m = 5000) const;
  // The node a graph node index stands for, as a position (offset 0 on one of its edges).
  NetworkPosition AtNode(int node) const;

  // Kilometre at a distance along a waterway's axis, and the point there.
  double KmAt(int waterway, double along_m) const;
  LonLat PointAt(int waterway, double along_m) const;
  // Axis between two along-distances (reversed when from > to).
  std::vector<LonLat> AxisSlice(int waterway, double from_m, double to_m) const;
  // Geometry of a part of an edge, from `from_m` to `to_m` routing metres of its length.
  std::vector<LonLat> EdgeSlice(int edge, double from_m, double to_m) const;

  // Places: ports and berths first, then locks, by id, ISRS code, UN/LOCODE, then folded name.
  struct Place {
    std::string kind;  // "port", "berth", "lock", "locode"
    int index = -1;    // into ports, locks or locodes
    std::string name;
    LonLat position;
  };
  std::optional<Place> ResolvePlace(std::string_view text) const;

  std::vector<PlaceHit> NearestPlaces(LonLat p, std::size_t k, double max_m) const;
  std::vector<IndexHit> LocksNear(LonLat p, double radius_m, std::size_t limit) const;
  // Gauging stations nearest first (items index dataset().stations).
  std::vector<IndexHit> NearestStations(LonLat p, std::size_t k, double max_m) const;
  // Bridges and kilometre marks inside the box, nearest to `centre` first, at most `limit`.
  std::vector<int> BridgesInBox(const BBox& box, LonLat centre, std::size_t limit) const;
  std::vector<KmMark> KmMarksInBox(const BBox& box, LonLat centre, std::size_t limit) const;
  // Distance between two positions along the waterway axis: the kilometre difference on one
  // waterway, else the shortest way through the network (no dimension limits). Nullopt when
  // a position is off the network or the two are not connected.
  std::optional<AxisDistance> DistanceAlongAxis(LonLat a, LonLat b, double max_snap_m = 5000) const;
  // Other locks within `radius_m` of a lock, nearest first; `query` (folded) filters on the
  // name or the waterway.
  std::vector<LockAlternative> LockAlternatives(int lock, double radius_m, std::string_view query,
                                                std::size_t limit) const;

  const Lock* FindLock(std::string_view id_or_isrs) const;
  int LockIndex(std::string_view id_or_isrs) const;
  int WaterwayIndex(std::string_view id) const;
  // The name of the waterway with this id, or the id itself when there is no such waterway.
  std::string WaterwayName(std::string_view id) const;
  int NodeOfLock(int lock) const { return lock_node_.at(lock); }
  int NodeOfBridge(int bridge) const { return bridge_node_.at(bridge); }

 private:
  void Build();
  int EdgeAt(int waterway, double along_m) const;

  Dataset ds_;
  std::vector<std::vector<double>> cumulative_;  // per waterway, along-distance of each vertex
  std::vector<NetworkNode> nodes_;
  std::vector<NetworkEdge> edges_;
  std::vector<std::vector<int>> waterway_edges_;  // per waterway, its edges by along
  std::vector<int> lock_node_, bridge_node_;
  std::vector<int> node_edge_;  // one edge touching each node
  Graph graph_;
  SegmentIndex axes_;
  PointIndex places_, locks_, bridges_, stations_, marks_index_;
  std::vector<PlaceHit> place_items_;
  std::vector<KmMark> marks_;
  std::unordered_map<std::string, int> waterway_by_id_, lock_by_key_, port_by_key_, locode_by_code_;
  std::unordered_map<std::string, std::vector<int>> ports_by_locode_;
};

}  // namespace halovarde::reference
