#!/usr/bin/env python3
"""Training from Python beside `norvel train`: the same network, data and
options, the cost of an epoch in each.

    PYTHONPATH=build/default/python /usr/bin/python3 bench/python_train.py build/default/bin/norvel WORKDIR [--rounds N]

Each front end trains E epochs and 1 epoch from the same start; the
difference over E - 1 is the cost of an epoch, free of what a run costs once
(starting a process, reading the files, writing the network). The rounds
interleave the two, in a new random order each, so that both meet the same
moments of a busy machine; the table gives the fastest and the median of the
rounds, and the ratio of the fastest."""

import argparse
import os
import random
import statistics
import subprocess
import sys
import time

import numpy as np

import norvel

# name, layers, patterns, epochs
RUNS = [("2-2-1 (XOR)", [2, 2, 1], 4, 100000), ("64-32-8", [64, 32, 8], 1000, 200)]


def data(layers, count):
    if count == 4:
        X = np.array([[0, 0], [0, 1], [1, 0], [1, 1]], dtype=np.float64)
        return X, np.array([[0], [1], [1], [0]], dtype=np.float64)
    rng = random.Random(12345)
    X = np.array([[round(rng.random(), 6) for _ in range(layers[0])] for _ in range(count)])
    Y = np.array([[0.9 if rng.random() < 0.5 else 0.1 for _ in range(layers[-1])] for _ in range(count)])
    return X, Y


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("norvel")
    parser.add_argument("work")
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    print("| network | epochs | norvel train, per epoch | norvel.Network.train, per epoch | Python / norvel (fastest) |")
    print("|---|---:|---:|---:|---:|")
    for name, layers, count, epochs in RUNS:
        X, Y = data(layers, count)
        start = norvel.new(layers=layers, seed=1)
        net_path = start.save(os.path.join(args.work, "start.nnml"))
        patterns = os.path.join(args.work, "patterns.txt")
        with open(patterns, "w") as f:
            for x, y in zip(X, Y):
                f.write(" ".join(repr(float(v)) for v in list(x) + list(y)) + "\n")
        out = os.path.join(args.work, "out.nnml")

        def cli(e):
            t = time.perf_counter()
            subprocess.run([args.norvel, "train", net_path, patterns, "--epochs", str(e), "-o", out], check=True,
                           stderr=subprocess.DEVNULL)
            return time.perf_counter() - t

        def python(e):
            net = norvel.load(net_path)
            t = time.perf_counter()
            net.train(X, Y, epochs=e)
            elapsed = time.perf_counter() - t
            return elapsed, net

        # Bit for bit the same network, or the comparison means nothing.
        cli(epochs)
        _, net = python(epochs)
        assert net.dumps() == open(out).read(), "the two front ends trained different networks"
        per = {"cli": [], "python": []}
        for _ in range(args.rounds):
            order = ["cli", "python"]
            random.shuffle(order)
            for who in order:
                if who == "cli":
                    long_run, short_run = cli(epochs), cli(1)
                else:
                    long_run, short_run = python(epochs)[0], python(1)[0]
                per[who].append((long_run - short_run) / (epochs - 1))
        fast = {k: min(v) for k, v in per.items()}
        median = {k: statistics.median(v) for k, v in per.items()}
        print("| %s, %d patterns | %d | %.2f µs (median %.2f) | %.2f µs (median %.2f) | %.3f |"
              % (name, count, epochs, fast["cli"] * 1e6, median["cli"] * 1e6, fast["python"] * 1e6,
                 median["python"] * 1e6, fast["python"] / fast["cli"]))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
