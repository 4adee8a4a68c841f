#!/usr/bin/env python3
"""Writes three invented files in the layout of the public film dataset that
`castdb import` reads: name.basics.tsv.gz, title.basics.tsv.gz and
title.principals.tsv.gz, gzip-compressed, tab-separated, with a header line and
"\\N" for missing values.

    bench/make-import-input.py <folder> [--scale 1.0] [--seed 7]

Scale 1.0 is the size of the real dataset: 10 million names, 10 million titles
and about 60 million principal rows; the mix of title types, credit categories, missing
years, adult titles and shared names follows the real files roughly. Every name
and title is made up from invented syllables and words. Compression runs in
`gzip -1` processes beside the generator.
"""

import argparse
import os
import random
import subprocess
import sys

TITLE_TYPES = ["tvEpisode", "short", "movie", "video", "tvSeries", "tvMovie", "tvSpecial",
               "videoGame", "tvMiniSeries", "tvShort"]
TITLE_TYPE_WEIGHTS = [70, 9, 7, 3, 2.5, 1.5, 0.5, 0.5, 0.5, 0.5]
CATEGORIES = ["actor", "actress", "self", "director", "writer", "producer", "composer",
              "cinematographer", "editor", "production_designer", "archive_footage"]
CATEGORY_WEIGHTS = [25, 18, 17, 8, 10, 8, 3, 3, 3, 2, 3]
GENRES = ["Drama", "Comedy", "Documentary", "Romance", "Action", "Crime", "Thriller",
          "Family", "Horror", "Adventure"]
SYLLABLES = ["ka", "lo", "mi", "ren", "tas", "vel", "do", "ri", "zan", "pe", "qui", "nor",
             "sa", "bel", "tor", "iv", "un", "ga", "mer", "os", "fi", "lan", "cru", "we"]
WORDS = ["Harbor", "Lantern", "Quiet", "River", "Glass", "Orchard", "Signal", "Winter",
         "Copper", "Meadow", "Echo", "Paper", "Falcon", "Hollow", "Velvet", "Ember",
         "Tide", "Marble", "Thistle", "Compass", "Saffron", "Cinder", "Juniper", "Harvest"]


def invented_words(count, syllables, capitalise=True):
    words = set()
    rng = random.Random(count)
    while len(words) < count:
        word = "".join(rng.choice(syllables) for _ in range(rng.randint(2, 3)))
        words.add(word.capitalize() if capitalise else word)
    return sorted(words)


def compressed_writer(path):
    out = open(path, "wb")
    process = subprocess.Popen(["gzip", "-1", "-c"], stdin=subprocess.PIPE, stdout=out)
    return process, out


def finish(process, out):
    process.stdin.close()
    if process.wait() != 0:
        sys.exit("gzip failed")
    out.close()


def write_names(folder, count, rng):
    first = invented_words(3000, SYLLABLES)
    last = invented_words(6000, SYLLABLES)
    process, out = compressed_writer(os.path.join(folder, "name.basics.tsv.gz"))
    write = process.stdin.write
    write(b"nconst\tprimaryName\tbirthYear\tdeathYear\tprimaryProfession\tknownForTitles\n")
    batch = []
    for n in range(1, count + 1):
        name = f"{rng.choice(first)} {rng.choice(last)}"
        born = str(rng.randint(1850, 2010)) if rng.random() < 0.3 else "\\N"
        batch.append(f"nm{n:07d}\t{name}\t{born}\t\\N\tactor,miscellaneous\ttt{n:07d}\n")
        if len(batch) == 10000:
            write("".join(batch).encode())
            batch = []
    write("".join(batch).encode())
    finish(process, out)


def write_titles(folder, count, rng):
    process, out = compressed_writer(os.path.join(folder, "title.basics.tsv.gz"))
    write = process.stdin.write
    write(b"tconst\ttitleType\tprimaryTitle\toriginalTitle\tisAdult\tstartYear\tendYear\t"
          b"runtimeMinutes\tgenres\n")
    types = rng.choices(TITLE_TYPES, TITLE_TYPE_WEIGHTS, k=count)
    batch = []
    for n in range(1, count + 1):
        words = rng.randint(1, 3)
        title = " ".join(rng.choice(WORDS) for _ in range(words))
        if words == 3:
            title += " " + str(rng.randint(1, 99))
        roll = rng.random()
        if roll < 0.05:
            year = "\\N"
        elif roll < 0.06:
            year = str(rng.randint(2028, 2031))
        else:
            year = str(2026 - int(135 * rng.random() ** 2))
        adult = "1" if rng.random() < 0.02 else "0"
        genre = rng.choice(GENRES)
        batch.append(f"tt{n:07d}\t{types[n - 1]}\t{title}\t{title}\t{adult}\t{year}\t\\N\t"
                     f"{rng.randint(5, 180)}\t{genre}\n")
        if len(batch) == 10000:
            write("".join(batch).encode())
            batch = []
    write("".join(batch).encode())
    finish(process, out)


def write_principals(folder, titles, rows, names, rng):
    process, out = compressed_writer(os.path.join(folder, "title.principals.tsv.gz"))
    write = process.stdin.write
    write(b"tconst\tordering\tnconst\tcategory\tjob\tcharacters\n")
    mean = rows / titles
    categories = []
    batch = []
    for n in range(1, titles + 1):
        size = max(1, int(rng.random() * 2 * mean + 0.5))
        if len(categories) < size:
            categories = rng.choices(CATEGORIES, CATEGORY_WEIGHTS, k=100000)
        for ordering in range(1, size + 1):
            person = 1 + int(names * rng.random() ** 2)
            category = categories.pop()
            role = '["Someone"]' if category in ("actor", "actress", "self") else "\\N"
            batch.append(f"tt{n:07d}\t{ordering}\tnm{person:07d}\t{category}\t\\N\t{role}\n")
        if len(batch) >= 10000:
            write("".join(batch).encode())
            batch = []
    write("".join(batch).encode())
    finish(process, out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("folder")
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--seed", type=int, default=7)
    options = parser.parse_args()
    os.makedirs(options.folder, exist_ok=True)
    names = int(10_000_000 * options.scale)
    titles = int(10_000_000 * options.scale)
    rows = int(60_000_000 * options.scale)
    rng = random.Random(options.seed)
    write_names(options.folder, names, rng)
    write_titles(options.folder, titles, rng)
    write_principals(options.folder, titles, rows, names, rng)


if __name__ == "__main__":
    main()
