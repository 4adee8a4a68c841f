#!/usr/bin/env python3
"""Checks, on every desk of the end-to-end cases, that feedscan's default number
of fetches at once asks the desk for exactly the documents that one fetch at a
time asks for, as often, and prints the same.

usage: same_requests_on_desks.py FEEDSCAN

For each desk below it serves the desk with serve_and_run.py --log-requests and
runs same_for_all_jobs.py with --jobs 1 and 16 (the default), answering one
query. Prints "DESK: the same transcript and requests" for each, or the report
of what differs; the exit status is 1 if any desk differs.
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FEEDS = "127.0.0.1:47613/newsdesk/"
DESKS = [  # name, folder, serving options, feedscan's arguments
    ("queries", "queries", [], []),
    ("feeds", "feeds", [], []),
    ("failures", "failures", ["--delay", "0-20", "--seed", "3"], []),
    ("config-faults", "config-faults", [], []),
    ("bounds", "bounds", [], [FEEDS + "fast-feeds.txt"]),
    ("secure", "secure", ["--tls"], [FEEDS + "feeds-moved.txt"]),
    ("twins", "twins", [], []),
    ("coded", "coded", ["--tls", "--agent-required"], []),
    ("kinds", "kinds", ["--delay", "0-30", "--seed", "3"], []),
    ("redirect limits", "redirect-limits", [], []),
    ("news desk", os.path.join("..", "..", "..", "..", "news", "desk"), [], []),
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    feedscan = sys.argv[1]
    status = 0
    for name, folder, options, arguments in DESKS:
        run = subprocess.run(
            [sys.executable, os.path.join(HERE, "serve_and_run.py"), "newsdesk",
             os.path.join(HERE, "desks", folder), *options, "--log-requests", "--",
             sys.executable, os.path.join(HERE, "same_for_all_jobs.py"), "1,16", "--", feedscan,
             *arguments], input=b"tide\n", capture_output=True)
        report = run.stdout.decode(errors="backslashreplace")
        if report.endswith("--jobs 16: the same transcript\n--jobs 16: the same requests\n"):
            print(f"{name}: the same transcript and requests")
        else:
            print(f"{name}: they differ\n{report}{run.stderr.decode(errors='backslashreplace')}")
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
