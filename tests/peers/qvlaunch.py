#!/usr/bin/env python3
"""Runs the client qv.exe under Wine against the fake shell's
demonstration session or its benchmark form.

    qvlaunch.py demo  --build DIR --state DIR [--display D] [--screenshot FILE]
                      [--duration S] [--drive EXE]
    qvlaunch.py bench --build DIR --state DIR --native EXE [--fields N]
    qvlaunch.py startbench --build DIR --state DIR [--rounds N]
    qvlaunch.py find  --build DIR      prints the client program's path

DIR of --build is the win32 build tree; --state is a Wine session's state
directory (tools/wine-session start made it: its prefix and, unless
--display names another, its Xvfb display).

demo: starts "demopeer.py demo" on loopback and qv.exe pointed at it (with
--qvc through a configuration file that the configuration object wrote, else
in the mode without one); with
--screenshot, saves the screen once the form is up and prints the file's
path. It ends when the session ends (the window closed, or --duration
passed, after which the shell sends CloseServer). With --drive, the
end-to-end check: the driver program EXE (in the same Wine session) clicks
"Fill in" with SendInput, the shell must report that button's event, the
driver chooses File, Clear in the menu bar with the keyboard and the shell
must report that menu command, it clicks a bar of the chart and the shell
must report it, it types a date into "Born" and leaves it with Tab, the
shell must get that value, it opens the date's calendar with Alt+Down
(a screenshot FILE_calendar) and closes it, it clicks the second line of
the boxed menu on the character screen, the shell must find that line
reversed in the screen's dump and name it in the status line, it clicks
the check button "Hints" of the tool bar at the top, the shell must get
its command with detail 1 and answer "Hints: on" in the status line, the
screenshot (when asked)
shows the answers, it clicks the tab frame's second page, the shell must
report that page and answer in the status line (a screenshot
FILE_page2), it clicks the city "Bergen" in that page's tree, the shell
must get the selection and answer "City: Bergen" in the status line, which
the driver waits for, the driver closes the window,
and the shell and qv.exe must both end well with the window's close.

startbench: the client's start to its "O.K." with a configuration file
against -noqvc with the same settings, alternating, in one Wine session;
prints the best times and their ratio (the goal: within 1.3 times).

bench: runs the native comparison program (EXE), then the client against
"demopeer.py bench", in the same Wine session, and prints both times and
their ratio (the goal: the client within 2 times the native creation).

Exit status: 0 both sides ended well, 1 one of them failed or did not end
in time, 2 bad arguments, 77 the build has no qv.exe yet, or its qv.exe
cannot show a session yet (nothing was started). Every wait is bounded.
"""

import argparse
import json
import os
import queue
import re
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SKIP = 77

# Set while the build's qv.exe cannot show a session's form: every command
# then skips (status 77) with this text instead of starting a client whose
# form cannot be seen or clicked. Empty: it can.
PENDING = ""

# The fake login daemon takes any user and password; the password field of
# the connection text holds an encoded password, here 32 characters of the
# legacy encoded form, which decode to a password nobody checks.
DEMO_USER = "demo"
DEMO_PASSWORD_FIELD = "R" * 32
# The plain password a configuration file of the demonstration holds.
DEMO_PASSWORD = "demo-pw"
# What the driver types into the login dialog: a password with blanks,
# quotes, a comma, a backslash and a percent sign.
TYPED_USER = "ann"
TYPED_PASSWORD = 'p "w",\\7%s'


def find_qv(build):
    """The client program of the build, or None."""
    preferred = os.path.join(build, "ui", "qv", "client", "qv.exe")
    if os.path.isfile(preferred):
        return preferred
    # The build's Wine prefixes are left out: their drive Z: leads to the
    # whole file system.
    for folder, subfolders, files in os.walk(build):
        subfolders[:] = sorted(d for d in subfolders if d not in ("wine", "run", "prefix"))
        if "qv.exe" in files:
            return os.path.join(folder, "qv.exe")
    return None


