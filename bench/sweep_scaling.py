#!/usr/bin/env python3
"""Sweeps on many cores: 60 runs of 64-32-8 on 1,000 patterns, one after
another, on the local pool of norvel.sweep, on a dask LocalCluster of as many
worker processes on loopback, and with `norvel sweep`.

    PYTHONPATH=build/default/python /usr/bin/python3 bench/sweep_scaling.py build/default/bin/norvel WORKDIR [--workers N] [--epochs E]

Every way runs the same 60 runs (seeds 1 to 60) and must give the same
documents; the table gives each way's wall time and its speed-up over the
runs one after another."""

import argparse
import os
import random
import subprocess
import time

import numpy as np

import norvel


def data(count=1000, inputs=64, outputs=8):
    rng = random.Random(12345)
    X = np.array([[round(rng.random(), 6) for _ in range(inputs)] for _ in range(count)])
    Y = np.array([[0.9 if rng.random() < 0.5 else 0.1 for _ in range(outputs)] for _ in range(count)])
    return X, Y


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("norvel")
    parser.add_argument("work")
    parser.add_argument("--workers", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--epochs", type=int, default=200)
    parser.add_argument("--runs", type=int, default=60)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    X, Y = data()
    net = norvel.new(layers=[64, 32, 8], seed=1)
    grid = {"seed": range(1, args.runs + 1)}
    times = {}

    def timed(name, call):
        t = time.perf_counter()
        result = call()
        times[name] = time.perf_counter() - t
        print("%-40s %8.2f s" % (name, times[name]), flush=True)
        return result

    one = timed("one after another (workers=1)", lambda: norvel.sweep(net, X, Y, grid=grid, epochs=args.epochs, workers=1))
    pool = timed("local pool (workers=%d)" % args.workers,
                 lambda: norvel.sweep(net, X, Y, grid=grid, epochs=args.epochs, workers=args.workers))
    from distributed import Client, LocalCluster
    with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None, silence_logs=50) as cluster, Client(cluster) as client:
        client.run(lambda: __import__("norvel"))  # the workers import the package before the clock starts
        cluster_result = timed("dask LocalCluster (%d worker processes)" % args.workers,
                               lambda: norvel.sweep(net, X, Y, grid=grid, epochs=args.epochs, client=client))
    net_path = net.save(os.path.join(args.work, "net.nnml"))
    patterns = os.path.join(args.work, "patterns.txt")
    with open(patterns, "w") as f:
        for x, y in zip(X, Y):
            f.write(" ".join(repr(float(v)) for v in list(x) + list(y)) + "\n")
    docs = os.path.join(args.work, "documents")
    os.makedirs(docs, exist_ok=True)
    timed("norvel sweep --jobs %d" % args.workers,
          lambda: subprocess.run([args.norvel, "sweep", net_path, patterns, "--grid", "seed=1..%d" % args.runs,
                                  "--epochs", str(args.epochs), "--jobs", str(args.workers), "-o",
                                  os.path.join(args.work, "runs.csv"), "--documents", docs], check=True,
                                 stderr=subprocess.DEVNULL))
    same = [r["document"] for r in one.rows]
    assert [r["document"] for r in pool.rows] == same
    assert [r["document"] for r in cluster_result.rows] == same
    assert [open(os.path.join(docs, "run-%d.nnml" % (i + 1))).read() for i in range(args.runs)] == same
    print()
    print("| %d runs of 64-32-8, %d epochs on 1,000 patterns | wall time | speed-up |" % (args.runs, args.epochs))
    print("|---|---:|---:|")
    base = times["one after another (workers=1)"]
    for name, seconds in times.items():
        print("| %s | %.2f s | %.2f× |" % (name, seconds, base / seconds))
    print("\n(%d cores; the goal is a speed-up of at least %.1f×; all four give the same %d documents)"
          % (args.workers, 0.8 * args.workers, args.runs))


if __name__ == "__main__":
    main()
