#!/usr/bin/env python3
"""norvel's outputs never destroy anything, and its inputs are bounded.

Each case runs the built program as a user would: devices, FIFOs, symbolic
links, private files, a closed standard error, a full file system, signals
during training, endless input from a generator process. Afterwards a target
holds its old content or the complete new document, never a partial one, a
device stays a device, and no *.tmp file is left.

usage: SafeOutputs.py NORVEL WORK EXAMPLES [CASE...]
"""
import contextlib
import glob
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import threading
import time

NORVEL, WORK, EXAMPLES = map(os.path.abspath, sys.argv[1:4])
ONLY = sys.argv[4:]
XOR = os.path.join(EXAMPLES, "xor.txt")
failures = []


def run(*args, **kw):
    return subprocess.run([NORVEL, *args], capture_output=True, text=True, **kw)


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def no_temporaries(folder):
    left = [os.path.join(d, f) for d, _, files in os.walk(folder) for f in files if f.endswith(".tmp")]
    check(not left, f"temporary files left: {left}")


def complete_document(path):
    with open(path, "rb") as f:
        text = f.read()
    check(text.startswith(b"<General>\n") and text.endswith(b"</General>\n"), f"{path} is not a complete document")
    shown = run("show", path)
    check(shown.returncode == 0, f"{path} does not load: {shown.stderr}")
    return text


def new_net(path, layers="2,2,1"):
    r = run("new", "--layers", layers, "--seed", "1", "-o", path)
    check(r.returncode == 0, r.stderr)
    return open(path, "rb").read()