def windows_path(path):
    """Wine maps drive Z: to the Unix root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_env(state, display=None):
    env = dict(os.environ)
    env.update(WINEPREFIX=os.path.join(state, "prefix"), WINEARCH="win64",
               WINEDEBUG=os.environ.get("QOR_WINEDEBUG", "-all"), WINEDLLOVERRIDES="mscoree,mshtml=")
    if display is None:
        try:
            with open(os.path.join(state, "display")) as f:
                display = f.read().strip()
        except OSError:
            display = None
    if display:
        env["DISPLAY"] = display
    return env


def make_root(root):
    """The client's environment root: what an installation holds and the
    start-up reads, the character-set layer's locale table."""
    os.makedirs(os.path.join(root, "lib"), exist_ok=True)
    with open(os.path.join(root, "lib", "xcs_locale6.2"), "w") as f:
        f.write("CP1252: CP1252, NULL\n")


def qv_env(env, port, root):
    """The client's settings without a configuration file: the server and
    its login in DS_AS (user, encoded password, remote environment, login
    protocol 1 = the login daemon, port, host, shell), the user in
    QOR_USER, the client's own environment root in QOR."""
    env = dict(env)
    env.update(QOR=windows_path(root), QOR_USER=DEMO_USER,
               DS_AS=":%s:%s:/qor@1:%d:127.0.0.1!qorshell" % (DEMO_USER, DEMO_PASSWORD_FIELD, port))
    return env


class Peer:
    """demopeer.py in a process of its own, its output lines in a queue."""

    def __init__(self, *args, env=None):
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "demopeer.py"), *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                     env=None if env is None else dict(os.environ, **env))
        self.lines = queue.Queue()
        self.errors = []
        self.pumps = [threading.Thread(target=self._pump, args=(self.proc.stdout, self.lines.put, True)),
                      threading.Thread(target=self._pump, args=(self.proc.stderr, self.errors.append, False))]
        for pump in self.pumps:
            pump.daemon = True
            pump.start()

    @staticmethod
    def _pump(stream, put, mark_end):
        for line in stream:
            put(line.rstrip("\n"))
        if mark_end:
            put(None)  # the peer's output ended

    def wait_line(self, pattern, timeout, client=None):
        """The first output line matching pattern, or None when the peer
        ended, the client (when given) ended, or the time passed first."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            try:
                line = self.lines.get(timeout=min(left, 0.5))
            except queue.Empty:
                if client is not None and client.poll() is not None:
                    return None
                continue
            if line is None:
                return None
            print("peer: %s" % line, flush=True)
            match = re.search(pattern, line)
            if match:
                return match

    def finish(self, timeout):
        status = finish(self.proc, timeout)
        for pump in self.pumps:
            pump.join(5)
        self.proc.stdout.close()
        self.proc.stderr.close()
        return status


def finish(proc, timeout):
    try:
        return proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return "timed out"


def start_qv(qv, env, qvc=None):
    """qv.exe with the configuration file QVC, else in the mode without one."""
    word = windows_path(qvc) if qvc else "-noqvc"
    return subprocess.Popen(["wine", qv, word], env=env, stdin=subprocess.DEVNULL)


def write_qvc(env, qv, path, port, login_dialog="NO"):
    """The demonstration's configuration file, written through the
    configuration object in the session's prefix (its library registered
    from beside qv.exe first): the login daemon on PORT, the demonstration
    user and password, the login dialog LOGIN_DIALOG ("NO": none). True
    when it was written."""
    library = os.path.join(os.path.dirname(qv), "qvc.dll")
    steps = [["wine", "regsvr32", "/s", windows_path(library)],
             ["wine", "cscript", "//nologo", windows_path(os.path.join(HERE, "qvc_write.js")),
              windows_path(path), str(port), DEMO_USER, DEMO_PASSWORD, login_dialog]]
    for step in steps:
        try:
            run = subprocess.run(step, env=env, capture_output=True, text=True, timeout=60,
                                 stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            print("%s did not end in time" % step[1], file=sys.stderr)
            return False
        if run.returncode != 0:
            print("%s failed (%s): %s %s" % (step[1], run.returncode, run.stdout.strip(),
                                             run.stderr.strip()), file=sys.stderr)
            return False
    if not os.path.isfile(path):
        print("the configuration file %s was not written" % path, file=sys.stderr)
        return False
    return True


def report(peer, peer_status, qv_status):
    print("qv.exe: %s, shell: %s" % (qv_status, peer_status), flush=True)
    if peer_status != 0 and peer.errors:
        print("\n".join(peer.errors[-60:]), file=sys.stderr)
    return 0 if peer_status == 0 and qv_status == 0 else 1


def run_demo(options, qv):
    with tempfile.TemporaryDirectory(prefix="qv-demo-") as root:
        return _run_demo(options, qv, root)


def screenshot(env, path):
    time.sleep(2)  # the first paint
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    shot = subprocess.run(["import", "-window", "root", "-display", env.get("DISPLAY", ""), path],
                          timeout=30, capture_output=True, text=True)
    if shot.returncode == 0:
        print("screenshot: %s" % os.path.abspath(path), flush=True)
    else:
        print("no screenshot: %s" % shot.stderr.strip(), file=sys.stderr)


def sibling(path, suffix):
    """PATH's name with _SUFFIX before its extension."""
    stem, ext = os.path.splitext(path)
    return "%s_%s%s" % (stem, suffix, ext)


