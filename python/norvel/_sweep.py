"""Many training runs at once: on this machine's cores, or on a Dask cluster.

One network learns one pattern at a time on one core; a machine, or many,
is used by many runs. Each run is host/core's SweepRun, the one that
``norvel sweep`` runs too: the same plan of runs gives the same results,
whatever the number of workers."""

import csv
import os
import pickle
import struct
import subprocess
import sys
import threading

from . import _norvel
from ._error import Error
from ._network import Network, _module, curve, loads

# The columns of the table, after the run's number and its values.
COLUMNS = ["status", "stopped", "epochs", "final_error", "final_test_error", "best_test_error", "best_epoch",
           "seconds", "failure"]


def _text(name, value):
    """A value of the plan as the plan's text."""
    if name == "hidden":
        layers = value if isinstance(value, (tuple, list)) else [value]
        parts = []
        for layer in layers:
            if isinstance(layer, (tuple, list)):
                parts.append("%dx%d" % tuple(layer))
            else:
                parts.append(str(int(layer)))
        return "-".join(parts)
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, float):
        return repr(value)  # the shortest text that reads back as the same double
    return str(value)


def _axes(grid):
    if not grid:
        raise Error("a sweep needs a grid: {name: values, ...}")
    axes = []
    for name, values in grid.items():
        if isinstance(values, (str, bytes)) or not hasattr(values, "__iter__"):
            values = [values]
        axes.append((str(name), [_text(name, v) for v in values]))
    return axes


def _options(epochs, goal, shuffle, seed, patience, keep_best, precision):
    return dict(epochs=epochs, goal=goal, shuffle=shuffle, seed=seed, patience=patience, keep_best=keep_best,
                precision=precision)


def _run_one(setup, module, values):
    options = setup["options"]
    test_x, test_y = setup["test"] if setup["test"] is not None else (None, None)
    return _norvel.sweep_run(module, setup["base"], values, setup["X"], setup["Y"], test_x, test_y,
                             options["epochs"], options["goal"], options["shuffle"], options["seed"],
                             options["patience"], options["keep_best"], options["precision"])


def _module_for(path):
    """The module of `path`, or where a cluster's machine has its modules
    elsewhere, the one of the same name there."""
    if os.path.isfile(path):
        return _module(path)
    return _module(os.path.basename(path)[:-3] if path.endswith(".np") else path)


def _dask_run(setup, index, values):
    return index, _run_one(setup, _module_for(setup["module"]), values)


class _Pool:
    """Worker processes of this machine, each a Python of its own that runs
    one run at a time (python -m norvel._worker); runs are handed to the
    first free one."""

    def __init__(self, workers, setup):
        package_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        env = dict(os.environ)
        env["PYTHONPATH"] = package_root + (os.pathsep + env["PYTHONPATH"] if env.get("PYTHONPATH") else "")
        self._processes = []
        # Sent by each worker's thread: a worker reads it once its Python has
        # started, and the workers start side by side.
        self._payload = pickle.dumps(setup, protocol=pickle.HIGHEST_PROTOCOL)
        try:
            for _ in range(workers):
                self._processes.append(subprocess.Popen([sys.executable, "-m", "norvel._worker"],
                                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env))
        except BaseException:
            self.close()
            raise

    def map(self, tasks, on_result):
        lock = threading.Lock()
        pending = list(enumerate(tasks))
        pending.reverse()
        failures = []

        def serve(process):
            try:
                _send(process.stdin, self._payload)
            except OSError as error:
                with lock:
                    failures.append("a worker process ended (%s)" % error)
                return
            while True:
                with lock:
                    if not pending or failures:
                        return
                    index, values = pending.pop()
                try:
                    _send(process.stdin, pickle.dumps((index, values), protocol=pickle.HIGHEST_PROTOCOL))
                    answer = _receive(process.stdout)
                except (OSError, EOFError) as error:
                    with lock:
                        failures.append("a worker process ended (%s)" % error)
                    return
                kind, result = pickle.loads(answer)
                with lock:
                    if kind == "error":
                        failures.append(result)
                        return
                    on_result(index, result)

        threads = [threading.Thread(target=serve, args=(p,), daemon=True) for p in self._processes]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        if failures:
            raise Error("the sweep stopped: " + failures[0])

    def close(self):
        for p in self._processes:
            try:
                p.stdin.close()
            except OSError:
                pass
        for p in self._processes:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
            p.stdout.close()
        self._processes = []


def _send(stream, payload):
    stream.write(struct.pack("<Q", len(payload)))
    stream.write(payload)
    stream.flush()


def _receive(stream):
    head = stream.read(8)
    if len(head) < 8:
        raise EOFError("no answer")
    (size,) = struct.unpack("<Q", head)
    body = stream.read(size)
    if len(body) < size:
        raise EOFError("a cut answer")
    return body


