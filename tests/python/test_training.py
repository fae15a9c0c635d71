"""Training from Python: the network norvel train makes, the history, the
callback, Ctrl-C, the interpreter free while the C++ side trains."""

import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest

import norvel
from conftest import write_patterns


def split(X, Y, every=4):
    keep = np.arange(len(X)) % every != 0
    return ((np.ascontiguousarray(X[keep]), np.ascontiguousarray(Y[keep])),
            (np.ascontiguousarray(X[~keep]), np.ascontiguousarray(Y[~keep])))


def test_trained_document_is_the_one_norvel_train_writes(tmp_path, norvel_cli, encoder):
    X, Y = encoder
    (Xa, Ya), (Xt, Yt) = split(np.vstack([X, X * 0.9 + 0.05]), np.vstack([Y, Y]))
    patterns = write_patterns(str(tmp_path / "train.txt"), Xa, Ya)
    test = write_patterns(str(tmp_path / "test.txt"), Xt, Yt)
    cases = [
        # Python's keywords, then norvel train's options
        (dict(epochs=150), ["--epochs", "150"]),
        (dict(epochs=400, goal=0.5, eta=0.3, alpha=0.2), ["--epochs", "400", "--goal", "0.5", "--eta", "0.3", "--alpha", "0.2"]),
        (dict(epochs=120, shuffle=True, seed=7), ["--epochs", "120", "--shuffle", "--seed", "7"]),
        (dict(epochs=300, test=(Xt, Yt), patience=20, keep_best=True),
         ["--epochs", "300", "--test", test, "--patience", "20", "--keep-best"]),
    ]
    for i, (keywords, options) in enumerate(cases):
        start = norvel.new(layers=[8, 5, 8], seed=11 + i)
        net_path = start.save(str(tmp_path / ("start%d.nnml" % i)))
        out = str(tmp_path / ("out%d.nnml" % i))
        norvel_cli("train", net_path, patterns, *options, "-o", out)
        net = norvel.load(net_path)
        history = net.train(Xa, Ya, **keywords)
        assert history["failure"] is None
        written = open(out).read()
        if keywords.get("keep_best"):
            # The best epoch's document as kept; the network loaded from it
            # holds all of it but "TSE", which the paradigm does not load.
            assert history["best_document"] == written
            assert net.dumps() == norvel.loads(written).dumps()
        else:
            assert net.dumps() == written, options


def test_history_and_the_callback(xor):
    X, Y = xor
    (Xt, Yt) = (X.copy(), Y.copy())
    seen = []
    net = norvel.new(layers=[2, 2, 1], seed=1)
    history = net.train(X, Y, epochs=50, test=(Xt, Yt), callback=lambda info: seen.append(info))
    assert history["epochs"] == 50 and history["stopped"] == "epochs"
    assert [s["epoch"] for s in seen] == list(range(1, 51))
    assert [s["error"] for s in seen] == list(history["error"])
    assert [s["test_error"] for s in seen] == list(history["test_error"])
    assert history["best_epoch"] == min(range(50), key=lambda e: (history["test_error"][e], e)) + 1

    stopped = norvel.new(layers=[2, 2, 1], seed=1)
    h = stopped.train(X, Y, epochs=1000, callback=lambda info: info["epoch"] < 10)
    assert h["epochs"] == 10 and h["stopped"] == "callback"
    again = norvel.new(layers=[2, 2, 1], seed=1)
    again.train(X, Y, epochs=10)
    assert stopped.dumps() == again.dumps(), "the run stops right after the epoch the callback saw"

    def fails(info):
        raise ValueError("from the callback")
    with pytest.raises(ValueError, match="from the callback"):
        norvel.new(layers=[2, 2, 1], seed=1).train(X, Y, epochs=5, callback=fails)