def case_devices(work):
    # The system's null device, and a device node of our own where we may make one.
    net = os.path.join(work, "net.nnml")
    new_net(net)
    devices = ["/dev/null"]
    if os.geteuid() == 0:
        own = os.path.join(work, "null")
        os.mknod(own, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        devices.append(own)
    else:
        print("  (not root: no device node of our own, /dev/null only)")
    for device in devices:
        for args in (["new", "--layers", "2,1", "-o", device],
                     ["train", net, XOR, "--epochs", "3", "--log", device, "-o", os.path.join(work, "out.nnml")],
                     ["train", net, XOR, "--epochs", "3", "-o", device],
                     ["train", net, XOR, "--epochs", "3", "--log", device, "-o", device]):
            r = run(*args)
            check(r.returncode == 0, f"{args}: {r.stderr}")
            check(stat.S_ISCHR(os.stat(device).st_mode), f"{device} is no longer a character device after {args}")
    # A device that refuses every write: the failure is reported with the system's reason.
    r = run("train", net, XOR, "--epochs", "3", "--log", "/dev/full", "-o", os.path.join(work, "kept.nnml"))
    check(r.returncode == 1 and "'/dev/full': No space left on device" in r.stderr, r.stderr)
    check(not os.path.exists(os.path.join(work, "kept.nnml")), "the network was written although its log failed")
    r = run("new", "--layers", "2,1", "-o", "/dev/full")
    check(r.returncode == 1 and "No space left on device" in r.stderr, r.stderr)


def case_fifo(work):
    fifo = os.path.join(work, "fifo")
    os.mkfifo(fifo)
    got = {}

    def reader():
        with open(fifo, "rb") as f:
            got["text"] = f.read()

    t = threading.Thread(target=reader)
    t.start()
    r = run("new", "--layers", "2,2,1", "--seed", "1", "-o", fifo, timeout=30)
    t.join(30)
    check(r.returncode == 0, r.stderr)
    check(stat.S_ISFIFO(os.stat(fifo).st_mode), "the FIFO was replaced")
    check(got.get("text", b"").endswith(b"</General>\n"), "the reader of the FIFO did not get the document")


def case_symlink(work):
    net = os.path.join(work, "net.nnml")
    new_net(net)
    real = os.path.join(work, "real.nnml")
    shutil.copy(net, real)
    link = os.path.join(work, "link.nnml")
    os.symlink("real.nnml", link)
    r = run("train", link, XOR, "--epochs", "5", "-o", link)
    check(r.returncode == 0, r.stderr)
    check(os.path.islink(link) and os.readlink(link) == "real.nnml", "the symbolic link was replaced")
    check(complete_document(real) != open(net, "rb").read(), "the link's target was not written")
    # A link to a file that does not exist yet: the file is made where it points.
    os.mkdir(os.path.join(work, "sub"))
    dangling = os.path.join(work, "dangling.nnml")
    os.symlink("sub/made.nnml", dangling)
    r = run("new", "--layers", "2,1", "-o", dangling)
    check(r.returncode == 0, r.stderr)
    check(os.path.islink(dangling), "the dangling link was replaced")
    complete_document(os.path.join(work, "sub", "made.nnml"))


def case_private_file(work):
    net = os.path.join(work, "net.nnml")
    new_net(net)
    os.chmod(net, 0o600)
    r = run("train", net, XOR, "--epochs", "5", "-o", net)
    check(r.returncode == 0, r.stderr)
    mode = stat.S_IMODE(os.stat(net).st_mode)
    check(mode == 0o600, f"a 0600 network became {oct(mode)}")
    os.chmod(net, 0o640)
    r = run("train", net, XOR, "--epochs", "5", "-o", net)
    mode = stat.S_IMODE(os.stat(net).st_mode)
    check(r.returncode == 0 and mode == 0o640, f"a 0640 network became {oct(mode)}")


def case_stderr_closed(work):
    net = os.path.join(work, "net.nnml")
    new_net(net)
    out = os.path.join(work, "out.nnml")
    r = subprocess.run([NORVEL, "train", net, XOR, "--epochs", "100", "-o", out], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, preexec_fn=lambda: os.close(2))
    check(r.returncode == 0, f"exit code {r.returncode}")
    text = complete_document(out)
    check(b"epoch" not in text, "progress lines went into the saved network")


def case_full_file_system(work):
    small = os.path.join(work, "small")
    os.mkdir(small)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", small],
                             capture_output=True, text=True) if os.geteuid() == 0 else None
    if mounted is None or mounted.returncode != 0:
        print("  skipped: no small file system can be mounted here (%s)" %
              ("not root" if mounted is None else mounted.stderr.strip()))
        return
    try:
        net = os.path.join(work, "net.nnml")
        new_net(net)
        old = os.path.join(work, "old.nnml")
        shutil.copy(net, old)
        before = open(old, "rb").read()
        # The log fills the file system during training: reported when it happens, NET not replaced.
        r = run("train", net, XOR, "--epochs", "200000", "--log", os.path.join(small, "log.csv"), "-o", old,
                timeout=120)
        check(r.returncode == 1 and "No space left on device" in r.stderr, r.stderr)
        check("trained 200000 epochs" not in r.stderr, "training ran to its end after the log failed")
        check(open(old, "rb").read() == before, "the network was replaced although the log failed")
        os.remove(os.path.join(small, "log.csv"))
        # A network larger than the file system: the old file stays, nothing temporary is left.
        target = os.path.join(small, "net.nnml")
        new_net(target)
        kept = open(target, "rb").read()
        r = run("new", "--layers", "100,100,10", "-o", target)
        check(r.returncode == 1 and "No space left on device" in r.stderr, r.stderr)
        check(open(target, "rb").read() == kept, "the old network on the full file system was damaged")
        no_temporaries(small)
    finally:
        subprocess.run(["umount", small])


# The signals the cases send, as a child gets them from an interactive shell:
# whoever runs the tests may have had some of them ignored (a background job).
SENT = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1, signal.SIGALRM]


@contextlib.contextmanager
def ended(p):
    """Kills `p` when the block fails, so that a failed case leaves no endless training run behind."""
    try:
        yield
    except BaseException:
        p.kill()
        p.wait()
        raise


def default_signals():
    for s in SENT:
        signal.signal(s, signal.SIG_DFL)


