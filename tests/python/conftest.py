"""Fixtures of the Python package's tests: the norvel program beside the
package, the example pattern sets as arrays."""

import os
import subprocess

import numpy as np
import pytest

SOURCE_DIR = os.environ.get("NORVEL_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def read_patterns(path, inputs):
    rows = [line.replace(",", " ").split() for line in open(path) if line.strip() and not line.startswith("#")]
    values = np.array([[float(v) for v in row] for row in rows], dtype=np.float64)
    return np.ascontiguousarray(values[:, :inputs]), np.ascontiguousarray(values[:, inputs:])


def write_patterns(path, X, Y):
    with open(path, "w") as f:
        for x, y in zip(X, Y):
            f.write(" ".join(repr(float(v)) for v in list(x) + list(y)) + "\n")
    return path


@pytest.fixture
def program():
    path = os.environ.get("NORVEL_PROGRAM")
    if not path:
        import norvel._paths
        path = norvel._paths.NORVEL_PROGRAM
    return path


@pytest.fixture
def norvel_cli(program):
    """Runs the program; its standard output, failing the test on a failure."""
    def run(*arguments, check=True):
        done = subprocess.run([program, *arguments], capture_output=True, text=True, timeout=120)
        if check and done.returncode != 0:
            raise AssertionError("norvel %s failed (%d): %s" % (" ".join(arguments), done.returncode, done.stderr))
        return done
    return run


@pytest.fixture
def xor():
    return read_patterns(os.path.join(SOURCE_DIR, "examples", "xor.txt"), 2)


@pytest.fixture
def encoder():
    return read_patterns(os.path.join(SOURCE_DIR, "examples", "encoder838.txt"), 8)
