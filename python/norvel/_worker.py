"""A worker process of a sweep: runs the runs it is sent, one at a time.

Messages on standard input and output are pickles, each after its length
(8 bytes, little-endian): first the sweep's set-up, then (index, values) for
every run, answered by ("ok", result) or ("error", message). Closing its
input ends it."""

import pickle
import signal
import sys


def main():
    # Ctrl-C reaches the whole process group: the sweep that started this
    # worker decides, and ends it by closing its input.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    from norvel._sweep import _module_for, _receive, _run_one, _send
    source, sink = sys.stdin.buffer, sys.stdout.buffer
    # Nothing else may write to the answers.
    sys.stdout = sys.stderr
    try:
        setup = pickle.loads(_receive(source))
    except EOFError:
        return
    module = _module_for(setup["module"])
    while True:
        try:
            index, values = pickle.loads(_receive(source))
        except EOFError:
            return
        try:
            answer = ("ok", _run_one(setup, module, values))
        except Exception as error:  # reported to the sweep, which stops
            answer = ("error", "run %d: %s" % (index + 1, error))
        _send(sink, pickle.dumps(answer, protocol=pickle.HIGHEST_PROTOCOL))


if __name__ == "__main__":
    main()
