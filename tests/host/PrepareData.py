#!/usr/bin/env python3
"""Data as people have it, through norvel prepare, new --for and --prep.

The walk-through on an iris-like file generated here; the four data sets of
Debian's scikit-learn (iris, wine, breast cancer, digits) where it is
installed, nothing downloaded; FANN's training files; hostile files,
among them lines of a gigabyte streamed into the program under a memory
limit, which it must refuse having read a bounded part.

usage: PrepareData.py NORVEL WORK [--no-memory-limit]
"""
import os
import random
import re
import resource
import shutil
import subprocess
import sys
import threading

NORVEL, WORK = sys.argv[1:3]
MEMORY_LIMIT = "--no-memory-limit" not in sys.argv[3:]
DEBIAN_PYTHON = "/usr/bin/python3"
failures = []


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def norvel(*args, cwd, ok=True):
    r = subprocess.run([NORVEL, *args], cwd=cwd, capture_output=True, text=True, timeout=300)
    if ok:
        check(r.returncode == 0, f"norvel {' '.join(args)}: exit {r.returncode}\n{r.stderr}")
    return r


def folder(name):
    path = os.path.join(WORK, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def iris_like(path, rows_per_class=40, species=("setosa", "versicolor", "virginica")):
    """Three species of flowers told apart by their petals, as iris.csv is."""
    rnd = random.Random(5)
    centres = [(5.0, 3.4, 1.5, 0.2), (5.9, 2.8, 4.3, 1.3), (6.6, 3.0, 5.6, 2.0)]
    with open(path, "w") as f:
        f.write("sepal_length,sepal_width,petal_length,petal_width,species\n")
        for name, centre in zip(species, centres):
            for _ in range(rows_per_class):
                values = [c + rnd.gauss(0, 0.25) for c in centre]
                f.write(",".join(f"{v:.1f}" for v in values) + f",{name}\n")


def accuracy(report):
    m = re.search(r"^accuracy +([0-9.]+)%", report, re.M)
    check(m, "no accuracy in:\n" + report)
    return float(m.group(1))


def case_walk_through():
    work = folder("walk_through")
    iris_like(os.path.join(work, "iris.csv"))
    r = norvel("prepare", "iris.csv", "--target", "species", "--split", "0.7", "--seed", "1", "-o", "iris", cwd=work)
    check("3 classes (setosa, versicolor, virginica)" in r.stdout, r.stdout)
    for name in ("iris.train.txt", "iris.test.txt", "iris.prep.json"):
        check(os.path.exists(os.path.join(work, name)), name + " not written")
    norvel("new", "--for", "iris.prep.json", "--hidden", "8", "--seed", "1", "-o", "iris.nnml", cwd=work)
    norvel("train", "iris.nnml", "iris.train.txt", "--test", "iris.test.txt", "-o", "iris.nnml", cwd=work)
    r = norvel("test", "iris.nnml", "iris.csv", "--prep", "iris.prep.json", cwd=work)
    lines = r.stdout.splitlines()
    header = lines.index("confusion matrix (rows: target class, columns: predicted class)")
    check(lines[header + 1].split() == ["setosa", "versicolor", "virginica"], r.stdout)
    check([l.split()[0] for l in lines[header + 2:header + 5]] == ["setosa", "versicolor", "virginica"], r.stdout)
    check(accuracy(r.stdout) >= 90, r.stdout)
    # New rows, without the target: run names the predicted species.
    with open(os.path.join(work, "new.csv"), "w") as f:
        f.write("petal_width;petal_length;sepal_width;sepal_length\n0.2;1.4;3.5;5.1\n2.1;5.8;3.0;6.8\n")
    r = norvel("run", "iris.nnml", "new.csv", "--prep", "iris.prep.json", cwd=work)
    answers = [line.split("  ")[-1] for line in r.stdout.splitlines()]
    check(answers == ["setosa", "virginica"], r.stdout)
    # train, test and --test read raw rows as well.
    norvel("train", "iris.nnml", "iris.csv", "--prep", "iris.prep.json", "--epochs", "5", "--test", "iris.csv",
           "-o", "again.nnml", cwd=work)


def case_numeric_target():
    work = folder("numeric_target")
    rnd = random.Random(3)
    with open(os.path.join(work, "price.csv"), "w") as f:
        f.write("size,price\n")
        for _ in range(200):
            size = rnd.uniform(20, 120)
            f.write(f"{size:.2f},{1000 + 30 * size:.2f}\n")
    norvel("prepare", "price.csv", "--target", "price", "--split", "0.8", "--seed", "2", "-o", "p", cwd=work)
    norvel("new", "--for", "p.prep.json", "--hidden", "4", "--seed", "1", "-o", "p.nnml", cwd=work)
    norvel("train", "p.nnml", "p.train.txt", "--epochs", "300", "--shuffle", "--seed", "1", "-o", "p.nnml", cwd=work)
    r = norvel("test", "p.nnml", "price.csv", "--prep", "p.prep.json", cwd=work)
    check("accuracy" not in r.stdout, "a numeric target taken for classes:\n" + r.stdout)
    m = re.search(r"root mean squared error ([0-9.e+-]+) \(in price's own units\)", r.stdout)
    check(m and float(m.group(1)) < 150, r.stdout)
    with open(os.path.join(work, "new.csv"), "w") as f:
        f.write("size\n50\n")
    r = norvel("run", "p.nnml", "new.csv", "--prep", "p.prep.json", cwd=work)
    value = float(r.stdout.split()[-1])
    check(abs(value - 2500) < 200, r.stdout)


SKLEARN = """
import sys
from sklearn import datasets
name = sys.argv[1]
d = getattr(datasets, "load_" + name)()
columns = [str(c).replace(" ", "_") for c in getattr(d, "feature_names", [f"x{i}" for i in range(d.data.shape[1])])]
names = [str(n) for n in d.target_names]
print(",".join(columns + ["class"]))
for row, t in zip(d.data, d.target):
    print(",".join(repr(float(v)) for v in row) + "," + names[t])
"""


def case_data_sets():
    probe = subprocess.run([DEBIAN_PYTHON, "-c", "import sklearn"], capture_output=True) \
        if os.path.exists(DEBIAN_PYTHON) else None
    if probe is None or probe.returncode != 0:
        print("data_sets: skipped, Debian's python3-sklearn is not installed (apt-get install python3-sklearn)")
        return
    work = folder("data_sets")
    # name, hidden layer, epochs, least accuracy on the test part (%)
    for name, hidden, epochs, least in (("iris", "8", 300, 85), ("wine", "8", 300, 85),
                                        ("breast_cancer", "8", 200, 85), ("digits", "16", 100, 85)):
        csv = os.path.join(work, name + ".csv")
        with open(csv, "w") as f:
            subprocess.run([DEBIAN_PYTHON, "-c", SKLEARN, name], stdout=f, check=True, timeout=120)
        extra = ["--categorical", "class"] if name == "digits" else []
        r = norvel("prepare", csv, "--target", "class", *extra, "--split", "0.7", "--seed", "1", "-o", name, cwd=work)
        norvel("new", "--for", name + ".prep.json", "--hidden", hidden, "--seed", "1", "-o", name + ".nnml", cwd=work)
        norvel("train", name + ".nnml", name + ".train.txt", "--epochs", str(epochs), "--shuffle", "--seed", "1",
               "-o", name + ".nnml", cwd=work)
        r = norvel("test", name + ".nnml", name + ".test.txt", cwd=work)
        check(accuracy(r.stdout) >= least, f"{name}:\n{r.stdout}")
        print(f"data_sets: {name}: {accuracy(r.stdout)}% of the test part")


def case_fann_files():
    work = folder("fann")
    with open(os.path.join(work, "xor.data"), "w") as f:
        f.write("4 2 1\n0 0\n0\n0 1\n1\n1 0\n1\n1 1\n0\n")
    norvel("new", "--layers", "2,2,1", "--seed", "1", "-o", "xor.nnml", cwd=work)
    norvel("train", "xor.nnml", "xor.data", "--epochs", "5000", "--goal", "0.01", "-o", "xor.nnml", cwd=work)
    r = norvel("test", "xor.nnml", "xor.data", cwd=work)
    check("100% (4 of 4" in r.stdout, r.stdout)


def endless(args, cwd, source, bound):
    """Feeds an endless stream from `source`; returns the error, checking at most `bound` bytes were read."""
    def limit():
        if MEMORY_LIMIT:
            resource.setrlimit(resource.RLIMIT_AS, (512 << 20, 512 << 20))
    p = subprocess.Popen([NORVEL, *args], cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, preexec_fn=limit)
    written = 0

    def feed():
        nonlocal written
        try:
            while written < (1 << 30):
                piece = source(written)
                p.stdin.write(piece)
                written += len(piece)
        except OSError:
            pass
        try:
            p.stdin.close()
        except OSError:
            pass

    t = threading.Thread(target=feed)
    t.start()
    err = p.stderr.read().decode(errors="replace")
    p.wait(timeout=120)
    t.join(120)
    check(p.returncode == 1, f"exit code {p.returncode}: {err!r}")
    check(written <= bound, f"read {written} bytes of a gigabyte line, more than {bound}")
    return err


def case_gigabyte_lines():
    work = folder("gigabyte")
    bound = 20 << 20  # the record bound, 16 MiB, and what pipes hold
    ones = b"1" * 65536
    prepare = ["prepare", "-", "--target", "b", "-o", "out"]
    err = endless(prepare, work, lambda at: (b"a,b\n" if at == 0 else b"") + ones, bound)
    check("(standard input):2: field 1 is longer than 64 KiB" in err, err)
    err = endless(prepare, work, lambda at: (b"a,b\n\"" if at == 0 else b"") + ones, bound)
    check("field 1 is longer than 64 KiB" in err, err)
    err = endless(prepare, work, lambda at: (b"a,b\n" if at == 0 else b"") + b"1," * 32768, bound)
    check("more than 100000 fields in one record" in err, err)
    err = endless(prepare, work, lambda at: b"a" * 65536, bound)
    check("the header is longer than 16 MiB" in err, err)
    check(not os.listdir(work), f"files left: {os.listdir(work)}")


def case_hostile_files():
    work = folder("hostile")
    wide = ",".join(f"x{i}" for i in range(10000))
    cases = [
        # file content, target, expected part of the error (None: prepared), expected in standard output
        ("a,b\n1,2\n3\n", "b", "ragged.csv:3: 1 fields, the header has 2", None),
        ("a,b\n1,\"2\n3,4\n", "b", "ragged.csv:2: a quote is left open", None),
        ("a,b\n", "b", "a header and no rows", None),
        ("a,b,a\n1,2,3\n", "b", "columns 1 and 3 are both named 'a'", None),
        ("a,b\n1,x\nNaN,y\n", "b", "ragged.csv:3:1: a: a missing value (--missing drop leaves such rows out)", None),
        (wide + ",y\n" + ",".join(["1"] * 10000) + ",k\n" + ",".join(["2"] * 10000) + ",m\n", "y", None,
         "10000 inputs from 10000 columns"),
        ("v,c\n1,<b>bold</b>\n2,\"<script>x()</script>\"\n3,\x1b[31mred\n", "c", None,
         "<b>bold</b>, <script>x()</script>, \\x1b[31mred"),
    ]
    for text, target, error, output in cases:
        with open(os.path.join(work, "ragged.csv"), "w") as f:
            f.write(text)
        r = norvel("prepare", "ragged.csv", "--target", target, "-o", "h", cwd=work, ok=False)
        if error is None:
            check(r.returncode == 0 and output in r.stdout, f"{text[:40]!r}: {r.stdout}{r.stderr}")
        else:
            check(r.returncode == 1 and error in r.stderr, f"{text[:40]!r}: {r.stderr}")
    # Dropped rows are counted; a constant column and a one-row class are reported.
    with open(os.path.join(work, "d.csv"), "w") as f:
        f.write("k,v,c\n1,1,a\n1,,a\n1,2,b\n1,3,a\n")
    r = norvel("prepare", "d.csv", "--target", "c", "--missing", "drop", "-o", "d", cwd=work)
    check("left out 1 of 4 rows" in r.stderr and "1 left out" in r.stdout, r.stdout + r.stderr)
    check("input 'k' is constant (1)" in r.stderr and "class 'b' has one row" in r.stderr, r.stderr)


for name, case in list(globals().items()):
    if name.startswith("case_"):
        try:
            case()
            print(f"{name[5:]}: ok")
        except Exception as e:  # noqa: BLE001 - every failure is reported
            failures.append(name)
            print(f"{name[5:]}: FAILED: {e}")
sys.exit(1 if failures else 0)