def drive(options, step, *args, env=None):
    """One step of the driver program in the session: True when it did it."""
    try:
        run = subprocess.run([os.path.join(ROOT, "tools", "winerun"), options.state, options.drive, step,
                              *args], capture_output=True, text=True, timeout=90,
                             env=None if env is None else dict(os.environ, **env))
    except subprocess.TimeoutExpired:
        print("the driver's %s did not end in time" % step, file=sys.stderr)
        return False
    sys.stdout.write(run.stdout)
    if run.returncode != 0:
        print("the driver's %s failed (%s): %s" % (step, run.returncode, run.stderr.strip()),
              file=sys.stderr)
    return run.returncode == 0


def _run_demo(options, qv, root):
    make_root(root)
    record = os.path.join(root, "record.json")
    # With a configuration file the login daemon expects exactly the login
    # the client must send: the file's user and password, or with the
    # login dialog what the driver typed into it.
    expect = []
    login = None
    if options.qvc:
        login = (TYPED_USER, TYPED_PASSWORD) if options.login_dialog == "YES" \
            else (DEMO_USER, DEMO_PASSWORD)
        expect = ["--expect-user", login[0]]
    peer = Peer("demo", "--timeout", "30", "--duration", str(options.duration), "--record", record,
                *expect, env={"QOR_LOGIN_PASSWORD": login[1]} if login else None)
    listening = peer.wait_line(r"^listening on (\d+)$", 20)
    if not listening:
        return report(peer, peer.finish(5), "not started")
    env = qv_env(wine_env(options.state, options.display), int(listening.group(1)), root)
    qvc = None
    if options.qvc:
        qvc = os.path.join(root, "demo.qvc")
        if not write_qvc(env, qv, qvc, int(listening.group(1)), options.login_dialog):
            return report(peer, peer.finish(5), "no configuration file")
    client = start_qv(qv, env, qvc) if qvc else start_qv(qv, env)
    problems = []
    if options.login_dialog == "YES":
        # The user and password typed into the client's login dialog; the
        # password reaches the driver through its environment, never its
        # command line.
        if not drive(options, "login", TYPED_USER, env={"QOR_LOGIN_PASSWORD": TYPED_PASSWORD}):
            problems.append("the login dialog was not filled in")
        elif not peer.wait_line(r"^demo: logged in as %s$" % re.escape(TYPED_USER), 60, client):
            problems.append("the login daemon did not get the typed user and password")
    if problems:
        client.kill()
        finish(client, 10)
        for problem in problems:
            print("qvlaunch: %s" % problem, file=sys.stderr)
        peer.finish(10)
        if peer.errors:
            print("\n".join(peer.errors[-30:]), file=sys.stderr)
        return 1
    if login and options.login_dialog != "YES" and \
            not peer.wait_line(r"^demo: logged in as %s$" % re.escape(login[0]), 60, client):
        problems.append("the login daemon did not get the file's user and password")
    up = peer.wait_line(r"form is up", 90, client)
    if up is None and client.poll() is not None:
        print("qv.exe ended before the form was up", file=sys.stderr)
        return report(peer, peer.finish(5), client.poll())
    if up is None:
        print("the form did not come up in time", file=sys.stderr)
        client.kill()
        return report(peer, peer.finish(5), finish(client, 10))
    if options.drive:
        if problems:
            pass
        elif not drive(options, "click"):
            problems.append("the click was not sent")
        elif not peer.wait_line(r"^demo: DsNbuttonSelect from 105$", 30, client):
            problems.append("the shell did not get the click's event")
        elif not drive(options, "menu"):
            problems.append("the menu command was not chosen")
        elif not peer.wait_line(r"^demo: DsNmenuSelect 2$", 30, client):
            problems.append("the shell did not get the menu's event")
        # "Clear" asks in a message box; its "Clear" button empties the
        # fields.
        elif not drive(options, "confirm"):
            problems.append("the Clear button's message box was not answered")
        elif not peer.wait_line(r"^demo: confirm 1$", 30, client):
            problems.append("the shell did not get the message box's answer")
        # A right click on a bar of the chart: the shell hears set 1 and
        # button 3 and answers in the status line, which the driver waits
        # for. The session logged in through the dialog ends after the
        # first click.
        if problems or options.login_dialog == "YES":
            pass  # an earlier step failed: the chart is not tried
        elif not drive(options, "chart"):
            problems.append("the chart's bar was not clicked or not answered")
        elif not peer.wait_line(r"^demo: DsNbuttonRelease from 120 serie 1 point [1-3] button 3$", 30, client):
            problems.append("the shell did not get the bar's event")
        # A date typed into "Born" and the field left: the shell gets its
        # select event and then its value.
        if problems or options.login_dialog == "YES":
            pass  # an earlier step failed: the date is not tried
        elif not drive(options, "date"):
            problems.append("the date was not typed")
        elif not peer.wait_line(r"^demo: Born 1990:03:04:00:00:00$", 30, client):
            problems.append("the shell did not get the typed date")
        # The calendar of "Born" opened with Alt+Down through the session,
        # shown in a screenshot of its own, and closed again.
        if problems or options.login_dialog == "YES":
            pass
        elif not drive(options, "calendar-open"):
            problems.append("the date field's calendar did not open")
        else:
            if options.screenshot:
                screenshot(env, sibling(options.screenshot, "calendar"))
            if not drive(options, "calendar-close"):
                problems.append("the date field's calendar did not close")
        # A line of the boxed menu on the character screen clicked: the
        # shell highlights it, finds it reversed in the screen's dump and
        # answers in the status line, which the driver waits for.
        if problems or options.login_dialog == "YES":
            pass
        elif not drive(options, "cmenu"):
            problems.append("the boxed menu's line was not clicked or not answered")
        elif not peer.wait_line(r"^demo: menu line 2 highlighted$", 30, client):
            problems.append("the shell did not find the menu's line highlighted in the dump")
        # The check box and the radio box clicked: the shell hears each
        # change and shows it in the status line.
        if problems or options.login_dialog == "YES":
            pass  # an earlier step failed: the boxes are not tried
        elif not drive(options, "check"):
            problems.append("the check box or the radio button was not clicked or not answered")
        elif not peer.wait_line(r"^demo: Newsletter: yes$", 30, client):
            problems.append("the shell did not get the check box's event")
        elif not peer.wait_line(r"^demo: Contact: Mail$", 30, client):
            problems.append("the shell did not get the radio button's event")
        # The tool bar's check button clicked: the shell hears its command
        # with detail 1 (now checked) and answers in the status line.
        if problems or options.login_dialog == "YES":
            pass
        elif not drive(options, "tools"):
            problems.append("the tool bar's check button was not clicked or not answered")
        elif not peer.wait_line(r"^demo: tool bar command 5 detail 1$", 30, client):
            problems.append("the shell did not get the tool bar's event")
    if options.screenshot:
        screenshot(env, options.screenshot)
    # The tab frame's second page: the shell hears page 2 and answers in
    # the status line, which the driver waits for; a screenshot shows it.
    if options.drive and not problems and options.login_dialog != "YES":
        if not drive(options, "tab"):
            problems.append("the second tab was not clicked or not answered")
        elif not peer.wait_line(r"^demo: DsNtabSelect page 2$", 30, client):
            problems.append("the shell did not get the tab's event")
        elif options.screenshot:
            screenshot(env, sibling(options.screenshot, "page2"))
    # The tree on the second page: a click on a city, the shell's answer
    # in the status line, which the driver waits for (the page is shown
    # only by the session without the login dialog).
    if options.drive and not problems and options.login_dialog != "YES":
        if not drive(options, "tree"):
            problems.append("the tree's item was not clicked or not answered")
        elif not peer.wait_line(r"^demo: tree item 12$", 30, client):
            problems.append("the shell did not get the tree's selection")
    # The grid on the second page: an edit of its first cell, read back by
    # the shell and shown in the status line, which the driver waits for.
    if options.drive and not problems and options.login_dialog != "YES":
        if not drive(options, "grid"):
            problems.append("the grid's cell was not edited or not answered")
        elif not peer.wait_line(r'^demo: grid cell 1,1 "Redz"$', 30, client):
            problems.append("the shell did not read the grid's cell back")
        elif options.screenshot:
            screenshot(env, sibling(options.screenshot, "grid"))
    # The diagram on the second page: a click on its "Orders" box, the
    # shell's answer (the part recoloured, its name in the status line),
    # which the driver waits for.
    if options.drive and not problems and options.login_dialog != "YES":
        if not drive(options, "diagram"):
            problems.append("the diagram's part was not clicked or not answered")
        elif not peer.wait_line(r"^demo: diagram part 272$", 30, client):
            problems.append("the shell did not get the diagram's part")
        elif options.screenshot:
            screenshot(env, sibling(options.screenshot, "diagram"))
    if options.drive and not drive(options, "close"):
        problems.append("the window was not closed")
    peer_status = peer.finish((30 if options.drive else options.duration) + 60)
    status = report(peer, peer_status, finish(client, 30))
    try:
        with open(record) as f:
            recorded = json.load(f)
    except (OSError, ValueError):
        recorded = {}
    # The shell learns the configuration object's class name: the default
    # one without a file, the file's own class (or the default) with one.
    prog_id = dict((a[0], a[1]) for a in recorded.get("init_reply", []) if isinstance(a, list)
                   and len(a) == 2)
    prog_id = prog_id.get("DsNprogId", prog_id.get(210))
    print("the client's class name: %r" % (prog_id,), flush=True)
    if recorded and not (isinstance(prog_id, str) and prog_id.startswith("Tolm.Application")
                         and (qvc or prog_id == "Tolm.Application")):
        problems.append("the InitServer reply named the class %r" % (prog_id,))
    if options.drive:
        closed_by = recorded.get("closed_by")
        if closed_by != "window":
            problems.append("the session was not ended by the window's close (%s)" % closed_by)
    for problem in problems:
        print("qvlaunch: %s" % problem, file=sys.stderr)
    return 1 if problems else status


