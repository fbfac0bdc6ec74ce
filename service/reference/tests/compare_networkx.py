#!/usr/bin/env python3
"""Checks the route planner's shortest distances against networkx on a generated grid.

usage: compare_networkx.py TOOL [ROWS COLS SEED PAIRS]

TOOL is halovarde-reference-tool. The grid (crossings and links) comes from the tool; the
edge weights are computed here, independently, as great-circle lengths. Prints one line per
pair and a closing "N passed, N failed" line; exits non-zero on any disagreement.
"""
import json
import math
import random
import subprocess
import sys

import networkx as nx

EARTH_RADIUS_M = 6371000.0


def haversine(a, b):
    lon1, lat1 = map(math.radians, a)
    lon2, lat2 = map(math.radians, b)
    s = (math.sin((lat2 - lat1) / 2) ** 2
         + math.cos(lat1) * math.cos(lat2) * math.sin((lon2 - lon1) / 2) ** 2)
    return 2 * EARTH_RADIUS_M * math.asin(min(1.0, math.sqrt(s)))


def main():
    tool = sys.argv[1]
    rows, cols, seed, pairs = (sys.argv[2:6] + ["232", "232", "7", "25"][len(sys.argv[2:6]):])
    grid = json.loads(subprocess.run([tool, "grid", rows, cols, seed], check=True,
                                     capture_output=True, text=True).stdout)
    crossings, links = grid["crossings"], grid["links"]
    if len(links) < 100000:
        print(f"grid too small: {len(links)} edges")
        return 1
    graph = nx.Graph()
    for a, b in links:
        graph.add_edge(a, b, weight=haversine(crossings[a], crossings[b]))
    rng = random.Random(int(seed))
    chosen = [(rng.randrange(len(crossings)), rng.randrange(len(crossings))) for _ in range(int(pairs))]
    # One pair whose start is cut off, if the grid has such a crossing.
    isolated = [i for i in range(len(crossings)) if i not in graph]
    if isolated:
        chosen.append((isolated[0], chosen[0][1]))
    routed = subprocess.run([tool, "grid-routes", rows, cols, seed],
                            input="".join(f"{a} {b}\n" for a, b in chosen),
                            check=True, capture_output=True, text=True)
    planner = [float(x) for x in routed.stdout.split()]
    passed = failed = 0
    for (a, b), got in zip(chosen, planner):
        try:
            want = nx.dijkstra_path_length(graph, a, b)
        except (nx.NetworkXNoPath, nx.NodeNotFound):
            want = math.inf
        ok = (math.isinf(want) and math.isinf(got)) or abs(want - got) <= 1e-6 * max(1.0, want)
        print(f"{a}->{b}: networkx {want:.3f} m, planner {got:.3f} m {'ok' if ok else 'MISMATCH'}")
        passed, failed = passed + ok, failed + (not ok)
    print(f"{len(links)} edges; {routed.stderr.strip()}")
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and len(planner) == len(chosen) else 1


if __name__ == "__main__":
    sys.exit(main())
