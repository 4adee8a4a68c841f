#!/usr/bin/env python3
"""manual_names_options.py <manual page source> <command...>: runs the command with
--help and checks that every option its usage names (a word that starts with "--"
and a letter) appears in the manual page, as a reader of the page sees it.
Lists the options the page lacks and exits 1 when there are any; exits 1 too when
--help fails or names no option at all."""

import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])--[A-Za-z][\w-]*")


def page_text(source):
    """The page's words without roff's escapes for hyphens, fonts and spacing."""
    text = source.replace("\\-", "-").replace("\\&", "")
    return re.sub(r"\\f(\[[^]]*\]|\(..|.)", "", text)


def main():
    if len(sys.argv) < 3:
        print(__doc__.split("\n\n")[0], file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        page = page_text(f.read())
    run = subprocess.run(sys.argv[2:] + ["--help"], capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, timeout=30)
    if run.returncode != 0:
        print(f"--help ended with status {run.returncode}: {run.stderr}", file=sys.stderr)
        return 1
    options = sorted(set(OPTION.findall(run.stdout)))
    if not options:
        print("--help names no option:\n" + run.stdout, file=sys.stderr)
        return 1
    missing = [option for option in options if not re.search(
        r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", page)]
    for option in missing:
        print(f"{sys.argv[1]}: does not name {option}", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
