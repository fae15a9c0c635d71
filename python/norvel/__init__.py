"""norvel: neural networks of the Norvel paradigm modules, from Python.

    import numpy as np, norvel
    net = norvel.new(layers=[2, 2, 1], seed=1)
    X = np.array([[0, 0], [0, 1], [1, 0], [1, 1]], dtype=np.float64)
    Y = np.array([[0], [1], [1], [0]], dtype=np.float64)
    history = net.train(X, Y, epochs=5000, goal=0.01)
    net.run(X)

The networks are the paradigm modules' own, driven through the same host
library as the ``norvel`` program: a network trained here is bit for bit the
network ``norvel train`` makes from the same start, data and options.
"""

from ._error import Error
from ._network import (Layer, Network, Prepared, Tract, History, curve, load, loads, module_dir, new, paradigms,
                       prepare)
from ._pictures import Picture
from ._sweep import sweep, SweepResult

__all__ = ["Error", "Layer", "Network", "Prepared", "Tract", "History", "Picture", "SweepResult", "curve", "load",
           "loads", "module_dir", "new", "paradigms", "prepare", "sweep"]
