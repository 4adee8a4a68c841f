#!/usr/bin/env python3
"""Invents a news desk for each seed and checks that feedscan prints the same with
any number of fetches at once.

usage: random_desks.py SEED[,SEED...] -- FEEDSCAN

Each desk has a few feeds whose items name articles drawn from a small pool, so
that titles and addresses repeat (the seen-before rules), with articles and
feeds that are missing, redirected (followed or not, in chains and loops) or
broken off, served by scripts/newsdesk with random delays. For each seed it
prints "seed N: the same transcript and requests" when --jobs 1, 4 and 16 print
the same and ask the desk for the same documents as often, and otherwise the
difference; the exit status is 1 if any seed differs.
"""

import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
WORDS = ["harbour", "gale", "ferry", "kelp", "lantern", "tide", "quay", "gull", "comet", "fog"]


def invent_desk(folder, rng):
    answers = []
    articles = []
    for n in range(rng.randint(8, 20)):
        name = f"a{n}.html"
        kind = rng.choice(["page"] * 6 + ["missing", "moved", "found", "other", "loop"])
        if kind == "page":
            text = " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 30)))
            with open(os.path.join(folder, name), "w") as f:
                f.write(f"<html><body><p>{text}</p></body></html>\n")
        elif kind in ("moved", "found", "other"):
            code = {"moved": 301, "found": 302, "other": 303}[kind]
            answers.append(f"{name} {code} http://@NEWS_SERVER@/newsdesk/a{rng.randint(0, n)}.html")
        elif kind == "loop":
            answers.append(f"{name} 302 http://@NEWS_SERVER@/newsdesk/{name}")
        articles.append(name)
    titles = [f"Story {n}" for n in range(len(articles) + 4)]
    feeds = []
    for k in range(rng.randint(2, 6)):
        name = f"f{k}.xml"
        kind = rng.choice(["feed"] * 5 + ["missing", "moved", "broken"])
        if kind == "moved" and k > 0:
            answers.append(f"{name} 302 http://@NEWS_SERVER@/newsdesk/f{rng.randint(0, k - 1)}.xml")
        elif kind != "missing":
            items = "".join(
                f"<item><title>{rng.choice(titles)}</title>"
                f"<link>http://@NEWS_SERVER@/newsdesk/{rng.choice(articles)}</link></item>\n"
                for _ in range(rng.randint(0, 12)))
            end = "<item><title>cut" if kind == "broken" else "</channel></rss>\n"
            with open(os.path.join(folder, name), "w") as f:
                f.write(f"<rss><channel>\n{items}{end}")
        feeds.append(f"Feed {k}: @NEWS_SERVER@/newsdesk/{name}\n")
    with open(os.path.join(folder, "rss-feeds.txt"), "w") as f:
        f.writelines(feeds)
    with open(os.path.join(folder, "welcome.txt"), "w") as f:
        f.write("Invented desk\n")
    with open(os.path.join(folder, "stop-words.txt"), "w") as f:
        f.write("fog\n")
    with open(os.path.join(folder, "_answers"), "w") as f:
        f.writelines(line + "\n" for line in answers)


def main():
    if len(sys.argv) != 4 or sys.argv[2] != "--":
        sys.exit(__doc__)
    seeds, feedscan = sys.argv[1].split(","), sys.argv[3]
    queries = "".join(word + "\n" for word in WORDS) + "\n"
    status = 0
    for seed in seeds:
        with tempfile.TemporaryDirectory(prefix="random-desk-") as desk:
            invent_desk(desk, random.Random(int(seed)))
            run = subprocess.run(
                [sys.executable, os.path.join(HERE, "serve_and_run.py"), "newsdesk", desk,
                 "--delay", "0-15", "--seed", seed, "--log-requests", "--", sys.executable,
                 os.path.join(HERE, "same_for_all_jobs.py"), "1,4,16", "--", feedscan],
                input=queries.encode(), capture_output=True)
        report = run.stdout.decode(errors="backslashreplace")
        if run.returncode == 0 and report.endswith(
                "--jobs 4: the same transcript\n--jobs 4: the same requests\n"
                "--jobs 16: the same transcript\n--jobs 16: the same requests\n"):
            print(f"seed {seed}: the same transcript and requests")
        else:
            print(f"seed {seed}: another transcript\n{report}{run.stderr.decode()}")
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
