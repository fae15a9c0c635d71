"""Sweeps: many runs on local processes or a Dask cluster, the same results
whatever runs them; failed runs are rows with their reasons."""

import csv
import os

import numpy as np
import pytest

import norvel


def plan(xor):
    X, Y = xor
    net = norvel.new(layers=[2, 2, 1], seed=9, set={"Alpha": 0.2})
    return net, X, Y, dict(grid={"Eta": [0.3, 0.9], "seed": range(1, 4), "hidden": [2, 3]}, epochs=300,
                           test=(X, Y))


def documents(result):
    return [r["document"] for r in result.rows]


def test_each_run_is_the_run_train_makes(xor):
    net, X, Y, options = plan(xor)
    result = norvel.sweep(net, X, Y, workers=1, **options)
    assert len(result.rows) == 12 and [r["run"] for r in result.rows] == list(range(1, 13))
    assert [(r["Eta"], r["seed"], r["hidden"]) for r in result.rows[:3]] == [(0.3, 1, 2), (0.3, 1, 3), (0.3, 2, 2)]
    for row in result.rows:
        alone = norvel.new(layers=[2, row["hidden"], 1], seed=row["seed"], set={"Alpha": 0.2, "Eta": row["Eta"]})
        history = alone.train(X, Y, epochs=300, test=(X, Y))
        assert row["document"] == alone.dumps(), row["run"]
        assert row["final_error"] == history["error"][-1]
        assert row["best_test_error"] == history["best_test_error"] and row["best_epoch"] == history["best_epoch"]
    best = min(result.rows, key=lambda r: (r["best_test_error"], r["run"]))
    assert result.best_row is best and result.best.dumps() == norvel.loads(best["document"]).dumps()


def test_the_same_results_whatever_the_number_of_workers(xor):
    net, X, Y, options = plan(xor)
    one = norvel.sweep(net, X, Y, workers=1, **options)
    for workers in (3, None):
        many = norvel.sweep(net, X, Y, workers=workers, **options)
        assert documents(many) == documents(one)
        assert [r["final_error"] for r in many.rows] == [r["final_error"] for r in one.rows]
    sample = norvel.sweep(net, X, Y, sample=5, sample_seed=3, workers=2, **options)
    again = norvel.sweep(net, X, Y, sample=5, sample_seed=3, workers=1, **options)
    assert len(sample.rows) == 5 and documents(sample) == documents(again)


def test_a_failed_run_is_a_row_with_its_reason(xor):
    X, Y = xor
    net = norvel.new(layers=[2, 2, 1], seed=1)
    result = norvel.sweep(net, X, Y, grid={"hidden": [2, (2, 2), 3], "Alpha": [0.1]}, epochs=20, workers=2)
    assert [r["status"] for r in result.rows] == ["ok", "failed", "ok"]
    assert "2 hidden layers" in result.rows[1]["failure"] and result.rows[1]["document"] is None
    wild = norvel.sweep(net, X, Y * 1e200, grid={"seed": [1, 2]}, epochs=20, workers=2)
    assert all(r["status"] == "failed" and "not finite" in r["failure"] for r in wild.rows)
    assert wild.best is None
    refused = norvel.sweep(net, X, Y, grid={"Eta": ["fast"], "Nothing": [1]}, epochs=5, workers=1)
    assert refused.rows[0]["status"] == "failed"
    with pytest.raises(norvel.Error):
        norvel.sweep(net, X.astype(np.float32), Y, grid={"seed": [1]})


def test_table_csv_and_picture(tmp_path, xor):
    net, X, Y, options = plan(xor)
    result = norvel.sweep(net, X, Y, workers=2, **options)
    path = result.to_csv(str(tmp_path / "runs.csv"))
    rows = list(csv.DictReader(open(path)))
    assert len(rows) == 12 and rows[0]["Eta"] == "0.3" and rows[0]["status"] == "ok"
    assert float(rows[5]["final_error"]) == result.rows[5]["final_error"]
    table = result.table
    assert len(table) == 12
    picture = result.picture()
    assert picture.kind == "curve" and "12 runs" in picture.svg


