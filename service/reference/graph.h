// A weighted undirected graph in compressed adjacency form and Dijkstra's shortest paths
// over it, with optional masks of usable edges and nodes. Read-only after construction.
#pragma once
#include <cstddef>
#include <limits>
#include <vector>

namespace halovarde::reference {

inline constexpr double kUnreachable = std::numeric_limits<double>::infinity();

struct GraphEdge {
  int from = 0;
  int to = 0;
  double weight = 0;  // >= 0
};

class Graph {
 public:
  Graph() = default;
  Graph(int node_count, const std::vector<GraphEdge>& edges);

  int node_count() const { return static_cast<int>(offsets_.size()) - 1; }
  std::size_t edge_count() const { return edges_.size(); }
  const GraphEdge& edge(int e) const { return edges_[e]; }

  struct Seed {
    int node;
    double distance;
  };
  struct Tree {
    std::vector<double> distance;  // kUnreachable when not reached
    std::vector<int> via_edge;     // edge used to reach the node, -1 for seeds
    // Nodes from a seed to `node`, both included; empty when unreachable.
    std::vector<int> PathTo(const Graph& g, int node) const;
    // Edges from a seed to `node`, in travel order.
    std::vector<int> EdgesTo(const Graph& g, int node) const;
  };
  // Shortest distances from the seeds. Stops once every target is settled (all nodes when
  // `targets` is empty). A zero in `edge_ok` / `node_ok` (when given) bars that edge / node;
  // barred seeds are dropped.
  Tree ShortestPaths(const std::vector<Seed>& seeds, const std::vector<int>& targets,
                     const std::vector<char>* edge_ok = nullptr,
                     const std::vector<char>* node_ok = nullptr) const;

 private:
  std::vector<GraphEdge> edges_;
  std::vector<int> offsets_{0};  // node -> first slot in adjacency_
  std::vector<int> adjacency_;   // edge ids, each edge listed at both ends
};

}  // namespace halovarde::reference