def run_bench(options, qv):
    native = subprocess.run([os.path.join(ROOT, "tools", "winerun"), options.state, options.native,
                             str(options.fields), "5"], capture_output=True, text=True, timeout=180)
    sys.stdout.write(native.stdout)
    found = re.search(r"best_ms=([\d.]+)", native.stdout)
    if native.returncode != 0 or not found:
        print("the native program failed (%s): %s" % (native.returncode, native.stderr), file=sys.stderr)
        return 1
    native_ms = float(found.group(1))
    with tempfile.TemporaryDirectory(prefix="qv-bench-") as root:
        make_root(root)
        return _run_bench(options, qv, root, native_ms)


def _run_bench(options, qv, root, native_ms):
    peer = Peer("bench", "--timeout", "60", "--fields", str(options.fields))
    listening = peer.wait_line(r"^listening on (\d+)$", 20)
    if not listening:
        return report(peer, peer.finish(5), "not started")
    client = start_qv(qv, qv_env(wine_env(options.state), int(listening.group(1)), root))
    burst = peer.wait_line(r"ms=([\d.]+)", 240, client)
    status = report(peer, peer.finish(60), finish(client, 30))
    if burst:
        client_ms = float(burst.group(1))
        print("form_bench fields=%d native_ms=%.3f client_ms=%.3f ratio=%.2f (goal: at most 2)"
              % (options.fields, native_ms, client_ms, client_ms / native_ms if native_ms > 0 else 0.0))
    return status


