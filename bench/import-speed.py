#!/usr/bin/env python3
"""Times `castdb import` on generated input of the public film dataset's size.

usage: bench/import-speed.py [--scale 1.0] [--build DIR] [--work DIR]

The input (bench/make-import-input.py) is made once per scale under the work
folder (default build/import-bench) and kept for later runs; scale 1.0 is 10
million names, 10 million titles and 60 million principal rows. Without a castdb
in <build>/bin (default build/bench) it configures a release build there and
builds castdb. It prints the wall time, the CPU time and the peak resident
memory of the import, and exits with status 1 when the import fails or takes
more than five minutes or four gigabytes, scaled down with the input (to
a tenth at most).
"""
import argparse
import os
import re
import subprocess
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SECONDS_AT_FULL_SCALE = 300
BYTES_AT_FULL_SCALE = 4 << 30
FILES = ("name.basics.tsv.gz", "title.basics.tsv.gz", "title.principals.tsv.gz")


def ensure_castdb(build):
    castdb = os.path.join(build, "bin", "castdb")
    if not os.path.exists(castdb):
        subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "--target", "castdb", "-j2"], check=True,
                       stdout=subprocess.DEVNULL)
    return castdb


def ensure_input(work, scale):
    folder = os.path.join(work, f"input-{scale:g}")
    if not all(os.path.exists(os.path.join(folder, name)) for name in FILES):
        print(f"Generating input at scale {scale:g} in {folder} ...", flush=True)
        subprocess.run([sys.executable, os.path.join(SOURCE, "bench", "make-import-input.py"),
                        folder, "--scale", str(scale)], check=True)
    return folder


def measure(castdb, folder, data_root):
    command = ["/usr/bin/time", "-v", castdb, "import"]
    command += [os.path.join(folder, name) for name in FILES] + [data_root]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.stderr.write(done.stderr)
        sys.exit(1)

    def field(label):
        return re.search(re.escape(label) + r": (.*)", done.stderr).group(1)

    minutes, _, seconds = field("Elapsed (wall clock) time (h:mm:ss or m:ss)").rpartition(":")
    wall = float(seconds) + 60 * sum(float(part) * 60 ** i
                                     for i, part in enumerate(reversed(minutes.split(":"))))
    cpu = float(field("User time (seconds)")) + float(field("System time (seconds)"))
    peak = int(field("Maximum resident set size (kbytes)")) * 1024
    return done.stdout, wall, cpu, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--build", default=os.path.join(SOURCE, "build", "bench"))
    parser.add_argument("--work", default=os.path.join(SOURCE, "build", "import-bench"))
    options = parser.parse_args()
    castdb = ensure_castdb(options.build)
    folder = ensure_input(options.work, options.scale)
    summary, wall, cpu, peak = measure(castdb, folder, os.path.join(options.work, "data"))
    sys.stdout.write(summary)
    print(f"scale {options.scale:g}: {wall:.1f} s wall, {cpu:.1f} s CPU, "
          f"peak memory {peak / (1 << 20):.0f} MiB")
    share = max(options.scale, 0.1)  # small runs are dominated by start-up costs
    if wall > SECONDS_AT_FULL_SCALE * share or peak > BYTES_AT_FULL_SCALE * share:
        print(f"over the limits of {SECONDS_AT_FULL_SCALE * share:.0f} s and "
              f"{BYTES_AT_FULL_SCALE * share / (1 << 20):.0f} MiB")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
