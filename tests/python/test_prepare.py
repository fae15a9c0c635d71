"""CSV files into arrays: the patterns and preparation that norvel prepare makes."""

import json
import os

import numpy as np
import pytest

import norvel
from conftest import read_patterns


def write_csv(path):
    rng = np.random.default_rng(4)
    with open(path, "w") as f:
        f.write("length,width,colour,kind\n")
        for i in range(40):
            kind = ["a", "b", "c"][i % 3]
            f.write("%.3f,%.3f,%s,%s\n" % (rng.random() * 10, rng.random() + i % 3, ["red", "blue"][i % 2], kind))
    return path


def test_prepare_gives_what_norvel_prepare_writes(tmp_path, norvel_cli):
    csv_path = write_csv(str(tmp_path / "data.csv"))
    prefix = str(tmp_path / "data")
    norvel_cli("prepare", csv_path, "--target", "kind", "--split", "0.7", "--seed", "3", "-o", prefix)
    prepared = norvel.prepare(csv_path, target="kind", split=0.7, seed=3)
    width = prepared["X"].shape[1]
    X, Y = read_patterns(prefix + ".train.txt", width)
    Xt, Yt = read_patterns(prefix + ".test.txt", width)
    assert np.array_equal(prepared["X"], X) and np.array_equal(prepared["Y"], Y)
    assert np.array_equal(prepared.test[0], Xt) and np.array_equal(prepared.test[1], Yt)
    assert prepared["classes"] == ["a", "b", "c"]
    assert json.loads(prepared["preparation"]) == json.load(open(prefix + ".prep.json"))
    # Arrays ready to train on.
    net = norvel.new(layers=[width, 4, 3], seed=1)
    net.train(prepared["X"], prepared["Y"], epochs=20, test=prepared.test)


def test_prepare_refuses_with_the_place(tmp_path):
    path = str(tmp_path / "bad.csv")
    with open(path, "w") as f:
        f.write("x,y\n1,2\nfish,3\n")
    with pytest.raises(norvel.Error) as caught:
        norvel.prepare(path, target="y")
    assert caught.value.file == path and caught.value.line == 3
    with pytest.raises(norvel.Error):
        norvel.prepare(path, target="nothing")
    with pytest.raises(norvel.Error):
        norvel.prepare(path, target="y", scale="log")
    with pytest.raises(norvel.Error):
        norvel.prepare(str(tmp_path / "missing.csv"), target="y")
