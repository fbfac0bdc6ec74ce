#!/usr/bin/python3
"""Route planner against networkx on the same generated grid, in one run.

usage: bench/reference/run.py [TOOL] [ROWS COLS SEED PAIRS]
TOOL defaults to build/service/reference/halovarde-reference-tool. Prints the time of each
side for the same shortest-distance queries and their ratio (networkx time / planner time),
and checks the answers agree. Needs Debian's python3-networkx (scripts/install-deps.sh --test).
"""
import json
import math
import os
import random
import subprocess
import sys
import time

import networkx as nx

EARTH_RADIUS_M = 6371000.0


def haversine(a, b):
    lon1, lat1 = map(math.radians, a)
    lon2, lat2 = map(math.radians, b)
    s = (math.sin((lat2 - lat1) / 2) ** 2
         + math.cos(lat1) * math.cos(lat2) * math.sin((lon2 - lon1) / 2) ** 2)
    return 2 * EARTH_RADIUS_M * math.asin(min(1.0, math.sqrt(s)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    tool = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "../../build/service/reference/halovarde-reference-tool")
    rows, cols, seed, pairs = (sys.argv[2:6] + ["300", "300", "11", "60"][len(sys.argv[2:6]):])
    grid = json.loads(subprocess.run([tool, "grid", rows, cols, seed], check=True,
                                     capture_output=True, text=True).stdout)
    crossings, links = grid["crossings"], grid["links"]
    t0 = time.perf_counter()
    graph = nx.Graph()
    for a, b in links:
        graph.add_edge(a, b, weight=haversine(crossings[a], crossings[b]))
    nx_build = time.perf_counter() - t0
    rng = random.Random(int(seed))
    chosen = [(rng.randrange(len(crossings)), rng.randrange(len(crossings))) for _ in range(int(pairs))]
    t0 = time.perf_counter()
    want = []
    for a, b in chosen:
        try:
            want.append(nx.dijkstra_path_length(graph, a, b))
        except (nx.NetworkXNoPath, nx.NodeNotFound):
            want.append(math.inf)
    nx_route = time.perf_counter() - t0
    routed = subprocess.run([tool, "grid-routes", rows, cols, seed],
                            input="".join(f"{a} {b}\n" for a, b in chosen),
                            check=True, capture_output=True, text=True)
    got = [float(x) for x in routed.stdout.split()]
    stats = dict(zip(routed.stderr.split()[0::2], routed.stderr.split()[1::2]))
    build_s, route_s = float(stats["build_s"]), float(stats["route_s"])
    agree = all((math.isinf(w) and math.isinf(g)) or abs(w - g) <= 1e-6 * max(1, w) for w, g in zip(want, got))
    print(f"grid {rows}x{cols}: {len(links)} edges, {len(chosen)} shortest-distance queries, answers agree: {agree}")
    print(f"build    planner {build_s:8.3f} s   networkx {nx_build:8.3f} s   ratio {nx_build / build_s:6.2f}")
    print(f"queries  planner {route_s:8.3f} s   networkx {nx_route:8.3f} s   ratio {nx_route / route_s:6.2f}")
    return 0 if agree else 1


if __name__ == "__main__":
    sys.exit(main())
