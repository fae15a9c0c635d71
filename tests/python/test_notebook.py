"""The example notebook runs as it is, from the first cell to the last, and
shows its pictures."""

import os

import pytest

from conftest import SOURCE_DIR


def test_the_example_notebook_runs(tmp_path):
    nbformat = pytest.importorskip("nbformat")
    nbclient = pytest.importorskip("nbclient")
    pytest.importorskip("ipykernel")
    notebook = nbformat.read(os.path.join(SOURCE_DIR, "examples", "norvel.ipynb"), as_version=4)
    client = nbclient.NotebookClient(notebook, timeout=120, kernel_name="python3",
                                     resources={"metadata": {"path": str(tmp_path)}})
    client.execute()
    pictures = [o for cell in notebook.cells for o in cell.get("outputs", []) if "image/svg+xml" in o.get("data", {})]
    assert len(pictures) == 5  # the network as it is shown, the curve, net, regions and the runs
    assert all(p["data"]["image/svg+xml"].lstrip().startswith("<") for p in pictures)
    tables = [o for cell in notebook.cells for o in cell.get("outputs", []) if "text/html" in o.get("data", {})]
    assert tables, "the sweep's table is shown"
