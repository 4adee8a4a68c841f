#!/usr/bin/python3
"""Answers the benchmark's pairs with igraph, the general graph library, as a
yardstick: loads the credits written by "castref edges" (performers and films as
the vertices of one graph), then finds a shortest path for each pair.

usage: igraph-search.py <edges file> <repeats> <source id>:<target id>...

Prints "load<TAB>seconds", then for each pair "query<TAB>median seconds<TAB>links"
where links is the number of shared films on the path found, or "none".
"""
import sys
import time
import warnings

import igraph


def main():
    edges_file, repeats, pairs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    # An unreachable target is an answer here, not a problem.
    warnings.simplefilter("ignore", RuntimeWarning)
    start = time.perf_counter()
    graph = igraph.Graph.Read_Edgelist(edges_file, directed=False)
    print(f"load\t{time.perf_counter() - start:.6f}", flush=True)
    for pair in pairs:
        source, target = (int(n) for n in pair.split(":"))
        times = []
        for _ in range(max(1, repeats)):
            start = time.perf_counter()
            found = graph.get_shortest_paths(source, to=target, output="vpath")[0]
            times.append(time.perf_counter() - start)
        times.sort()
        links = str((len(found) - 1) // 2) if found else "none"
        print(f"query\t{times[len(times) // 2]:.6f}\t{links}", flush=True)


if __name__ == "__main__":
    main()
