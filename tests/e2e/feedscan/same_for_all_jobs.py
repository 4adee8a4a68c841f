#!/usr/bin/env python3
"""Runs feedscan once for each job count and checks that every run prints the same.

usage: same_for_all_jobs.py COUNT[,COUNT...] -- FEEDSCAN [ARGUMENT...]

Each run is FEEDSCAN --jobs COUNT ARGUMENT... with the same standard input (read
once from this script's). Prints the first run's standard output whole, then a
line for each later count: "--jobs N: the same transcript", or "--jobs N:
another transcript" and the difference. Standard error and the exit status are
the first run's; the status is 1 when a later run differs from it in any way.

When NEWSDESK_REQUEST_LOG names the news desk's request log (serve_and_run.py
--log-requests), the requests each run made are compared too, as a multiset:
a line "--jobs N: the same requests" follows each count's transcript line, or
"--jobs N: other requests" and the requests made more or less often than by the
first run.
"""

import collections
import difflib
import os
import subprocess
import sys
import time


def requests_since(log, offset):
    """The requests logged after offset, once the server has logged them all."""
    if not log:
        return collections.Counter()
    time.sleep(0.3)  # a request sent just before the run ended is logged a little later
    try:
        with open(log, encoding="utf-8") as f:
            f.seek(offset)
            return collections.Counter(f.read().splitlines())
    except FileNotFoundError:
        return collections.Counter()


def log_size(log):
    return os.path.getsize(log) if log and os.path.exists(log) else 0


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        sys.exit(__doc__)
    counts, program, arguments = sys.argv[1].split(","), sys.argv[3], sys.argv[4:]
    log = os.environ.get("NEWSDESK_REQUEST_LOG")
    given = sys.stdin.buffer.read()
    runs, requests = [], []
    for count in counts:
        offset = log_size(log)
        runs.append(subprocess.run([program, "--jobs", count, *arguments], input=given,
                                   capture_output=True))
        requests.append(requests_since(log, offset))
    first = runs[0]
    sys.stdout.buffer.write(first.stdout + b"\n")
    status = first.returncode
    for count, run, asked in zip(counts[1:], runs[1:], requests[1:]):
        if (run.stdout, run.stderr, run.returncode) == (first.stdout, first.stderr, status):
            print(f"--jobs {count}: the same transcript")
        else:
            print(f"--jobs {count}: another transcript")
            before = (first.stdout + first.stderr).decode(errors="backslashreplace")
            after = (run.stdout + run.stderr).decode(errors="backslashreplace")
            sys.stdout.writelines(difflib.unified_diff(before.splitlines(True),
                                                       after.splitlines(True)))
            status = 1
        if not log:
            continue
        if asked == requests[0]:
            print(f"--jobs {count}: the same requests")
        else:
            print(f"--jobs {count}: other requests")
            for request, times in sorted((asked - requests[0]).items()):
                print(f"  {times} more: {request}")
            for request, times in sorted((requests[0] - asked).items()):
                print(f"  {times} fewer: {request}")
            status = 1
    sys.stderr.buffer.write(first.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main())
