"""Pictures from Python: SVG that a notebook shows inline and that saves to files."""

import xml.etree.ElementTree as ElementTree

import numpy as np
import pytest

import norvel


def check_svg(picture, kind, words, tmp_path):
    assert isinstance(picture, norvel.Picture) and picture.kind == kind
    root = ElementTree.fromstring(picture._repr_svg_())
    assert root.tag.endswith("svg")
    text = " ".join(t for t in root.itertext())
    for word in words:
        assert word in text, (kind, word)
    path = picture.save(str(tmp_path / (kind + ".svg")))
    assert open(path, encoding="utf-8").read() == picture.svg


def test_every_picture(tmp_path, xor):
    X, Y = xor
    net = norvel.new(layers=[2, 3, 1], seed=1)
    history = net.train(X, Y, epochs=200, test=(X, Y))
    grid = norvel.new(layers=[(3, 3), 4, 2], seed=2)
    cases = [
        (net.picture(title="XOR net"), "net", ["XOR net"]),
        (net.picture(bias=True), "net", []),
        (net.picture_weights(), "weights", ["Tract(1,0)"]),
        (grid.tract(1, 0).picture(fields=True), "fields", []),
        (net.picture_regions(X, Y, resolution=40, title="Regions of XOR"), "regions", ["Regions of XOR"]),
        (history.curve(title="XOR curve", log=True), "curve", ["XOR curve"]),
        (norvel.curve([dict(history, name="first"), dict(history, name="second")]), "curve", ["first", "second"]),
    ]
    for picture, kind, words in cases:
        check_svg(picture, kind, words, tmp_path)
    assert net._repr_svg_().startswith("<")


def test_pictures_refuse_what_they_cannot_show(xor):
    X, Y = xor
    with pytest.raises(norvel.Error, match="not a grid"):
        norvel.new(layers=[2, 2, 1], seed=1).picture_weights(fields=True)
    with pytest.raises(norvel.Error, match="two inputs"):
        norvel.new(layers=[3, 2, 1], seed=1).picture_regions(np.zeros((2, 3)))


def test_the_map_of_a_self_organising_map(tmp_path):
    rng = np.random.default_rng(1)
    X = rng.random((120, 2))
    labels = np.ascontiguousarray((X[:, :1] > 0.5).astype(np.float64))
    net = norvel.new(layers=[2, (5, 5)], seed=1, paradigm="Topovane")
    net.train(X, epochs=10)
    check_svg(net.picture_map(title="A map"), "map", ["A map"], tmp_path)
    check_svg(net.picture_map(X, labels, name="halves"), "map", ["halves"], tmp_path)
    for wrong in (labels.ravel(), labels[:5].copy()):
        with pytest.raises(norvel.Error):
            net.picture_map(X, wrong)