def interrupt(work, signals, code, layers="2,2,1", patterns=XOR, ignored=()):
    net = os.path.join(work, "net.nnml")
    new_net(net, layers)
    out = os.path.join(work, "out.nnml")
    shutil.copy(net, out)
    old = open(out, "rb").read()
    log = os.path.join(work, "log.csv")
    if os.path.exists(log):
        os.remove(log)  # a case may interrupt several runs: wait for this run's lines

    def dispositions():
        default_signals()
        for s in ignored:
            signal.signal(s, signal.SIG_IGN)

    p = subprocess.Popen([NORVEL, "train", net, patterns, "--epochs", "4000000000", "--log", log, "-o", out],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, preexec_fn=dispositions)
    with ended(p):
        # The log is written as training goes: wait for its lines.
        deadline = time.time() + 30
        while time.time() < deadline:
            if os.path.exists(log) and open(log).read().count("\n") >= 3:
                break
            time.sleep(0.05)
        check(os.path.exists(log) and open(log).read().count("\n") >= 3, "the log is not written as training goes")
        for s in signals:
            if s in ignored:
                p.send_signal(s)
                time.sleep(0.3)
                check(p.poll() is None, f"{s.name}, ignored at the start, ended the run")
                continue
            p.send_signal(s)
            time.sleep(0.002)
        _, err = p.communicate(timeout=60)
    check(p.returncode == code, f"exit code {p.returncode}, expected {code}: {err}")
    return err, old, open(out, "rb").read()


def case_sigint(work):
    err, old, now = interrupt(work, [signal.SIGINT], 130)
    check("interrupted by SIGINT" in err and "the network trained so far is written to" in err, err)
    complete_document(os.path.join(work, "out.nnml"))
    check(now != old, "the network trained so far was not written")
    lines = open(os.path.join(work, "log.csv")).read().splitlines()
    check(lines[0] == "epoch,error,patterns" and all(l.count(",") == 2 for l in lines[1:]), "the log's last line is partial")


def case_sigterm(work):
    err, old, now = interrupt(work, [signal.SIGTERM], 143)
    check("interrupted by SIGTERM" in err, err)
    complete_document(os.path.join(work, "out.nnml"))


def case_second_sigint(work):
    # A network that takes a while to save, so that the second signal comes during the save.
    patterns = os.path.join(work, "wide.txt")
    with open(patterns, "w") as f:
        f.write(" ".join(["0.5"] * 1000) + " 1\n")
    err, old, now = interrupt(work, [signal.SIGINT, signal.SIGINT], 130, layers="1000,1000,1", patterns=patterns)
    check(now == old or now.endswith(b"</General>\n"), "a partial network was written")
    check("interrupted by SIGINT" in err, err)


def case_other_signals(work):
    # Any other signal that ends a program ends train at once: the old network
    # stays, and nothing temporary is left.
    for s in (signal.SIGQUIT, signal.SIGUSR1, signal.SIGALRM):
        err, old, now = interrupt(work, [s], 128 + s)
        check(f"interrupted by {s.name}: nothing written" in err and "writing the network" not in err, err)
        check(now == old, f"the network was replaced after {s.name}")
        no_temporaries(work)


def case_ignored_signals(work):
    # A signal ignored at the start stays ignored, as nohup asks of it.
    err, old, now = interrupt(work, [signal.SIGHUP, signal.SIGTERM], 143, ignored=[signal.SIGHUP])
    check("interrupted by SIGTERM" in err and "SIGHUP" not in err, err)
    complete_document(os.path.join(work, "out.nnml"))


def case_file_size_limit(work):
    # A file that would pass the size limit is a failed write with the
    # system's reason, not an end by SIGXFSZ that leaves the temporary file.
    target = os.path.join(work, "net.nnml")
    kept = new_net(target)
    r = subprocess.run([NORVEL, "new", "--layers", "100,100,10", "-o", target], capture_output=True, text=True,
                       preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (65536, 65536)))
    check(r.returncode == 1 and "File too large" in r.stderr, f"exit code {r.returncode}: {r.stderr}")
    check(open(target, "rb").read() == kept, "the network beyond the size limit was damaged")


