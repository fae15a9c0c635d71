#!/usr/bin/env python3
"""A self-organising map trained by Topovane.np beside R's kohonen::som.

    som_compare.py TOPOVANE_BENCH DATA [--rounds N] [--epochs E]

Both train a rectangular map with a Gaussian neighbourhood on the same data
(the 8x8 digits of examples/, 64 inputs), online, one pattern at a time
drawn at random, for the same number of steps (E presentations of the data),
with the same linear schedules: the rate from 0.5 to 0.02, the radius from a
third of the map's width to 0.5. Each round runs every program once, in a
new random order, so that both meet the same moments of a busy machine; the
table shows medians over the rounds: the time per step of the training loop
and the final quantization error (the mean squared distance of the data to
their best units), and the ratio of the peer's time to ours."""

import argparse
import os
import random
import statistics
import subprocess
import sys

MAPS = [(10, 10), (30, 30)]
RATE = (0.5, 0.02)


def patterns(data):
    with open(data) as f:
        return sum(1 for line in f if line.strip() and not line.startswith("#"))


def run(command):
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout.split()
    return float(out[0]), float(out[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bench")
    parser.add_argument("data")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--epochs", type=int, default=30)
    args = parser.parse_args()
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "kohonen_som.R")
    steps = patterns(args.data) * args.epochs
    results = {}
    commands = []
    for w, h in MAPS:
        params = [str(w), str(h), str(steps), str(RATE[0]), str(RATE[1]), str(w / 3.0), "0.5"]
        commands.append(((w, h), "Topovane.np", [args.bench, args.data] + params))
        commands.append(((w, h), "kohonen::som", ["Rscript", script, args.data] + params))
    for r in range(args.rounds):
        random.shuffle(commands)
        for key, who, command in commands:
            seed = str(r + 1)
            results.setdefault((key, who), []).append(run(command + [seed]))
    print("%d steps on %s (%d inputs), medians of %d rounds" % (steps, os.path.basename(args.data), 64, args.rounds))
    print("%-8s %-13s %12s %12s %8s" % ("map", "program", "us per step", "quant. error", "ratio"))
    for w, h in MAPS:
        ours = [t for t, _ in results[((w, h), "Topovane.np")]]
        peer = [t for t, _ in results[((w, h), "kohonen::som")]]
        for who in ("Topovane.np", "kohonen::som"):
            times = [t for t, _ in results[((w, h), who)]]
            errors = [e for _, e in results[((w, h), who)]]
            ratio = statistics.median(peer) / statistics.median(ours) if who == "Topovane.np" else 1.0
            print("%-8s %-13s %12.2f %12.4f %7.1fx" % ("%dx%d" % (w, h), who, statistics.median(times),
                                                     statistics.median(errors), ratio))


if __name__ == "__main__":
    sys.exit(main())
