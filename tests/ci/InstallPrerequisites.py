#!/usr/bin/env python3
"""The workflows' set-up says what it installs before installing it, installs
nothing when everything is there, and where it cannot install prints the one
command that installs the rest.

Each case runs .ci/install-prerequisites in a copy of the set-up (the script,
a package list of its own, the browser tests' lock file) with a fake
apt-get, dpkg and npm first on PATH, so that nothing is installed for real.

usage: InstallPrerequisites.py SOURCE_DIR WORK
"""
import os
import pwd
import shutil
import stat
import subprocess
import sys

SOURCE, WORK = sys.argv[1:3]
failures = []

# dpkg-query knows one package; the fakes log what they are asked to do.
FAKES = {
    "dpkg-query": """#!/bin/sh
for p in "$@"; do case $p in present-pkg) echo 'ii |present-pkg|amd64';; esac; done
""",
    "dpkg": "#!/bin/sh\n[ \"$1\" = --print-foreign-architectures ] && exit 0\necho \"dpkg $*\" >>\"$FAKE_LOG\"\n",
    "apt-get": "#!/bin/sh\necho \"apt-get $*\" >>\"$FAKE_LOG\"\n",
    "npm": "#!/bin/sh\necho \"npm $*\" >>\"$FAKE_LOG\"\nmkdir -p node_modules && : >node_modules/.package-lock.json\n",
    "sudo": "#!/bin/sh\nexit 1\n",
}


def setup(name, lines, npm_current=True, fakes=FAKES):
    root = os.path.join(WORK, name)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.join(root, ".ci"))
    os.makedirs(os.path.join(root, "tests", "studio"))
    os.makedirs(os.path.join(root, "bin"))
    shutil.copy(os.path.join(SOURCE, ".ci", "install-prerequisites"), os.path.join(root, ".ci"))
    with open(os.path.join(root, ".ci", "packages.txt"), "w") as f:
        f.write("# for  package  program  what it is for\n" + "".join(l + "\n" for l in lines))
    shutil.copy(os.path.join(SOURCE, "tests", "studio", "package-lock.json"), os.path.join(root, "tests", "studio"))
    if npm_current:
        os.makedirs(os.path.join(root, "tests", "studio", "node_modules"))
        open(os.path.join(root, "tests", "studio", "node_modules", ".package-lock.json"), "w").close()
    for tool, text in fakes.items():
        path = os.path.join(root, "bin", tool)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)
    os.chmod(root, 0o777)
    for d, subdirs, files in os.walk(root):
        for n in subdirs + files:
            p = os.path.join(d, n)
            os.chmod(p, os.stat(p).st_mode | stat.S_IRWXO)
    return root


def run(root, *args, user=None):
    log = os.path.join(root, "fake.log")
    env = {"PATH": os.path.join(root, "bin") + ":/usr/bin:/bin", "FAKE_LOG": log, "HOME": root}
    command = ["bash", os.path.join(root, ".ci", "install-prerequisites"), *args]
    if user:
        command = [shutil.which("runuser") or "/usr/sbin/runuser", "-u", user, "--", "env", *[f"{k}={v}" for k, v in env.items()], *command]
    r = subprocess.run(command, capture_output=True, text=True, env=env, stdin=subprocess.DEVNULL, timeout=60)
    done = open(log).read() if os.path.exists(log) else ""
    return r, done


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def case_nothing_missing():
    root = setup("nothing_missing", ["test present-pkg - a package dpkg has", "test tool sh a program on PATH"])
    r, done = run(root, "--all")
    check(r.returncode == 0 and r.stdout == "" and done == "", f"something done: {r.stdout!r} {done!r}")


def case_root_says_then_installs():
    root = setup("root", ["test present-pkg - already there", "test missing-pkg - the thing it is for",
                          "ci ci-only-pkg - only for CI"], npm_current=False)
    r, done = run(root, "--report", os.path.join(root, "rest.txt"))
    check("missing-pkg" in r.stdout and "the thing it is for" in r.stdout, r.stdout)
    check("ci-only-pkg" not in r.stdout + done, "a CI package installed by the workflow")
    check(r.stdout.index("Installing") < r.stdout.index("missing-pkg"), r.stdout)
    check("apt-get install -y -qq --no-install-recommends missing-pkg\n" in done, done)
    check("npm ci" in done, "the stale lock file was not installed from: " + done)
    # The fake installs nothing: the rest is named, and the workflow goes on.
    check(r.returncode == 0, r.stderr)
    rest = open(os.path.join(root, "rest.txt")).read()
    check("apt-get install -y --no-install-recommends missing-pkg" in rest and "npm" not in rest, rest)
    r, done = run(root, "--all")
    check(r.returncode == 1 and "ci-only-pkg" in done, "--all: " + r.stdout + done)


def case_foreign_architecture():
    root = setup("foreign", ["ci loader:i386 - a 32-bit loader"])
    r, done = run(root, "--all")
    check("dpkg --add-architecture i386" in done.splitlines()[0], done)


def case_unprivileged():
    try:
        pwd.getpwnam("nobody")
    except KeyError:
        print("unprivileged: skipped, there is no user nobody")
        return
    if os.geteuid() != 0 or not shutil.which("runuser"):
        print("unprivileged: skipped, it needs root and runuser to run as nobody")
        return
    # npm fails as it does without a network.
    fakes = dict(FAKES, npm="#!/bin/sh\necho \"npm $*\" >>\"$FAKE_LOG\"\nexit 1\n")
    root = setup("unprivileged", ["test missing-pkg - what it is for", "ci loader:i386 - a 32-bit loader"],
                 npm_current=False, fakes=fakes)
    report = os.path.join(root, "rest.txt")
    r, done = run(root, "--report", report, user="nobody")
    check(r.returncode == 0 and "apt-get" not in done and "dpkg" not in done, f"installed without rights: {done!r}")
    rest = open(report).read().strip()
    check("Debian package" not in r.stdout.split("Not installed")[0] and rest in r.stdout, r.stdout)
    check(rest.startswith("sudo apt-get update && sudo apt-get install -y --no-install-recommends missing-pkg && (cd ")
          and rest.endswith("npm ci --no-audit --no-fund)"), rest)
    r, _ = run(root, "--all", user="nobody")
    check(r.returncode == 1 and "sudo dpkg --add-architecture i386 && " in r.stdout, r.stdout)


for name, case in list(globals().items()):
    if name.startswith("case_"):
        try:
            case()
            print(f"{name[5:]}: ok")
        except Exception as e:  # noqa: BLE001 - every failure is reported
            failures.append(name)
            print(f"{name[5:]}: FAILED: {e}")
sys.exit(1 if failures else 0)