class SweepResult:
    """What a sweep gives: ``rows`` (one dict of plain values per run, in
    the plan's order), ``table`` (a pandas DataFrame where pandas is
    installed, else the rows), ``best`` (the best run's network) and
    ``best_row``; ``picture()`` draws every run's curve side by side."""

    def __init__(self, axes, rows, histories, patterns=None, test_patterns=None):
        self.axes = [name for name, _ in axes]
        self.patterns = patterns
        self.test_patterns = test_patterns
        self.rows = rows
        self.histories = histories
        ok = [r for r in rows if r["status"] == "ok"]
        self.best_row = min(ok, key=lambda r: (r["_score"], r["run"])) if ok else None
        for r in rows:
            del r["_score"]
        self.best = loads(self.best_row["document"], "(best run)") if self.best_row else None

    @property
    def table(self):
        try:
            import pandas
        except ImportError:
            return self.rows
        return pandas.DataFrame(self.rows).set_index("run")

    def picture(self, log=True, test=False, title=""):
        """Every run's training error per epoch (with ``test``, its test error
        too) in one picture."""
        runs = []
        for row, history in zip(self.rows, self.histories):
            label = " ".join("%s=%s" % (a, row[a]) for a in self.axes)
            runs.append(dict(error=history["error"], test_error=history["test_error"] if test else None, name=label,
                             patterns=self.patterns, test_patterns=self.test_patterns if test else None))
        return curve(runs, log=log, title=title or "Training error of %d runs" % len(runs))

    def to_csv(self, path, documents=False):
        """The table as CSV (as ``norvel sweep -o`` writes it); the documents
        only when asked for."""
        columns = ["run"] + self.axes + COLUMNS + (["document"] if documents else [])
        with open(path, "w", newline="", encoding="utf-8") as f:
            out = csv.writer(f)
            out.writerow(columns)
            for r in self.rows:
                out.writerow(["" if r.get(c) is None else r.get(c) for c in columns])
        return path

    def _repr_html_(self):
        table = self.table
        return table._repr_html_() if hasattr(table, "_repr_html_") else None

    def __repr__(self):
        failed = sum(r["status"] != "ok" for r in self.rows)
        return "<norvel.SweepResult %d runs, %d failed>" % (len(self.rows), failed)


def sweep(network, X, Y=None, grid=None, sample=None, sample_seed=1, test=None, epochs=1000, goal=None,
          shuffle=False, seed=1, patience=0, keep_best=False, precision=17, workers=None, client=None):
    """Trains one run for every combination of ``grid``'s values (or
    ``sample`` runs drawn from them with ``sample_seed``) and gives a
    SweepResult. ``grid`` maps General parameters by name, ``"seed"`` (the
    seed the run's first weights are drawn with, as ``norvel new --seed``)
    and ``"hidden"`` (the hidden layers' widths: 8, (16, 8) for two, or a
    layer's (width, height)) to their values. Every run trains as
    ``network.train`` with the options given, with ``test=(Xt, Yt)`` after
    every epoch; ``seed`` orders shuffled epochs of runs without a seed of
    their own. Runs go to ``workers`` processes of this machine (default:
    one per core), or to a ``dask.distributed`` client's cluster. A run that
    fails is a row with its reason."""
    if not isinstance(network, Network):
        raise Error("sweep takes a norvel.Network to start from")
    axes = _axes(grid)
    runs = _norvel.sweep_plan(axes, int(sample or 0), int(sample_seed))
    setup = {"module": network.module, "base": network.dumps(), "X": X, "Y": Y, "test": test,
             "options": _options(epochs, goal, shuffle, seed, patience, keep_best, precision)}
    # The arrays are checked here, once, as training would check them.
    Network(network._net.copy()).run(X[:0] if hasattr(X, "__getitem__") and hasattr(X, "dtype") else X)
    results = [None] * len(runs)

    def keep(index, result):
        results[index] = result

    if client is not None:
        from distributed import as_completed
        data = client.scatter(setup, broadcast=True)
        futures = [client.submit(_dask_run, data, i, values, pure=False) for i, values in enumerate(runs)]
        for future in as_completed(futures):
            index, result = future.result()
            keep(index, result)
    else:
        count = workers or _cores()
        count = max(1, min(count, len(runs)))
        if count == 1:
            module = _module(network.module)
            for i, values in enumerate(runs):
                keep(i, _run_one(setup, module, values))
        else:
            pool = _Pool(count, setup)
            try:
                pool.map(runs, keep)
            finally:
                pool.close()
    rows, histories = [], []
    for i, (values, r) in enumerate(zip(runs, results)):
        row = {"run": i + 1}
        row.update({name: _plain(value) for name, value in values})
        row.update(status="ok" if r["ok"] else "failed", stopped=r["stopped"], epochs=r["epochs"],
                   final_error=r["final_error"], final_test_error=r["final_test_error"],
                   best_test_error=r["best_test_error"], best_epoch=r["best_epoch"], seconds=r["seconds"],
                   failure=r["failure"], document=r["document"], _score=r["score"])
        rows.append(row)
        histories.append({"error": r["error"], "test_error": r["test_error"]})
    return SweepResult(axes, rows, histories, len(X), len(test[0]) if test is not None else None)


def _plain(text):
    """A value of the plan as a number where it is one."""
    for kind in (int, float):
        try:
            return kind(text)
        except ValueError:
            pass
    return text


def _cores():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1
