"""Networks: made, loaded, saved, looked at and trained through host/core."""

import os
import random as _random
import tempfile

from . import _norvel
from . import _paths
from ._error import Error
from ._pictures import Picture

DEFAULT_PARADIGM = "Retrovane"

# Each module file is opened once per process and shared by its networks.
_modules = {}


def module_dir():
    """The folder the paradigm modules are looked for in."""
    return os.environ.get("NORVEL_MODULE_DIR", _paths.MODULE_DIR)


def paradigms():
    """The paradigm modules installed: their names, default first."""
    try:
        names = sorted(f[:-3] for f in os.listdir(module_dir()) if f.endswith(".np"))
    except OSError:
        names = []
    if DEFAULT_PARADIGM in names:
        names.remove(DEFAULT_PARADIGM)
        names.insert(0, DEFAULT_PARADIGM)
    return names


def _module(paradigm):
    """The module named (``"Topovane"``) or at a path (``"lib/X.np"``)."""
    name = paradigm or DEFAULT_PARADIGM
    if os.sep in name or name.endswith(".np"):
        path = os.path.abspath(name)
    else:
        path = os.path.join(module_dir(), name + ".np")
    if path not in _modules:
        if not os.path.isfile(path):
            raise Error("no paradigm module %r (looked for %s; installed: %s)"
                        % (name, path, ", ".join(paradigms()) or "none"))
        _modules[path] = _norvel.Module(path)
    return _modules[path]


def _layer_shapes(layers):
    shapes = []
    for layer in layers:
        if isinstance(layer, (tuple, list)):
            if len(layer) != 2:
                raise Error("a layer is a width or (width, height), not %r" % (layer,))
            width, height = layer
        else:
            width, height = layer, 1
        if not all(isinstance(v, int) and v > 0 for v in (width, height)):
            raise Error("a layer's width and height are whole numbers above 0, not %r" % (layer,))
        shapes.append((width, height))
    return shapes


def new(layers, seed=None, init_wts=None, tracts=None, paradigm=None, set=None):
    """A new network of ``layers`` (each a width or ``(width, height)``),
    joined in a chain unless ``tracts`` lists ``(from, to)`` layer numbers;
    its first weights drawn with ``seed`` from -``init_wts`` to ``init_wts``.
    ``set`` gives General parameters by name. The same network as
    ``norvel new --layers ... --seed ...`` makes."""
    network = Network(_module(paradigm).create())
    network._net.build(_layer_shapes(layers), [tuple(t) for t in (tracts or [])], seed, init_wts)
    for name, value in (set or {}).items():
        network[name] = value
    return network


def _pick_and_load(text, name, paradigm, lenient):
    try:
        return _pick(text, name, paradigm, lenient)
    except Error as error:
        # Messages start with the document's name where they name no line.
        if error.file is None and str(error).startswith(name + ":"):
            error.file = name
        raise


def _pick(text, name, paradigm, lenient):
    if paradigm is None:
        # A document does not name its paradigm: it belongs to the installed
        # module whose catalogue has its General parameters.
        paths = [os.path.join(module_dir(), p + ".np") for p in paradigms()]
        paradigm = _norvel.choose_module(text, paths, name)
    net = _module(paradigm).create()
    net.load(text, name, lenient)
    return Network(net)


def loads(text, name="(text)", paradigm=None, lenient=False):
    """The network an NNML document gives, checked as ``norvel`` checks
    what it loads unless ``lenient``."""
    return _pick_and_load(text, name, paradigm, lenient)


def load(path, paradigm=None, lenient=False):
    """The network of the NNML file at ``path``."""
    try:
        with open(path, "r", encoding="utf-8", newline="") as f:
            text = f.read()
    except OSError as error:
        raise Error("cannot read '%s': %s" % (path, error.strerror), path) from None
    except UnicodeDecodeError as error:
        raise Error("%s: not a text document (%s)" % (path, error.reason), path) from None
    return _pick_and_load(text, path, paradigm, lenient)


class Layer:
    """A layer; its nodes' values as 1-D arrays in node order (row by row
    for a layer of more than one row)."""

    def __init__(self, network, slot, name, width, height):
        self._network = network
        self.slot = slot
        self.name = name
        self.width = width
        self.height = height

    @property
    def shape(self):
        return (self.height, self.width)

    def __len__(self):
        return self.width * self.height

    def __getitem__(self, parameter):
        return self._network._net.node_values(self.slot, parameter)

    def __setitem__(self, parameter, values):
        self._network._net.set_node_values(self.slot, parameter, values)

    def execute(self, method):
        """Executes a method of the catalogue on this layer ("Reset Layer Nodes")."""
        self._network._net.execute(method, _norvel.TYPE_LAYER, self.slot, 0)

    @property
    def act(self):
        return self["Act"]

    @property
    def bias(self):
        return self["Bias"]

    @bias.setter
    def bias(self, values):
        self["Bias"] = values

    def __repr__(self):
        return "<norvel.Layer %s %dx%d>" % (self.name, self.width, self.height)