def case_sigint_show(work):
    # Any command but train ends at once: show of a large network into a pipe that is not read.
    net = os.path.join(work, "net.nnml")
    new_net(net, "100,100,10")
    p = subprocess.Popen([NORVEL, "show", net, "--all"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         preexec_fn=default_signals)
    with ended(p):
        time.sleep(0.5)  # the pipe is full, and the program waits to write
        p.send_signal(signal.SIGINT)
        err = p.stderr.read().decode()
        p.stdout.close()
        p.wait(timeout=30)
    check(p.returncode == 130 and "interrupted by SIGINT" in err, f"exit code {p.returncode}: {err}")


def endless(args, source, bound):
    """Feeds an endless stream from `source` to norvel; returns its error, checking it read at most `bound`."""
    p = subprocess.Popen([NORVEL, *args], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    written = 0

    def feed():
        nonlocal written
        try:
            while written <= 50 * bound:
                piece = source()
                p.stdin.write(piece)
                written += len(piece)
        except OSError:
            pass  # the program stopped reading
        try:
            p.stdin.close()
        except OSError:
            pass

    t = threading.Thread(target=feed)
    t.start()
    err = p.stderr.read().decode(errors="replace")
    p.wait(timeout=60)
    t.join(60)
    check(p.returncode == 1, f"{args}: exit code {p.returncode}, {err!r}")
    check(written <= bound, f"{args}: read {written} bytes of an endless stream, more than {bound}")
    return err


def case_endless_input(work):
    net = os.path.join(work, "net.nnml")
    new_net(net)
    mib = 1 << 20
    # Pipes hold up to 1 MiB; the program reads in pieces of 64 KiB.
    slack = 2 * mib
    err = endless(["show", "-"], lambda: b"\0" * 65536, mib + slack)
    check("longer than the reader's limit kNnmlMaxTextLength = 1048576" in err, err)
    rnd = open("/dev/urandom", "rb")
    err = endless(["show", "-"], lambda: rnd.read(65536), slack)
    check(err.startswith("norvel: (standard input)"), err)
    # A document that goes on for ever after a good start.
    first = [True]

    def models():
        piece = (b"<General>\n" if first[0] else b"") + b"<Model>\n" * 1000
        first[0] = False
        return piece

    # The strict load refuses the first Model (the paradigm has none); the
    # lenient one goes on to the reader's limit.
    err = endless(["show", "-"], models, slack)
    check("(standard input):2: a <Model> element, but the paradigm implements no objects of that type" in err, err)
    first[0] = True
    err = endless(["show", "-", "--lenient"], models, slack)
    check("more elements open than the reader's limit kNnmlMaxDepth = 4096" in err, err)
    # Unknown elements, which the reader skips: the check stops at the first.
    err = endless(["show", "-"], lambda: b"<General>\n" + b"<Unknown>\n" * 1000, slack)
    check("(standard input):2: <Unknown> is no element of a network" in err, err)
    err = endless(["run", net, "-"], lambda: b"0" * 65536, slack)
    check("is too long (a value has at most 100 characters)" in err, err)


def case_run_filter(work):
    # run answers each line before the next one is written.
    net = os.path.join(work, "net.nnml")
    new_net(net)
    p = subprocess.Popen([NORVEL, "run", net, "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                         bufsize=1)
    for i in range(3):
        p.stdin.write("0 1\n")
        p.stdin.flush()
        line = p.stdout.readline()
        check(line.strip() and float(line) > 0, f"no answer to line {i + 1}: {line!r}")
    p.stdin.close()
    check(p.wait(timeout=30) == 0, "run failed")


NOBODY = 65534


def as_nobody():
    """The preexec function that drops to `nobody`, or None with the reason why it cannot."""
    if os.geteuid() != 0:
        return None, "not root: cannot make files of another user"
    return (lambda: (os.setgroups([]), os.setgid(NOBODY), os.setuid(NOBODY))), None


def nobody_folder(work, name, mode=0o755, owner=NOBODY):
    folder = os.path.join(work, name)
    os.mkdir(folder)
    os.chown(folder, owner, owner)
    os.chmod(folder, mode)
    return folder


def run_as(preexec, *args, **kw):
    return subprocess.run([NORVEL, *args], capture_output=True, text=True, preexec_fn=preexec, **kw)


def case_descriptor_outputs(work):
    # /dev/stdout, /dev/stderr and /dev/fd/N on pipes are written as the descriptors they are.
    r = run("new", "--layers", "2,1", "-o", "/dev/stdout")
    check(r.returncode == 0 and r.stdout.endswith("</General>\n"), f"-o /dev/stdout: {r.returncode} {r.stderr}")
    net = os.path.join(work, "net.nnml")
    new_net(net)
    r = run("train", net, XOR, "--epochs", "3", "--log", "/dev/stderr", "-o", os.path.join(work, "out.nnml"))
    check(r.returncode == 0 and "\nepoch,error" in r.stderr and "\n3," in r.stderr, f"--log /dev/stderr: {r.stderr}")
    read, write = os.pipe()
    p = subprocess.Popen([NORVEL, "new", "--layers", "2,1", "-o", f"/dev/fd/{write}"], pass_fds=(write,),
                         stderr=subprocess.PIPE, text=True)
    os.close(write)
    with os.fdopen(read, "rb") as f:
        got = f.read()
    p.wait(timeout=30)
    check(p.returncode == 0 and got.endswith(b"</General>\n"), f"-o /dev/fd/N: {p.returncode} {p.stderr.read()}")


def case_unwritable_targets(work):
    # As an unprivileged user: what the shell could not write, or the rename
    # could not replace, is refused before any work, with the system's reason.
    preexec, reason = as_nobody()
    if preexec is None:
        print(f"  skipped: {reason}")
        return
    net = os.path.join(work, "net.nnml")
    new_net(net)
    os.chmod(work, 0o755)
    os.chmod(net, 0o644)
    sticky = nobody_folder(work, "sticky", 0o1777, owner=0)
    theirs = os.path.join(sticky, "r.nnml")
    new_net(theirs)
    os.chmod(theirs, 0o666)  # writable in place, but another's in a sticky folder
    own = nobody_folder(work, "own")
    readonly = os.path.join(own, "ro.nnml")
    new_net(readonly)
    os.chown(readonly, NOBODY, NOBODY)
    os.chmod(readonly, 0o444)
    open_folder = nobody_folder(work, "open", 0o777, owner=0)
    other = os.path.join(open_folder, "o.nnml")
    new_net(other)
    os.chmod(other, 0o644)
    cases = [(["-o", theirs], "Operation not permitted", theirs),
             (["--checkpoint", theirs, "--checkpoint-every", "1", "-o", os.path.join(own, "x.nnml")],
              "Operation not permitted", theirs),
             (["-o", readonly], "Permission denied", readonly),
             (["-o", other], "Permission denied", other)]
    for extra, why, target in cases:
        before = open(target, "rb").read()
        owner = os.stat(target).st_uid
        start = time.time()
        r = run_as(preexec, "train", net, XOR, "--epochs", "4000000000", *extra, timeout=60)
        check(r.returncode == 1 and why in r.stderr and f"'{target}'" in r.stderr, f"{extra}: {r.returncode} {r.stderr}")
        check(time.time() - start < 20 and "epoch" not in r.stderr, f"{extra}: refused only after training")
        check(open(target, "rb").read() == before and os.stat(target).st_uid == owner, f"{target} was changed")
    for extra in (["-o", readonly], ["-o", other]):
        r = run_as(preexec, "new", "--layers", "2,1", *extra)
        check(r.returncode == 1 and "Permission denied" in r.stderr, f"new {extra}: {r.stderr}")


def case_closed_standard_output(work):
    net = os.path.join(work, "net.nnml")
    new_net(net)
    closed = lambda: os.close(1)
    for args in (["new", "--layers", "2,1"], ["show", net], ["--help"], ["--version"],
                 ["train", net, XOR, "--epochs", "3", "--log", "-", "-o", os.path.join(work, "out.nnml")]):
        r = subprocess.run([NORVEL, *args], stderr=subprocess.PIPE, text=True, preexec_fn=closed)
        check(r.returncode == 1 and "cannot write to standard output: it was closed when norvel started" in r.stderr,
              f"{args} with standard output closed: {r.returncode} {r.stderr}")
    check(not os.path.exists(os.path.join(work, "out.nnml")), "the network was written although its log failed")
    # A command that writes nothing there does not care.
    r = subprocess.run([NORVEL, "new", "--layers", "2,1", "-o", os.path.join(work, "out.nnml")],
                       stderr=subprocess.PIPE, text=True, preexec_fn=closed)
    check(r.returncode == 0, f"new -o FILE with standard output closed: {r.stderr}")
    with open("/dev/full", "w") as full:
        for args in (["--help"], ["--version"], ["train", "--help"]):
            r = subprocess.run([NORVEL, *args], stdout=full, stderr=subprocess.PIPE, text=True)
            check(r.returncode == 1 and "No space left on device" in r.stderr, f"{args} > /dev/full: {r.stderr}")


def case_names_of_one_new_file(work):
    net = os.path.join(work, "net.nnml")
    new_net(net)
    r = subprocess.run([NORVEL, "train", net, XOR, "--epochs", "3", "--log", "./nx.nnml", "-o", "nx.nnml"],
                       capture_output=True, text=True, cwd=work)
    check(r.returncode == 1 and "-o and --log name the same file" in r.stderr, r.stderr)
    os.mkdir(os.path.join(work, "sub"))
    r = subprocess.run([NORVEL, "train", net, XOR, "--epochs", "3", "--log", "sub/../nx.nnml", "-o",
                        os.path.join(work, "nx.nnml")], capture_output=True, text=True, cwd=work)
    check(r.returncode == 1 and "name the same file" in r.stderr, r.stderr)
    check(not os.path.exists(os.path.join(work, "nx.nnml")), "a file was made")


def case_symlink_loop(work):
    a, b = os.path.join(work, "a"), os.path.join(work, "b")
    os.symlink("b", a)
    os.symlink("a", b)
    r = run("new", "--layers", "2,1", "-o", a)
    check(r.returncode == 1 and "Too many levels of symbolic links" in r.stderr, r.stderr)
    check(os.path.islink(a) and os.path.islink(b), "the loop was replaced")


def case_long_names_and_sigkill(work):
    longest = os.path.join(work, "n" * 250 + ".nnml")  # 255 bytes
    for _ in range(2):  # made, then replaced
        r = run("new", "--layers", "2,1", "-o", longest)
        check(r.returncode == 0, r.stderr)
    complete_document(longest)
    # Killed outright while training and while saving a large network:
    # the old file stays, and nothing else is left in the folder.
    net = os.path.join(work, "big.nnml")
    new_net(net, "300,300,1")
    patterns = os.path.join(work, "wide.txt")
    with open(patterns, "w") as f:
        f.write(" ".join(["0.5"] * 300) + " 1\n")
    out = os.path.join(work, "out.nnml")
    shutil.copy(net, out)
    before = open(out, "rb").read()
    for delay in (0.05, 0.2, 0.4, 0.6, 0.8, 1.0):
        p = subprocess.Popen([NORVEL, "train", net, patterns, "--epochs", "1", "-o", out], stderr=subprocess.DEVNULL)
        time.sleep(delay)
        p.kill()
        p.wait()
        now = open(out, "rb").read()
        check(now == before or now.endswith(b"</General>\n"), f"a partial network after SIGKILL at {delay} s")
        no_temporaries(work)
        left = sorted(os.listdir(work))
        check(left == sorted(["n" * 250 + ".nnml", "big.nnml", "wide.txt", "out.nnml"]), f"left behind: {left}")


def stalled(args, sig, code, data=b"", wait=0.5):
    """Runs norvel with `data` on standard input that then stalls; sends `sig`; returns standard error."""
    p = subprocess.Popen([NORVEL, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         preexec_fn=default_signals)
    with ended(p):
        p.stdin.write(data)
        p.stdin.flush()
        time.sleep(wait)
        p.send_signal(sig)
        out, err = p.communicate(timeout=30)
    err = err.decode()
    check(p.returncode == code, f"{args}: exit code {p.returncode}, expected {code}: {err}")
    return out.decode(), err


def case_signal_during_input(work):
    # A signal while PATTERNS or a network is read ends the command: nothing written, 128+n.
    net = os.path.join(work, "net.nnml")
    new_net(net)
    xor = open(XOR, "rb").read()
    out = os.path.join(work, "pt.nnml")
    _, err = stalled(["train", net, "-", "-o", out], signal.SIGINT, 130, xor)
    check("interrupted by SIGINT: nothing written" in err and "trained" not in err, err)
    check(not os.path.exists(out), "a network was written after a signal during the read")
    half = b"0 0 0\n0 1"  # a line cut short
    for args, sig, code in ((["test", net, "-"], signal.SIGINT, 130), (["run", net, "-", "-o", out], signal.SIGTERM, 143),
                            (["train", net, XOR, "--test", "/dev/stdin", "-o", out], signal.SIGHUP, 129)):
        _, err = stalled(args, sig, code, half)
        check(f"interrupted by {sig.name}: nothing written" in err and "expected" not in err, f"{args}: {err}")
        check(not os.path.exists(out), f"{args}: something was written")
    for args in (["show", "-"], ["plot", "weights", "-", "Tract(1,0)"]):
        _, err = stalled(args, signal.SIGINT, 130, open(net, "rb").read()[:200])
        check(err.count("\n") == 1 and "interrupted by SIGINT" in err, f"{args}: {err}")


def case_signal_during_save(work):
    # A first signal while the trained network is written: the save completes,
    # and the status and message say that a signal came.
    # A network larger than a pipe holds, into a FIFO whose reader waits:
    # the save waits for it when the signal comes.
    net = os.path.join(work, "net.nnml")
    new_net(net, "100,100,1")
    patterns = os.path.join(work, "wide.txt")
    with open(patterns, "w") as f:
        f.write(" ".join(["0.5"] * 100) + " 1\n")
    fifo = os.path.join(work, "fifo")
    os.mkfifo(fifo)
    p = subprocess.Popen([NORVEL, "train", net, patterns, "--epochs", "5", "-o", fifo], stderr=subprocess.PIPE,
                         text=True, preexec_fn=default_signals)
    with ended(p):
        with open(fifo, "rb") as f:
            time.sleep(1.0)  # trained, and the save waits for the reader
            p.send_signal(signal.SIGTERM)
            time.sleep(0.2)
            got = f.read()
        err = p.stderr.read()
        p.wait(timeout=30)
    check(p.returncode == 143, f"exit code {p.returncode}: {err}")
    check(got.endswith(b"</General>\n") and f"interrupted by SIGTERM: the trained network is written to '{fifo}'" in err,
          err)
    # SIGTERM while new waits for the FIFO's reader: one message, 143.
    p = subprocess.Popen([NORVEL, "new", "--layers", "2,1", "-o", fifo], stderr=subprocess.PIPE, text=True,
                         preexec_fn=default_signals)
    with ended(p):
        time.sleep(0.3)
        p.send_signal(signal.SIGTERM)
        err = p.communicate(timeout=30)[1]
    check(p.returncode == 143 and err == "norvel: interrupted by SIGTERM: nothing written\n", f"{p.returncode}: {err}")


def case_keep_best_signals(work):
    # With --keep-best the message names the network written: the best epoch's.
    net = os.path.join(work, "net.nnml")
    new_net(net)
    out = os.path.join(work, "out.nnml")
    for sig, code, said in ((signal.SIGTERM, 143, "the lowest test error, is written to"),
                            (signal.SIGQUIT, 131, "nothing written")):
        p = subprocess.Popen([NORVEL, "train", net, XOR, "--test", XOR, "--keep-best", "--epochs", "4000000000",
                              "-o", out], stderr=subprocess.PIPE, text=True, preexec_fn=default_signals)
        with ended(p):
            time.sleep(0.5)
            p.send_signal(sig)
            err = p.communicate(timeout=60)[1]
        check(p.returncode == code and said in err, f"{sig.name}: {p.returncode} {err}")
        check("trained so far is written" not in err and err.count("is written") <= 1, err)
        if sig == signal.SIGQUIT:
            check("is written" not in err, err)


def case_broken_pipe(work):
    # A filter whose reader goes away ends quietly, as SIGPIPE ends one: 141.
    net = os.path.join(work, "net.nnml")
    new_net(net)
    big = os.path.join(work, "big.txt")
    with open(big, "w") as f:
        f.write("0 1\n" * 200000)
    r = subprocess.run(f"'{NORVEL}' run '{net}' '{big}' | head -1; echo ${{PIPESTATUS[0]}} >&2", shell=True,
                       executable="/bin/bash", capture_output=True, text=True)
    check(r.stderr.strip() == "141" and r.stdout.count("\n") == 1, f"{r.stdout!r} {r.stderr!r}")


# AddressSanitizer reserves terabytes of address space: a build with it runs
# without the limit (the bound under test still ends the run).
SANITIZED = b"__asan_init" in open(NORVEL, "rb").read()


def limited(megabytes):
    if SANITIZED:
        return None
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (megabytes << 20, megabytes << 20))


def case_pattern_memory(work):
    # Endless patterns: train stops at its bound with a message naming it and
    # the option; test streams and holds one pattern at a time.
    net = os.path.join(work, "net.nnml")
    new_net(net)
    yes = subprocess.Popen(["yes", "0 1 1"], stdout=subprocess.PIPE)
    r = subprocess.run([NORVEL, "train", net, "-", "--pattern-memory", "64", "-o", os.path.join(work, "t.nnml")],
                       stdin=yes.stdout, capture_output=True, text=True, preexec_fn=limited(400), timeout=120)
    yes.kill()
    yes.wait()
    check(r.returncode == 1 and "more than 64 MiB" in r.stderr and "--pattern-memory MIB raises it" in r.stderr,
          f"{r.returncode}: {r.stderr}")
    lines = 3000000  # 18 MB of text: 72 MB when held as before
    gen = subprocess.Popen(["head", "-n", str(lines)], stdin=subprocess.Popen(["yes", "0 1 1"],
                           stdout=subprocess.PIPE).stdout, stdout=subprocess.PIPE)
    r = subprocess.run([NORVEL, "test", net, "-"], stdin=gen.stdout, capture_output=True, text=True,
                       preexec_fn=limited(64), timeout=120)
    gen.wait()
    check(r.returncode == 0 and f"patterns              {lines}" in r.stdout, f"{r.returncode}: {r.stderr}")


CASES = [case_devices, case_fifo, case_symlink, case_private_file, case_stderr_closed, case_full_file_system,
         case_sigint, case_sigterm, case_second_sigint, case_other_signals, case_ignored_signals, case_file_size_limit,
         case_sigint_show, case_endless_input, case_run_filter, case_descriptor_outputs, case_unwritable_targets,
         case_closed_standard_output, case_names_of_one_new_file, case_symlink_loop, case_long_names_and_sigkill,
         case_signal_during_input, case_signal_during_save, case_keep_best_signals, case_broken_pipe,
         case_pattern_memory]

for case in CASES:
    name = case.__name__[5:]
    if ONLY and name not in ONLY:
        continue
    work = os.path.join(WORK, name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    print(name, flush=True)
    try:
        case(work)
        no_temporaries(work)
    except Exception as e:  # every case runs; the failures are listed at the end
        failures.append(name)
        print(f"  FAILED: {e}", flush=True)
if failures:
    print("failed:", " ".join(failures))
    sys.exit(1)
print("all passed")
