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


def test_interrupting_the_kernel_stops_a_run_with_the_network_as_it_stands():
    jupyter_client = pytest.importorskip("jupyter_client")
    pytest.importorskip("ipykernel")
    manager, client = jupyter_client.manager.start_new_kernel(kernel_name="python3", startup_timeout=60)
    try:
        code = ("import time, numpy as np, norvel\n"
                "X = np.random.default_rng(1).random((2000, 16)); Y = np.ascontiguousarray(X[:, :4])\n"
                "net = norvel.new(layers=[16, 64, 4], seed=1)\n"
                "said = lambda info: info['epoch'] > 1 or print('training', flush=True)\n"
                "h = net.train(X, Y, epochs=10**9, callback=said)\n"
                "print(h['stopped'], net.layers[1].width, flush=True)\n")
        request = client.execute(code)
        lines = []
        interrupted = False
        while True:
            message = client.get_iopub_msg(timeout=60)
            content = message["content"]
            if message["msg_type"] == "stream":
                lines += content["text"].split()
                if "training" in lines and not interrupted:
                    import time
                    time.sleep(0.5)
                    manager.interrupt_kernel()
                    interrupted = True
            if (message["msg_type"] == "status" and content["execution_state"] == "idle"
                    and message["parent_header"].get("msg_id") == request):
                break
        assert lines == ["training", "interrupted", "64"]
    finally:
        client.stop_channels()
        manager.shutdown_kernel(now=True)