def run_startbench(options, qv):
    """Start-up to the client's "O.K.": with a configuration file against
    -noqvc with the same settings, alternating, in one Wine session."""
    with tempfile.TemporaryDirectory(prefix="qv-start-") as root:
        make_root(root)
        times = {"qvc": [], "noqvc": []}
        for _ in range(options.rounds):
            for mode in ("noqvc", "qvc"):
                peer = Peer("demo", "--timeout", "30", "--duration", "1")
                listening = peer.wait_line(r"^listening on (\d+)$", 20)
                if not listening:
                    return report(peer, peer.finish(5), "not started")
                port = int(listening.group(1))
                env = qv_env(wine_env(options.state), port, root)
                qvc = None
                if mode == "qvc":
                    qvc = os.path.join(root, "start.qvc")
                    if not write_qvc(env, qv, qvc, port):
                        return report(peer, peer.finish(5), "no configuration file")
                began = time.monotonic()
                client = start_qv(qv, env, qvc)
                acked = peer.wait_line(r"^demo: acknowledged$", 90, client)
                took = time.monotonic() - began
                status = report(peer, peer.finish(60), finish(client, 30))
                if not acked or status != 0:
                    print("the %s start did not reach the acknowledgement" % mode, file=sys.stderr)
                    return 1
                times[mode].append(took * 1000.0)
        best = {m: min(t) for m, t in times.items()}
        print("start_bench rounds=%d noqvc_ms=%.1f qvc_ms=%.1f ratio=%.2f (goal: at most 1.3)"
              % (options.rounds, best["noqvc"], best["qvc"], best["qvc"] / best["noqvc"]), flush=True)
        return 0