def test_a_dask_cluster_on_loopback_gives_the_same_results(xor):
    distributed = pytest.importorskip("distributed")
    net, X, Y, options = plan(xor)
    local = norvel.sweep(net, X, Y, workers=2, **options)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None, memory_limit="1GiB", silence_logs=50) as cluster:
        with distributed.Client(cluster, timeout=60) as client:
            on_cluster = norvel.sweep(net, X, Y, client=client, **options)
    assert documents(on_cluster) == documents(local)


def test_norvel_sweep_gives_the_runs_of_norvel_dot_sweep(tmp_path, norvel_cli, xor):
    from conftest import write_patterns
    net, X, Y, options = plan(xor)
    net_path = net.save(str(tmp_path / "net.nnml"))
    patterns = write_patterns(str(tmp_path / "xor.txt"), X, Y)
    grids = ["--grid", "Eta=0.3,0.9", "--grid", "seed=1..3", "--grid", "hidden=2,3"]
    tables = {}
    for jobs in ("1", "4"):
        folder = tmp_path / ("documents" + jobs)
        folder.mkdir()
        out = str(tmp_path / ("runs%s.csv" % jobs))
        norvel_cli("sweep", net_path, patterns, *grids, "--epochs", "300", "--test", patterns, "--jobs", jobs,
                   "-o", out, "--documents", str(folder), "--best", str(tmp_path / ("best%s.nnml" % jobs)))
        tables[jobs] = list(csv.DictReader(open(out)))
    without_time = lambda rows: [{k: v for k, v in r.items() if k not in ("seconds", "document")} for r in rows]
    assert without_time(tables["1"]) == without_time(tables["4"])
    assert open(tmp_path / "best1.nnml").read() == open(tmp_path / "best4.nnml").read()
    python = norvel.sweep(net, X, Y, workers=2, **options)
    for row, mine in zip(tables["4"], python.rows):
        assert open(row["document"]).read() == mine["document"]
        assert float(row["final_error"]) == mine["final_error"]
        assert int(row["epochs"]) == mine["epochs"] and row["status"] == mine["status"]
    assert open(tmp_path / "best4.nnml").read() == python.best_row["document"]

    failed = norvel_cli("sweep", net_path, patterns, "--grid", "hidden=2,2-2", "--epochs", "5")
    rows = list(csv.DictReader(failed.stdout.splitlines()))
    assert [r["status"] for r in rows] == ["ok", "failed"] and "2 hidden layers" in rows[1]["failure"]
    for wrong in (["--grid", "Eta"], ["--grid", "seed=5..1"], ["--jobs", "0", "--grid", "seed=1"], []):
        done = norvel_cli("sweep", net_path, patterns, *wrong, check=False)
        assert done.returncode == 2 and done.stderr.startswith("norvel: "), wrong


def test_a_signal_ends_norvel_sweep_and_its_workers_writing_nothing(tmp_path, program, encoder):
    import signal
    import subprocess
    import time
    from conftest import write_patterns
    X, Y = encoder
    net_path = norvel.new(layers=[8, 64, 8], seed=1).save(str(tmp_path / "net.nnml"))
    patterns = write_patterns(str(tmp_path / "p.txt"), np.tile(X, (200, 1)), np.tile(Y, (200, 1)))
    out = tmp_path / "runs.csv"
    child = subprocess.Popen([program, "sweep", net_path, patterns, "--grid", "seed=1..8", "--epochs", "100000",
                              "--jobs", "2", "-o", str(out)], stderr=subprocess.PIPE, text=True)
    try:
        time.sleep(1.0)
        workers = [p for p in os.listdir("/proc") if p.isdigit() and _parent(p) == child.pid]
        assert len(workers) == 2
        child.send_signal(signal.SIGTERM)
        assert child.wait(timeout=60) == 128 + signal.SIGTERM
        assert "interrupted by SIGTERM: nothing written" in child.stderr.read()
    finally:
        child.kill()
        child.wait()
    assert not out.exists()
    assert not [w for w in workers if os.path.exists("/proc/" + w)], "every worker ended with the sweep"


def _parent(pid):
    try:
        with open("/proc/%s/stat" % pid) as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, IndexError, ValueError):
        return None
