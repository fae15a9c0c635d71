"""Networks from Python: made, loaded, saved, copied; the object model."""

import os

import numpy as np
import pytest

import norvel


def test_new_is_the_document_norvel_new_makes(norvel_cli):
    cases = [
        (dict(layers=[2, 2, 1], seed=1), ["--layers", "2,2,1", "--seed", "1"]),
        (dict(layers=[(3, 2), 4, 2], seed=9, init_wts=0.3), ["--layers", "3x2,4,2", "--seed", "9", "--init-wts", "0.3"]),
        (dict(layers=[2, 3, 1], seed=5, tracts=[(0, 1), (1, 2), (0, 2)]),
         ["--layers", "2,3,1", "--seed", "5", "--tract", "0:1", "--tract", "1:2", "--tract", "0:2"]),
    ]
    for arguments, command in cases:
        assert norvel.new(**arguments).dumps() == norvel_cli("new", *command).stdout, command


def test_save_load_and_copy_give_the_same_network(tmp_path):
    net = norvel.new(layers=[3, 4, 2], seed=3, set={"Eta": 0.25})
    text = net.dumps()
    assert norvel.loads(text).dumps() == text
    path = net.save(str(tmp_path / "net.nnml"))
    assert open(path).read() == text
    assert norvel.load(path).dumps() == text
    copy = net.copy()
    copy["Eta"] = 0.5
    copy.tracts[0].weights = np.zeros((4, 3))
    assert net.dumps() == text, "a copy is independent of its original"
    assert norvel.loads(net.dumps(precision=6)).dumps(precision=6) == net.dumps(precision=6)
    import pickle
    assert pickle.loads(pickle.dumps(net)).dumps() == text


def damaged(text, old, new):
    assert old in text
    return text.replace(old, new, 1)


def test_load_failures_are_errors_with_file_and_line(tmp_path):
    good = norvel.new(layers=[2, 2, 1], seed=1).dumps()
    line_of = lambda text, needle: text[:text.index(needle)].count("\n") + 1
    cases = [
        # what, the document, the line the error must name (None: any)
        ("not a document", "hello\n", None),
        ("cut short", good[: len(good) // 2], None),
        ("an unknown element", damaged(good, "<Nodes>", "<Nodez>"), line_of(good, "<Nodes>")),
        ("an unreadable number", damaged(good, 'Name = "Eta" Value = "', 'Name = "Eta" Value = "zero'),
         line_of(good, 'Name = "Eta"')),
    ]
    for what, text, line in cases:
        path = tmp_path / "bad.nnml"
        path.write_text(text)
        with pytest.raises(norvel.Error) as caught:
            norvel.load(str(path))
        assert caught.value.file == str(path), (what, str(caught.value))
        if line is not None:
            assert caught.value.line == line, (what, str(caught.value))
        with pytest.raises(norvel.Error):
            norvel.loads(text, "bad.nnml")
    with pytest.raises(norvel.Error) as caught:
        norvel.load(str(tmp_path / "missing.nnml"))
    assert "missing.nnml" in str(caught.value)


def test_general_parameters_by_name():
    net = norvel.new(layers=[2, 2, 1], seed=1, set={"Eta": 0.3, "Alpha": 0.05})
    assert net["Eta"] == 0.3 and net["Alpha"] == 0.05
    assert isinstance(net["Epochs"], int)
    assert set(net.general) >= {"Eta", "Alpha", "InitWts", "TSE"}
    net["Epochs"] = 7
    assert net["Epochs"] == 7
    for name, value in [("Nothing", 1.0), ("Eta", "fast"), ("Epochs", 2.5), ("Eta", [1])]:
        with pytest.raises(norvel.Error):
            net[name] = value
    assert net["Eta"] == 0.3


def test_layers_and_tracts_as_arrays():
    net = norvel.new(layers=[(3, 2), 4, 2], seed=2)
    assert [(l.width, l.height) for l in net.layers] == [(3, 2), (4, 1), (2, 1)]
    hidden = net.layers[1]
    assert hidden.bias.shape == (4,) and hidden.bias.dtype == np.float64
    hidden.bias = np.array([0.5, -0.5, 1.0, 2.0])
    assert list(net.layers[1].bias) == [0.5, -0.5, 1.0, 2.0]
    tract = net.tract(1, 0)
    assert tract.weights.shape == (4, 6)
    w = np.arange(24, dtype=np.float64).reshape(4, 6) / 10
    tract.weights = w
    assert np.array_equal(net.tract(1, 0).weights, w)
    # Read back through the document as well: the paradigm holds them.
    assert np.array_equal(norvel.loads(net.dumps()).tract(1, 0).weights, w)
    refused = [np.zeros((6, 4)), np.zeros(24), np.zeros((4, 6), dtype=np.float32), np.zeros((4, 12))[:, ::2],
               [[0.0] * 6] * 4]
    for value in refused:
        with pytest.raises(norvel.Error):
            tract.weights = value
    assert np.array_equal(net.tract(1, 0).weights, w), "a refused assignment changes nothing"
    with pytest.raises(norvel.Error):
        hidden.bias = np.zeros(5)
    with pytest.raises(norvel.Error):
        net.tract(0, 1)


def test_methods_by_catalogue_name():
    net = norvel.new(layers=[2, 2, 1], seed=1)
    assert "Reset Tract Conn" in net.methods
    before = [net.tract(1, 0).weights, net.tract(2, 1).weights]
    net.tract(1, 0).execute("Reset Tract Conn")  # on that tract alone
    assert not np.array_equal(net.tract(1, 0).weights, before[0])
    assert np.array_equal(net.tract(2, 1).weights, before[1])
    with pytest.raises(norvel.Error):
        net.execute("Fly")


def test_arrays_in_are_checked_once_per_call(xor):
    X, Y = xor
    net = norvel.new(layers=[2, 2, 1], seed=1)
    assert net.run(X).shape == (4, 1)
    refused = [X.astype(np.float32), X.T.copy(), X[:, :1].copy(), np.asfortranarray(np.ones((4, 2))),
               X.tolist(), X.ravel()]
    for value in refused:
        with pytest.raises(norvel.Error) as caught:
            net.run(value)
        assert "X" in str(caught.value)
    with pytest.raises(norvel.Error):
        net.test(X, Y[:3])


def test_test_gives_the_summary_of_norvel_test(tmp_path, norvel_cli, encoder):
    import json
    from conftest import write_patterns
    X, Y = encoder
    net = norvel.new(layers=[8, 3, 8], seed=4)
    net.train(X, Y, epochs=200)
    net_path = net.save(str(tmp_path / "net.nnml"))
    patterns = write_patterns(str(tmp_path / "p.txt"), X, Y)
    expected = json.loads(norvel_cli("test", net_path, patterns, "--json").stdout)
    got = net.test(X, Y)
    assert got["patterns"] == 8 and got["classification"]
    for key, value in expected.items():
        name = {"sumSquaredError": "sum_squared_error", "meanSquaredError": "mean_squared_error"}.get(key, key)
        if name in got:
            assert got[name] == value, key


def test_unknown_paradigm_is_an_error():
    with pytest.raises(norvel.Error) as caught:
        norvel.new(layers=[2, 1], paradigm="Nothing")
    assert "Nothing" in str(caught.value)
    assert "Retrovane" in norvel.paradigms()