class Tract:
    """A tract; ``weights`` a 2-D array, a row per node of the layer it
    leads to, a column per node of the layer it comes from."""

    def __init__(self, network, source, target):
        self._network = network
        self.source = source
        self.target = target

    @property
    def name(self):
        return "Tract(%d,%d)" % (self.target, self.source)

    @property
    def weights(self):
        return self._network._net.weights(self.target, self.source)

    @weights.setter
    def weights(self, values):
        self._network._net.set_weights(self.target, self.source, values)

    def execute(self, method):
        """Executes a method of the catalogue on this tract ("Reset Tract Conn")."""
        self._network._net.execute(method, _norvel.TYPE_TRACT, self.target, self.source)

    def picture(self, fields=False, title=""):
        return Picture(self._network._net.picture_weights(self.target, self.source, fields, title),
                       "fields" if fields else "weights")

    def __repr__(self):
        return "<norvel.Tract %s>" % self.name


class History(dict):
    """What ``train`` gives: per epoch the training error (``"error"``) and,
    with a test set, the test error; how and when the run stopped."""

    def curve(self, log=False, goal=None, title="", name="run"):
        return curve([dict(self, name=name)], log=log, goal=goal, title=title)


class Network:
    """A network of a paradigm module. General parameters by name
    (``net["Eta"]``), ``layers`` and ``tracts``, methods by catalogue name
    (``net.execute("Reset All")``), and run, test and train as ``norvel``
    runs, tests and trains."""

    def __init__(self, net):
        self._net = net

    # Documents
    def dumps(self, precision=17):
        """The network's NNML document (17 significant digits: lossless)."""
        return self._net.save(precision)

    def save(self, path, precision=17):
        """Writes the document to ``path`` (a temporary file beside it,
        renamed into place once whole)."""
        text = self.dumps(precision)
        folder = os.path.dirname(os.path.abspath(path))
        handle, temporary = tempfile.mkstemp(dir=folder, prefix=".norvel-", suffix=".nnml")
        try:
            with os.fdopen(handle, "w", encoding="utf-8", newline="") as out:
                out.write(text)
            os.replace(temporary, path)
        except BaseException:
            if os.path.exists(temporary):
                os.unlink(temporary)
            raise
        return path

    def copy(self):
        """An independent copy, through its lossless document (so without
        the momentum terms, which a document does not hold)."""
        return Network(self._net.copy())

    __copy__ = copy

    def __deepcopy__(self, memo):
        return self.copy()

    def __getstate__(self):
        return {"document": self.dumps(), "module": self._net.module.path}

    def __setstate__(self, state):
        net = _module(state["module"]).create()
        net.load(state["document"], "(pickled)", True)
        self._net = net

    # The object model
    @property
    def paradigm(self):
        return self._net.paradigm_name()

    @property
    def module(self):
        return self._net.module.path

    def parameters(self, kind="general"):
        """The catalogue's parameter names of an object kind."""
        types = {"general": _norvel.TYPE_GENERAL, "layer": _norvel.TYPE_LAYER, "tract": _norvel.TYPE_TRACT,
                 "node": _norvel.TYPE_NODE, "connection": _norvel.TYPE_CONNECTION}
        if kind not in types:
            raise Error("no object kind %r (one of %s)" % (kind, ", ".join(types)))
        return self._net.parameter_names(types[kind])

    @property
    def general(self):
        """Every General parameter with its value."""
        return {name: self._net.get(name) for name in self._net.parameter_names(_norvel.TYPE_GENERAL)}

    def __getitem__(self, name):
        return self._net.get(name)

    def __setitem__(self, name, value):
        self._net.set(name, value)

    @property
    def methods(self):
        return self._net.method_names()

    def execute(self, method):
        """Executes a method of the catalogue on the network (its General object)."""
        self._net.execute(method, _norvel.TYPE_GENERAL, 0, 0)

    @property
    def layers(self):
        return [Layer(self, *info) for info in self._net.layers()]

    def layer(self, slot):
        for info in self._net.layers():
            if info[0] == slot:
                return Layer(self, *info)
        raise Error("the network has no layer %d" % slot)

    @property
    def tracts(self):
        return [Tract(self, source, target) for source, target in self._net.tracts()]

    def tract(self, target, source):
        """The tract to layer ``target`` from layer ``source``: ``Tract(target,source)``."""
        for s, t in self._net.tracts():
            if (s, t) == (source, target):
                return Tract(self, source, target)
        raise Error("the network has no tract Tract(%d,%d)" % (target, source))

    @property
    def shape(self):
        """The widths of the input and the output layer."""
        return self._net.widths()

    # Running, testing, training
    def run(self, X):
        """The outputs of every row of ``X`` (a float64 array, a row per pattern)."""
        return self._net.run(X)

    def test(self, X, Y):
        """What ``norvel test`` gives, as a dict: the summed and mean squared
        error and, when the targets name classes, accuracy and confusion."""
        return self._net.test(X, Y)

    def train(self, X, Y=None, epochs=1000, goal=None, shuffle=False, seed=None, test=None, patience=0,
              keep_best=False, checkpoint=None, checkpoint_every=100, callback=None, eta=None, alpha=None,
              precision=17):
        """Trains as ``norvel train`` does, with the same options (``Y`` None
        for a paradigm that learns without targets): at most
        ``epochs`` epochs, stopping at ``goal`` (an epoch's summed squared
        error); ``test=(Xt, Yt)`` measured after every epoch, ``patience``
        and ``keep_best`` on its error; ``checkpoint`` written every
        ``checkpoint_every`` epochs. ``callback(info)`` sees every epoch
        (a dict: epoch, error, test_error, best) and stops the run by
        returning False. Ctrl-C ends the run after the pattern being
        learned, with the network as it stands. Returns the History."""
        if eta is not None:
            self["Eta"] = eta
        if alpha is not None:
            self["Alpha"] = alpha
        if seed is None:
            seed = _random.getrandbits(32) if shuffle else 0
        test_x, test_y = (None, None) if test is None else test
        history = History(self._net.train(X, Y, epochs, goal, shuffle, seed, test_x, test_y, patience, keep_best,
                                          checkpoint or "", checkpoint_every, precision, callback))
        history["seed"] = seed
        return history

    # Pictures
    def picture(self, bias=False, title=""):
        """The network: layers as grids of nodes, coloured by activation (or bias)."""
        return Picture(self._net.picture_net(title, bias), "net")

    def picture_weights(self, target=None, source=None, fields=False, title=""):
        """A tract's weights (by default the first tract) as a matrix, or as
        receptive fields on the from-layer's grid."""
        if target is None:
            tracts = self._net.tracts()
            if not tracts:
                raise Error("the network has no tract")
            source, target = tracts[0]
        return Tract(self, source, target).picture(fields, title)

    def picture_regions(self, X, Y=None, resolution=200, title=""):
        """A network of two inputs over its input plane, the patterns as points."""
        return Picture(self._net.picture_regions(X, Y, resolution, title), "regions")

    def picture_map(self, X=None, labels=None, name="patterns", title=""):
        """A map's U-matrix (a paradigm such as Topovane); with patterns
        ``X``, each unit's hits and with ``labels`` (one column, or one-hot)
        each unit's majority label, as ``norvel plot map`` draws them."""
        return Picture(self._net.picture_map(X, labels, name, title), "map")

    def _repr_svg_(self):
        return self.picture().svg

    def __repr__(self):
        shape = " ".join("%dx%d" % (l.width, l.height) if l.height > 1 else str(l.width) for l in self.layers)
        return "<norvel.Network %s [%s]>" % (self.paradigm, shape)


