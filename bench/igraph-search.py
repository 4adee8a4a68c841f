#!/usr/bin/python3
"""Answers the benchmark's pairs with igraph, the general graph library, as a
yardstick: loads the credits written by "castref edges" (performers and films as
the vertices of one graph), then finds a shortest path for each pair.

usage: igraph-search.py <edges file> <repeats> <source id>:<target id>...

Prints "load<TAB>wall seconds<TAB>processor seconds", then for each pair
"query<TAB>wall seconds<TAB>processor seconds<TAB>links" (medians of the repeats)
where links is the number of shared films on the path found, or "none".
"""
import statistics
import sys
import time
import warnings

import igraph


def main():
    edges_file, repeats, pairs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    # An unreachable target is an answer here, not a problem.
    warnings.simplefilter("ignore", RuntimeWarning)
    start, start_processor = time.perf_counter(), time.process_time()
    graph = igraph.Graph.Read_Edgelist(edges_file, directed=False)
    print(f"load\t{time.perf_counter() - start:.6f}\t{time.process_time() - start_processor:.6f}",
          flush=True)
    for pair in pairs:
        source, target = (int(n) for n in pair.split(":"))
        wall, processor = [], []
        for _ in range(max(1, repeats)):
            start, start_processor = time.perf_counter(), time.process_time()
            found = graph.get_shortest_paths(source, to=target, output="vpath")[0]
            wall.append(time.perf_counter() - start)
            processor.append(time.process_time() - start_processor)
        links = str((len(found) - 1) // 2) if found else "none"
        print(f"query\t{statistics.median(wall):.6f}\t{statistics.median(processor):.6f}"
              f"\t{links}", flush=True)


if __name__ == "__main__":
    main()
