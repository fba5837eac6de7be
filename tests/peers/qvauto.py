#!/usr/bin/env python3
"""The automation bridge end to end: Wine's script host creates the
automation classes of a configuration file, COM starts qv.exe for them as
"qv.exe /Automation FILE", qv.exe logs in to the fake shell's automation
session (autopeer.py), and the script's calls are answered by the shell.

    qvauto.py --build DIR --state DIR [--client EXE]

DIR of --build is the win32 build tree, --state a Wine session's state
directory (as for qvlaunch.py). The environment root is a temporary
folder whose bin is the build's client folder and whose lib\\user holds
the configuration file, written through the configuration object (which
registers the file's class for that bin\\qv.exe). Tolm.Application
(unless another server holds it) gets the same local server for the run;
after it the file is deleted through the configuration object, which
removes its class, and Tolm.Application's keys are removed.

The script (qvauto.js) must read: a call answered at once with its return
value and return call (the first object's texts through a plain event, the
second's through an extended event); a call answered after its time-out
gives -10, its results are there for the getters after it, and the next
call has its own; a call never answered gives -10; a return call of a
megabyte arrives whole; an empty answer; the shell destroying the second
object during a call gives -11, and every call after it -11. The shell must
see two automation objects made for two clients, the first released
(reason 11) and both destroyed, then the client close at its CloseServer.
With --client, the C++ client EXE (on the dual interface) runs the same
course after the script against its own qv.exe.

Exit status: 0 it all went so, 1 it did not, 2 bad arguments, 77 the build
has no qv.exe.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import qvlaunch  # noqa: E402

# RPC_E_DISCONNECTED: the client's reference after the object was
# destroyed and disconnected.
EXPECTED = [
    'echo 7 [orders:total("a""b", 2)] [rc total("a""b", 2)]',
    "second 7 [stock:count(1)] [rc count(1)]",
    "late -10",
    "late kept  [orders:late()] [rc late()]",
    "after 7 [orders:after()] [rc after()]",
    "never -10 [orders:after()] [rc after()]",
    "big 8 [big] 1000000",
    "empty 0 [] []",
    "gone -11",
    "gone again raised 80010108",
]

# What the shell must have done, in this order (other lines may come
# between).
SHELL_STEPS = [
    r"^auto: the factory is up$",
    r"^auto: object 251 for client 1 \(extended 0\)$",
    r"^auto: object 252 for client 2 \(extended 1\)$",
    r'^auto: answered 251 "total\(\\"a\\"\\"b\\", 2\)"$',
    r'^auto: answered 252 "count\(1\)"$',
    r'^auto: call on 251 "orders" "late\(\)"$',
    r'^auto: answered 251 "late\(\)"$',
    r'^auto: call on 251 "orders" "never\(\)"$',
    r'^auto: call on 252 "stock" "gone\(\)"$',
    r"^auto: destroyed 252$",
    r"^auto: released 251$",
    r"^auto: destroyed 251$",
]


def cscript(env, *args, timeout=120):
    try:
        run = subprocess.run(["wine", "cscript", "//nologo", *args], env=env, capture_output=True,
                             text=True, timeout=timeout, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        print("cscript %s did not end in time" % args[0], file=sys.stderr)
        return None, []
    if run.returncode != 0 and run.stderr.strip():
        print("cscript %s: %s" % (args[0], run.stderr.strip()[-2000:]), file=sys.stderr)
    return run.returncode, [line.rstrip("\r") for line in run.stdout.splitlines()]


def key_exists(env, key):
    """True when KEY is in the 32-bit view (or cannot be asked in time)."""
    try:
        run = subprocess.run(["wine", "reg", "query", key, "/reg:32"], env=env,
                             capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return True
    return run.returncode == 0


def remove_keys(env, made):
    """Removes the keys the registration made, each topmost one with what
    lies under it (in the 32-bit view the script host wrote to). Answers
    what could not be removed."""
    left = []
    for key in made:
        if any(key.startswith(other + "\\") for other in made):
            continue
        try:
            run = subprocess.run(["wine", "reg", "delete", key, "/f", "/reg:32"], env=env,
                                 capture_output=True, text=True, timeout=60,
                                 stdin=subprocess.DEVNULL)
            # The configuration object's Delete may have removed the file's
            # class already: a key that is gone counts as removed.
            if run.returncode != 0 and key_exists(env, key):
                left.append("could not remove %s" % key)
        except subprocess.TimeoutExpired:
            left.append("could not remove %s in time" % key)
    return left


APPLICATION_SERVER = r"HKCR\CLSID\{00000000-5000-11CE-AAA8-00608C50C597}\LocalServer32"


def remove_stale(env):
    """An earlier run that was stopped before its clean-up leaves
    Tolm.Application started from a run folder that is gone; the
    configuration object would take that class over for the next file.
    Such keys (and only such: a folder of this runner's naming that no
    longer exists) are removed first."""
    try:
        run = subprocess.run(["wine", "reg", "query", APPLICATION_SERVER, "/ve", "/reg:32"], env=env,
                             capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return
    found = re.search(r'REG_SZ\s+"Z:([^"]*\\qv-auto-[^\\"]+)\\bin\\qv\.exe"', run.stdout)
    if run.returncode != 0 or not found:
        return
    folder = found.group(1).replace("\\", "/")
    if os.path.isdir(folder):
        return  # a run going on now
    print("removing the stale Tolm.Application of %s" % folder, flush=True)
    remove_keys(env, ["HKCR\\Tolm.Application", APPLICATION_SERVER,
                      APPLICATION_SERVER.replace("LocalServer32", "ProgID")])


def in_order(lines, patterns):
    """The first pattern not found after the ones before it, or None."""
    at = 0
    for pattern in patterns:
        while at < len(lines) and not re.search(pattern, lines[at]):
            at += 1
        if at == len(lines):
            return pattern
        at += 1
    return None


def run_course(options, qv, root, client_exe=None):
    """One course against a new shell: the script (or CLIENT_EXE). Answers
    a list of problems."""
    problems = []
    record = os.path.join(root, "record.json")
    shell = subprocess.Popen(
        [sys.executable, os.path.join(HERE, "autopeer.py"), "--timeout", "30", "--duration", "120",
         "--record", record, "--expect-user", qvlaunch.DEMO_USER],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
        env=dict(os.environ, QOR_LOGIN_PASSWORD=qvlaunch.DEMO_PASSWORD))
    first = shell.stdout.readline().strip()
    listening = re.match(r"^listening on (\d+)$", first)
    if not listening:
        shell.kill()
        shell.wait()
        return ["the shell did not listen: %s %s" % (first, shell.stderr.read())]
    port = int(listening.group(1))
    env = qvlaunch.qv_env(qvlaunch.wine_env(options.state), port, root)
    qvc = os.path.join(root, "lib", "user", "auto.qvc")
    made = []
    try:
        remove_stale(env)
        if not qvlaunch.write_qvc(env, qv, qvc, port):
            problems.append("the configuration file was not written")
            return problems
        status, lines = cscript(env, qvlaunch.windows_path(os.path.join(HERE, "qvauto_class.js")),
                                "register", qvlaunch.windows_path(qvc))
        names = [line.split(" ", 1)[1] for line in lines if line.startswith(("class ", "application "))]
        made = [line.split(" ", 1)[1] for line in lines if line.startswith("created ")]
        if status != 0 or not names:
            problems.append("the classes were not registered: %s" % " | ".join(lines))
            return problems
        print("classes: %s" % " ".join(names), flush=True)
        print("created keys: %s" % " ".join(made), flush=True)
        if client_exe:
            try:
                run = subprocess.run([os.path.join(qvlaunch.ROOT, "tools", "winerun"), options.state,
                                      client_exe, *names], capture_output=True, text=True,
                                     timeout=120, env=env)
                status = run.returncode
                lines = [line.rstrip("\r") for line in run.stdout.splitlines()]
            except subprocess.TimeoutExpired:
                status, lines = None, []
            who = "the C++ client"
        else:
            status, lines = cscript(env, qvlaunch.windows_path(os.path.join(HERE, "qvauto.js")),
                                    *names)
            who = "the script"
        for line in lines:
            print("%s: %s" % ("client" if client_exe else "script", line), flush=True)
        if status != 0:
            problems.append("%s ended with %s" % (who, status))
        if lines != EXPECTED:
            problems.append("%s read other results than expected" % who)
    finally:
        if os.path.isfile(qvc):
            _, left = cscript(env, qvlaunch.windows_path(os.path.join(HERE, "qvauto_class.js")),
                              "remove", qvlaunch.windows_path(qvc))
            left += remove_keys(env, made)
            if left:
                problems.append("the classes were not all removed: %s" % " | ".join(left))
        try:
            out, err = shell.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            shell.kill()
            out, err = shell.communicate()
            problems.append("the shell did not end in time")
        steps = out.splitlines()
        for line in steps:
            print("shell: %s" % line, flush=True)
        if shell.returncode != 0:
            problems.append("the shell failed (%s)" % shell.returncode)
            sys.stderr.write(err[-6000:])
        missing = in_order(steps, SHELL_STEPS)
        if missing and not problems:
            problems.append("the shell did not see %s in its order" % missing)
    return problems


def main(argv=None):
    parser = argparse.ArgumentParser(prog="qvauto.py", description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--state", required=True)
    parser.add_argument("--client")
    try:
        options = parser.parse_args(argv)
    except SystemExit as e:
        return 0 if e.code == 0 else 2
    qv = qvlaunch.find_qv(options.build)
    if not qv:
        print("qvauto: the build has no qv.exe yet", file=sys.stderr)
        return qvlaunch.SKIP
    problems = []
    for client in [None] + ([options.client] if options.client else []):
        with tempfile.TemporaryDirectory(prefix="qv-auto-") as root:
            qvlaunch.make_root(root)
            os.makedirs(os.path.join(root, "lib", "user"))
            # The environment's bin is the build's client folder: the
            # configuration object registers the file's class for the
            # qv.exe found there.
            link = os.path.join(root, "bin")
            os.symlink(os.path.dirname(os.path.abspath(qv)), link)
            try:
                problems += run_course(options, qv, root, client)
            finally:
                os.unlink(link)
    for problem in problems:
        print("qvauto: %s" % problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
