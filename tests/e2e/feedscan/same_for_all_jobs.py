#!/usr/bin/env python3
"""Runs feedscan once for each job count and checks that every run prints the same.

usage: same_for_all_jobs.py COUNT[,COUNT...] -- FEEDSCAN [ARGUMENT...]

Each run is FEEDSCAN --jobs COUNT ARGUMENT... with the same standard input (read
once from this script's). Prints the first run's standard output whole, then a
line for each later count: "--jobs N: the same transcript", or "--jobs N:
another transcript" and the difference. Standard error and the exit status are
the first run's; the status is 1 when a later run differs from it in any way.
"""

import difflib
import subprocess
import sys


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        sys.exit(__doc__)
    counts, program, arguments = sys.argv[1].split(","), sys.argv[3], sys.argv[4:]
    given = sys.stdin.buffer.read()
    runs = [subprocess.run([program, "--jobs", count, *arguments], input=given,
                           capture_output=True) for count in counts]
    first = runs[0]
    sys.stdout.buffer.write(first.stdout + b"\n")
    status = first.returncode
    for count, run in zip(counts[1:], runs[1:]):
        if (run.stdout, run.stderr, run.returncode) == (first.stdout, first.stderr, status):
            print(f"--jobs {count}: the same transcript")
            continue
        print(f"--jobs {count}: another transcript")
        before = (first.stdout + first.stderr).decode(errors="backslashreplace")
        after = (run.stdout + run.stderr).decode(errors="backslashreplace")
        sys.stdout.writelines(difflib.unified_diff(before.splitlines(True),
                                                   after.splitlines(True)))
        status = 1
    sys.stderr.buffer.write(first.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main())