def curve(runs, log=False, goal=None, title=""):
    """The error per epoch of one or more runs (histories, or dicts with
    ``error`` and optionally ``test_error`` and ``name``), side by side."""
    if isinstance(runs, dict):
        runs = [runs]
    prepared = []
    for i, run in enumerate(runs):
        entry = {"name": run.get("name", "run %d" % (i + 1)), "error": list(run["error"]),
                 "patterns": run.get("patterns"), "test_patterns": run.get("test_patterns")}
        if run.get("test_error") is not None:
            entry["test_error"] = list(run["test_error"])
        prepared.append(entry)
    return Picture(_norvel.picture_curve(prepared, log, goal, title), "curve")


class Prepared(dict):
    """A CSV file as arrays (``X``, ``Y``, with a split ``test_X``,
    ``test_Y``), its ``classes`` where the target names them, and the
    ``preparation`` (JSON, as ``norvel prepare`` writes it) that applies the
    same scaling to new files."""

    @property
    def test(self):
        return (self["test_X"], self["test_Y"]) if "test_X" in self else None


def prepare(path, target, inputs=None, categorical=None, scale="minmax", split=0.0, seed=None, drop_missing=False):
    """A CSV file with a header into training arrays, as ``norvel prepare``
    makes them: the ``target`` column and the ``inputs`` (default every other
    column) by name; numeric inputs scaled (``"minmax"``, ``"standard"`` or
    ``"none"``) by the training part's statistics, categorical ones one-hot;
    a categorical target one-hot, a numeric one mapped into the outputs'
    range; with ``split`` (the training part's share) a test part, stratified
    by class, drawn with ``seed``."""
    return Prepared(_norvel.prepare(path, target, list(inputs or []), list(categorical or []), scale, float(split),
                                    seed, drop_missing))
