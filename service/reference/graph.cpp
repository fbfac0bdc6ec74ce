/*
 * Builds a compressed adjacency list once, then runs Dijkstra over it from one or more seeds. The
 * search returns distances and incoming edges, which the two path functions follow back to a seed.
 * Each search works in local arrays and leaves the graph unchanged.
 */
#include "reference/graph.h"

#include <algorithm>
#include <queue>
#include <stdexcept>
#include <utility>

namespace halovarde::reference {

// Counts edge ends one slot ahead so the running sum yields start offsets: for three nodes with
// edges 0-1 and 1-2, 0,1,2,1 becomes 0,1,3,4, and node 1 owns slots 1 and 2.
Graph::Graph(int node_count, const std::vector<GraphEdge>& edges) : edges_(edges) {
  offsets_.assign(node_count + 1, 0);
  for (const GraphEdge& e : edges_) {
    // A negative weight could shorten the way to a node already settled, which the search never
    // reopens.
    if (e.from < 0 || e.to < 0 || e.from >= node_count || e.to >= node_count || e.weight < 0)
      throw std::invalid_argument("arête invalide");
    ++offsets_[e.from + 1];
    ++offsets_[e.to + 1];
  }
  for (int n = 0; n < node_count; ++n) offsets_[n + 1] += offsets_[n];
  adjacency_.resize(offsets_.back());
  std::vector<int> fill(offsets_.begin(), offsets_.end() - 1);
  for (int e = 0; e < static_cast<int>(edges_.size()); ++e) {
    adjacency_[fill[edges_[e].from]++] = e;
    if (edges_[e].to != edges_[e].from) adjacency_[fill[edges_[e].to]++] = e;
  }
  adjacency_.resize(adjacency_.size());
}

Graph::Tree Graph::ShortestPaths(const std::vector<Seed>& seeds, const std::vector<int>& targets,
                                 const std::vector<char>* edge_ok,
                                 const std::vector<char>* node_ok) const {
  const int n = node_count();
  Tree tree{std::vector<double>(n, kUnreachable), std::vector<int>(n, -1)};
  std::vector<char> settled(n, 0);
  std::vector<char> is_target(n, 0);
  int targets_left = 0;
  for (int t : targets)
    if (t >= 0 && t < n && !is_target[t]) {
      // Counting a repeated target twice would keep targets_left above zero and defeat the early
      // stop.
      is_target[t] = 1;
      ++targets_left;
    }
  using Item = std::pair<double, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
  for (const Seed& s : seeds) {
    if (s.node < 0 || s.node >= n || (node_ok && !(*node_ok)[s.node])) continue;
    if (s.distance < tree.distance[s.node]) {
      tree.distance[s.node] = s.distance;
      tree.via_edge[s.node] = -1;
      queue.push({s.distance, s.node});
    }
  }
  while (!queue.empty()) {
    const auto [d, u] = queue.top();
    queue.pop();
    // An improved node is pushed again, not updated in place, so its older, longer entries are
    // dropped here.
    if (settled[u] || d > tree.distance[u]) continue;
    settled[u] = 1;
    // After this early stop, unsettled nodes may hold distances that are not yet the shortest.
    if (is_target[u] && --targets_left == 0) break;
    for (int slot = offsets_[u]; slot < offsets_[u + 1]; ++slot) {
      const int e = adjacency_[slot];
      if (edge_ok && !(*edge_ok)[e]) continue;
      const GraphEdge& edge = edges_[e];
      const int v = edge.from == u ? edge.to : edge.from;
      if (settled[v] || (node_ok && !(*node_ok)[v])) continue;
      const double nd = d + edge.weight;
      if (nd < tree.distance[v]) {
        tree.distance[v] = nd;
        tree.via_edge[v] = e;
        queue.push({nd, v});
      }
    }
  }
  return tree;
}

// Needs the graph that produced the tree, since via_edge holds its edge ids. A seed yields just
// itself.
std::vector<int> Graph::Tree::PathTo(const Graph& g, int node) const {
  std::vector<int> path;
  if (node < 0 || node >= static_cast<int>(distance.size()) || distance[node] == kUnreachable)
    return path;
  for (int cur = node;;) {
    path.push_back(cur);
    const int e = via_edge[cur];
    if (e < 0) break;
    const GraphEdge& edge = g.edge(e);
    cur = edge.from == cur ? edge.to : edge.from;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

// Empty for a seed as well as an unreachable node; distance tells them apart.
std::vector<int> Graph::Tree::EdgesTo(const Graph& g, int node) const {
  std::vector<int> edges;
  if (node < 0 || node >= static_cast<int>(distance.size()) || distance[node] == kUnreachable)
    return edges;
  for (int cur = node; via_edge[cur] >= 0;) {
    const int e = via_edge[cur];
    edges.push_back(e);
    cur = g.edge(e).from == cur ? g.edge(e).to : g.edge(e).from;
  }
  std::reverse(edges.begin(), edges.end());
  return edges;
}

}  // namespace halovarde::reference
