#!/usr/bin/env python3
"""Whole training runs: `norvel train` beside FANN's own training program.

    whole_run.py NORVEL FANN_PROGRAM WORKDIR [--rounds N] [--only NAME]

Generates the data of each run (the same patterns in both programs' formats),
builds the untrained network once, then times both programs as whole
processes: reading the file, training every epoch, saving the net. Each round
runs every command once, in a new random order, so that both meet the same
moments of a busy machine; the table shows medians over the rounds and the
ratio of the two programs' fastest runs."""

import argparse
import os
import random
import statistics
import subprocess
import sys
import time

# name, layer list for norvel, FANN's input/hidden/output, patterns, epochs
RUNS = [
    ("2-2-1", "2,2,1", (2, 2, 1), 4, 200000),
    ("64-32-8", "64,32,8", (64, 32, 8), 1000, 100),
    ("256-128-10", "16x16,128,10", (256, 128, 10), 1000, 10),
]


def patterns(name, inputs, outputs, count):
    if name == "2-2-1":  # exclusive or
        return [([0, 0], [0]), ([0, 1], [1]), ([1, 0], [1]), ([1, 1], [0])]
    rng = random.Random(12345)
    rows = []
    for _ in range(count):
        x = [round(rng.random(), 6) for _ in range(inputs)]
        t = [0.9 if rng.random() < 0.5 else 0.1 for _ in range(outputs)]
        rows.append((x, t))
    return rows


def text(values):
    return " ".join(repr(v) if isinstance(v, float) else str(v) for v in values)


def prepare(norvel, work, run):
    name, layers, (i, h, o), count, _ = run
    rows = patterns(name, i, o, count)
    ours = os.path.join(work, name + ".txt")
    peer = os.path.join(work, name + ".fann")
    with open(ours, "w") as f:
        for x, t in rows:
            f.write(text(x) + "  " + text(t) + "\n")
    with open(peer, "w") as f:
        f.write("%d %d %d\n" % (len(rows), i, o))
        for x, t in rows:
            f.write(text(x) + "\n" + text(t) + "\n")
    net = os.path.join(work, name + ".nnml")
    subprocess.run([norvel, "new", "--layers", layers, "--seed", "1", "--init-wts", "0.5", "-o", net], check=True)
    return ours, peer, net


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("norvel")
    ap.add_argument("fann")
    ap.add_argument("work")
    ap.add_argument("--rounds", type=int, default=11)
    ap.add_argument("--only")
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)

    commands = []
    for run in RUNS:
        name, _, (i, h, o), count, epochs = run
        if args.only and args.only != name:
            continue
        ours, peer, net = prepare(args.norvel, args.work, run)
        commands.append((name, "norvel", count * epochs,
                         [args.norvel, "train", net, ours, "--epochs", str(epochs), "--eta", "0.6", "--alpha", "0.1",
                          "-o", os.path.join(args.work, name + ".trained.nnml")]))
        commands.append((name, "fann", count * epochs,
                         [args.fann, str(i), str(h), str(o), str(epochs), peer,
                          os.path.join(args.work, name + ".trained.net")]))

    times = {(c[0], c[1]): [] for c in commands}
    for _ in range(args.rounds):
        order = list(commands)
        random.shuffle(order)
        for name, who, _, command in order:
            times[(name, who)].append(timed(command))

    # Medians, and the fastest run of each (the one a busy machine disturbed least).
    print("%-12s %11s %11s %10s %10s %8s %10s" %
          ("run", "norvel (s)", "fann (s)", "ns/pattern", "fann ns/p", "ratio", "fastest"))
    for name, who, presented, _ in commands:
        if who != "norvel":
            continue
        ours = statistics.median(times[(name, "norvel")])
        peer = statistics.median(times[(name, "fann")])
        best = min(times[(name, "fann")]) / min(times[(name, "norvel")])
        print("%-12s %11.3f %11.3f %10.1f %10.1f %7.2fx %9.2fx" %
              (name, ours, peer, ours / presented * 1e9, peer / presented * 1e9, peer / ours, best))
    return 0


if __name__ == "__main__":
    sys.exit(main())
