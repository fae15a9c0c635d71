#!/usr/bin/env python3
"""Writes the 8x8 digits of the map walk-through: digits.txt (64 inputs a
line) and digits-labelled.txt (the same inputs, then the class 0 to 9).

    make_digits.py [--per-class N] [--out DIR]

The digits are those of the UCI "optical recognition of handwritten digits"
data (E. Alpaydin, C. Kaynak, 1998; CC BY 4.0) as Debian's python3-sklearn
bundles them (sklearn/datasets/data/digits.csv.gz): 1797 bitmaps of 8x8
pixels, each pixel a count 0 to 16, here scaled to [0, 1]. Nothing is
downloaded: without python3-sklearn the script says so, and the files that
examples/ ships (the first 50 digits of each class, in the data's order)
serve instead."""

import argparse
import gzip
import importlib.util
import os
import sys


def data_file():
    # This interpreter's sklearn, else Debian's, for an interpreter of its own.
    found = importlib.util.find_spec("sklearn")
    folders = list(found.submodule_search_locations or []) if found else []
    folders.append("/usr/lib/python3/dist-packages/sklearn")
    for folder in folders:
        path = os.path.join(folder, "datasets", "data", "digits.csv.gz")
        if os.path.exists(path):
            return path
    return None


def value(count):
    return "%g" % (int(count) / 16.0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--per-class", type=int, default=50, help="digits of each class (default 50; 0: all)")
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)), help="folder of the two files")
    args = parser.parse_args()
    path = data_file()
    if path is None:
        sys.exit("make_digits.py: python3-sklearn's digits.csv.gz not found; the shipped files serve instead")
    taken = {}
    rows = []
    with gzip.open(path, "rt") as f:
        for line in f:
            cells = line.strip().split(",")
            if len(cells) != 65:
                continue
            label = int(float(cells[64]))
            if args.per_class and taken.get(label, 0) >= args.per_class:
                continue
            taken[label] = taken.get(label, 0) + 1
            rows.append(([value(c) for c in cells[:64]], label))
    header = ("# 8x8 handwritten digits, a pattern a line: 64 pixels row by row, scaled to [0, 1]%s.\n"
              "# From the UCI optical recognition of handwritten digits data (Alpaydin, Kaynak; CC BY 4.0),\n"
              "# as Debian's python3-sklearn bundles it; written by examples/make_digits.py.\n")
    with open(os.path.join(args.out, "digits.txt"), "w") as f:
        f.write(header % "")
        for inputs, _ in rows:
            f.write(" ".join(inputs) + "\n")
    with open(os.path.join(args.out, "digits-labelled.txt"), "w") as f:
        f.write(header % ", then the digit's class 0 to 9")
        for inputs, label in rows:
            f.write(" ".join(inputs) + "  " + str(label) + "\n")
    print("%d digits written to %s" % (len(rows), args.out))


if __name__ == "__main__":
    main()