def test_failures(tmp_path, xor):
    X, Y = xor
    net = norvel.new(layers=[2, 2, 1], seed=1)
    history = net.train(X, Y * 1e200, epochs=20)
    assert history["stopped"] == "failed" and "not finite" in history["failure"]
    assert history["epochs"] == 1 and len(history["error"]) == 1
    with pytest.raises(norvel.Error, match="test set"):
        norvel.new(layers=[2, 2, 1], seed=1).train(X, Y, patience=3)
    with pytest.raises(norvel.Error):
        norvel.new(layers=[2, 2, 1], seed=1).train(X, Y[:, :0].copy())


def test_checkpoints(tmp_path, xor):
    X, Y = xor
    path = str(tmp_path / "ck.nnml")
    net = norvel.new(layers=[2, 2, 1], seed=1)
    net.train(X, Y, epochs=30, checkpoint=path, checkpoint_every=10)
    # Loaded, both hold the same (a loaded network's "TSE" is 0 until it learns).
    assert norvel.load(path).dumps() == norvel.loads(net.dumps()).dumps()


def test_the_interpreter_runs_while_a_network_trains(encoder):
    X, Y = encoder
    net = norvel.new(layers=[8, 64, 8], seed=1)
    ticks = []
    done = threading.Event()

    def count():
        while not done.is_set():
            ticks.append(1)
            time.sleep(0.001)

    counter = threading.Thread(target=count)
    counter.start()
    try:
        start = len(ticks)
        net.train(np.tile(X, (50, 1)), np.tile(Y, (50, 1)), epochs=40)
        during = len(ticks) - start
    finally:
        done.set()
        counter.join()
    assert during > 5, "another thread ran Python while the network trained"


def test_ctrl_c_stops_a_run_with_the_network_as_it_stands(tmp_path):
    script = textwrap.dedent("""
        import sys, numpy as np, norvel
        X = np.random.default_rng(1).random((2000, 16))
        Y = np.ascontiguousarray(X[:, :4])
        net = norvel.new(layers=[16, 64, 4], seed=1)
        # Said from within the first epoch's end: the run is under way.
        said = lambda info: info["epoch"] > 1 or print("training", flush=True)
        h = net.train(X, Y, epochs=10**9, callback=said)
        print(h["stopped"], h["epochs"], h["patterns_done"], flush=True)
        net.save(sys.argv[1])
        try:
            import time
            print("waiting", flush=True)
            time.sleep(30)
        except KeyboardInterrupt:
            print("python's handler is back", flush=True)
    """)
    out = str(tmp_path / "stopped.nnml")
    child = subprocess.Popen([sys.executable, "-c", script, out], stdout=subprocess.PIPE, text=True,
                             env=dict(os.environ))
    try:
        assert child.stdout.readline().strip() == "training"
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        stopped, epochs, done = child.stdout.readline().split()
        assert stopped == "interrupted" and 0 < int(done) <= 2000
        assert child.stdout.readline().strip() == "waiting"
        child.send_signal(signal.SIGINT)
        assert child.stdout.readline().strip() == "python's handler is back"
        assert child.wait(timeout=60) == 0
    finally:
        child.kill()
    assert norvel.load(out).layers[1].width == 64


def test_a_map_trained_without_targets_is_the_one_norvel_train_writes(tmp_path, norvel_cli):
    X = np.random.default_rng(3).random((60, 3))
    patterns = str(tmp_path / "points.txt")
    with open(patterns, "w") as f:
        for row in X:
            f.write(" ".join(repr(float(v)) for v in row) + "\n")
    net = norvel.new(layers=[3, (4, 4)], seed=2, paradigm="Topovane", set={"Steps": 600})
    assert net.paradigm.startswith("Topovane")
    start = net.save(str(tmp_path / "start.nnml"))
    out = str(tmp_path / "out.nnml")
    norvel_cli("train", start, patterns, "--epochs", "10", "-o", out)
    loaded = norvel.load(start)
    assert loaded.paradigm == net.paradigm, "the document's module is chosen by its catalogue"
    loaded.train(X, epochs=10)
    assert loaded.dumps() == open(out).read()
