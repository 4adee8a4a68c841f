#!/usr/bin/env python3
"""Runs a command and fails if its peak resident memory passes a limit.

usage: peak_memory.py LIMIT_MIB -- COMMAND...

The command inherits standard input, output and error. Its exit status is passed
on; if it used more than LIMIT_MIB mebibytes at its peak, a line on standard
error says how much, and the status is 1. What AddressSanitizer keeps for itself
is switched off for the command: its quarantine, where a sanitized build keeps
freed memory aside to catch late uses (also each thread's), the stack trace it
records with every allocation, and its delay in handing freed memory back to the
system. That memory is the sanitizer's, not the command's.
"""

import os
import subprocess
import sys


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        sys.exit(__doc__)
    limit = float(sys.argv[1])
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [
        env.get("ASAN_OPTIONS"), "quarantine_size_mb=0", "thread_local_quarantine_size_kb=0",
        "malloc_context_size=0", "allocator_release_to_os_interval_ms=0"]))
    process = subprocess.Popen(sys.argv[3:], env=env)
    _, status, usage = os.wait4(process.pid, 0)
    peak = usage.ru_maxrss / 1024  # kibibytes on Linux
    if peak > limit:
        print(f"peak resident memory {peak:.1f} MiB, over the limit of {limit:g} MiB",
              file=sys.stderr)
        return 1
    if os.WIFSIGNALED(status):
        return 128 + os.WTERMSIG(status)
    return os.WEXITSTATUS(status)


if __name__ == "__main__":
    sys.exit(main())
