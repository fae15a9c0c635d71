#!/usr/bin/env python3
"""Peak memory of norvel's commands beside the network's own storage.

    peak_memory.py NORVEL WORKDIR [--only NAME]

For each network: `new` (build and save), `train --epochs 1` (load, learn
one pattern, save), `run` (load, one pattern), `show --summary` (load,
summarise), each as a process of its own, and its peak resident set size
(the kernel's maxrss of the finished child). The network's storage is what
Retrovane holds for it: 16 bytes per weight (the weight and its last change)
and 41 bytes per node. The document is written to and read from a file, and
streamed: the goal is a peak within 1.5x the storage plus a constant (the
program, its libraries and buffers: the 2-2-1 row shows it)."""

import argparse
import os
import resource
import subprocess
import sys
import time

# name, --layers, weights, nodes
NETS = [
    ("2-2-1", "2,2,1", 6, 5),
    ("1024-1024-16", "32x32,32x32,16", 1024 * 1024 + 1024 * 16, 2064),
    ("5000-5000-1 (25M weights)", "1000x5,1000x5,1", 5000 * 5000 + 5000, 10001),
]


def peak(command):
    """Runs `command`; its peak resident size in bytes and its time."""
    start = time.time()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        os.execv(command[0], command)
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(command)} failed")
    return usage.ru_maxrss * 1024, time.time() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("norvel")
    parser.add_argument("work")
    parser.add_argument("--only")
    a = parser.parse_args()
    os.makedirs(a.work, exist_ok=True)
    print(f"{'network':28} {'storage MB':>10} {'document MB':>11}   " +
          "  ".join(f"{c:>16}" for c in ("new", "train", "run", "show")))
    for name, layers, weights, nodes in NETS:
        if a.only and a.only != name:
            continue
        net = os.path.join(a.work, "net.nnml")
        storage = 16 * weights + 41 * nodes
        inputs = 1
        for d in layers.split(",")[0].split("x"):
            inputs *= int(d)
        outputs = int(layers.split(",")[-1])
        patterns = os.path.join(a.work, "patterns.txt")
        with open(patterns, "w") as f:
            f.write(" ".join(["0.5"] * inputs) + " " + " ".join(["1"] * outputs) + "\n")
        results = []
        for command in ([a.norvel, "new", "--layers", layers, "--seed", "1", "-o", net],
                        [a.norvel, "train", net, patterns, "--epochs", "1", "-o", net],
                        [a.norvel, "run", net, patterns],
                        [a.norvel, "show", net, "--summary"]):
            results.append(peak(command))
        size = os.path.getsize(net)
        cells = "  ".join(f"{m / 1e6:8.1f} MB {m / storage:4.2f}x" if storage > 1e6 else f"{m / 1e6:8.1f} MB      "
                          for m, _ in results)
        print(f"{name:28} {storage / 1e6:10.1f} {size / 1e6:11.1f}   {cells}")
        os.remove(net)


if __name__ == "__main__":
    main()