def main(argv=None):
    parser = argparse.ArgumentParser(prog="qvlaunch.py")
    sub = parser.add_subparsers(dest="command", required=True)
    demo = sub.add_parser("demo")
    bench = sub.add_parser("bench")
    startbench = sub.add_parser("startbench")
    sub.add_parser("find").add_argument("--build", required=True)
    for p in (demo, bench, startbench):
        p.add_argument("--build", required=True, help="the win32 build tree")
        p.add_argument("--state", required=True, help="the Wine session's state directory")
    demo.add_argument("--display", help="X display for the window (default: the session's Xvfb)")
    demo.add_argument("--screenshot", help="save the screen here once the form is up")
    demo.add_argument("--duration", type=float, default=600.0, help="end the session after S seconds")
    demo.add_argument("--qvc", action="store_true",
                      help="start qv.exe with a configuration file written through the object")
    demo.add_argument("--login-dialog", choices=("YES", "NO"), default="NO",
                      help="with --qvc: the file's login dialog; YES has the driver type the "
                      "user and password into it")
    demo.add_argument("--drive",
                      help="the driver program: click, menu, then close (the end-to-end check)")
    bench.add_argument("--native", required=True, help="the native comparison program")
    bench.add_argument("--fields", type=int, default=500)
    startbench.add_argument("--rounds", type=int, default=3)
    try:
        options = parser.parse_args(argv)
    except SystemExit as e:
        return 0 if e.code == 0 else 2
    qv = find_qv(options.build)
    if qv is None:
        print("qvlaunch: skipped: the build %s has no qv.exe yet (the client program is not built)"
              % os.path.abspath(options.build), flush=True)
        return SKIP
    if PENDING:
        print("qvlaunch: skipped: %s" % PENDING, flush=True)
        return SKIP
    print(qv if options.command == "find" else "qvlaunch: %s" % qv, flush=True)
    if options.command == "find":
        return 0
    if options.command == "startbench":
        return run_startbench(options, qv)
    return run_demo(options, qv) if options.command == "demo" else run_bench(options, qv)


if __name__ == "__main__":
    sys.exit(main())
