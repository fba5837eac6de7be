#!/usr/bin/env python3
"""Runs qv.exe under Wine against cwinpeer.py's session and drives its
character window with qv_cwin_drive.exe (SendInput in the same Wine
session).

    qvcwin.py --build DIR --state DIR --drive EXE [--screenshot FILE]
    qvcwin.py --build DIR --state DIR --bench N --native EXE

With --bench (the benchmark) it writes cwinpeer.py's N benchmark screens
to a file, runs EXE (bench_ts_cells_gdi.exe: the same screens' runs painted
with ExtTextOut into a plain window) on it, then times the client through
cwinpeer.py --bench N in the same Wine session, and prints
"cwin_bench screens=N plain_ms=P client_ms=C ratio=R (goal: at most 2)".
A missed goal is printed, not a failure.

It checks that the client refuses the three windows of bad size, reporting
the bounds; that GetCWindow answers the cursor and the size; that the
GetObject dump holds the form's text; that a click on a cell comes back as
the character window's button press with the cell in the window and on
the base (1-based, the base's 2 columns and 1 row further on; the exact
cell under the clicked pixel by the main window's cell size), that the
dump is the golden bytes, that a press on the window moved and released
right of it brings no motion and the release to the window, that a click
still comes back under the shell's mask of press, release and key, that
the cursor's cell is drawn as an underline and, after the key, as a block,
and a typed
key as the base's key press (on the main window that owns the base); then it closes the window. The screenshot shows the
form.

Exit status: 0 all came back and both sides ended well, 1 otherwise, 2
bad arguments, 77 no qv.exe in the build. Every wait is bounded.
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

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import cwinpeer  # noqa: E402
import qvlaunch  # noqa: E402

# The client's reports of the refused windows.
BOUNDS = [r"DsNrows=0 out of range \(1,500\)", r"DsNrows=501 out of range \(1,500\)",
          r"DsNcolumns=1001 out of range \(1,1000\)"]
# Texts of the form the dump must hold.
FORM_TEXTS = ["Customer", "Name: ", "Smith", "Total", "42", "In a box"]
CLICK = (100, 100)  # a pixel of the base inside the window for any usual cell size
# The window's cells as the GetObject dump carries them: per row the
# attribute codes (ESC and a digit: foreground 7 for the border and the
# text, 3 for the title, 0 at each row's end), the line codes 0x80 to 0x89,
# 0x8D/0x8B around the nibble-attributed name, 0x8F around the reversed
# text in the box and 0x93 on the underlined cursor cell, each row ended by
# CR LF.
_H = "\x88"
_SIDE = "\x1b7\x89" + " " * 58 + "\x89\x1b0\r\n"
GOLDEN_CELLS = "".join([
    "\x1b7\x80" + _H * 58 + "\x81\x1b0\r\n",
    "\x1b7\x89 \x1b3Customer\x1b7" + " " * 49 + "\x89\x1b0\r\n",
    "\x1b7\x89" + " " * 29 + "\x80" + _H * 18 + "\x81" + " " * 9 + "\x89\x1b0\r\n",
    "\x1b7\x89 Name: \x8dSmith\x8b" + " " * 17 + "\x89" + " " * 18 + "\x89" + " " * 9 + "\x89\x1b0\r\n",
    "\x1b7\x89" + " " * 29 + "\x89 \x8f\x1b0In a box\x8b\x1b7" + " " * 9 + "\x89" + " " * 9 + "\x89\x1b0\r\n",
    "\x1b7  Total" + " " * 13 + "42" + " " * 8 + "\x89" + " " * 18 + "\x89" + " " * 9 + "\x89\x1b0\r\n",
    "\x1b7\x89" + " " * 29 + "\x89" + " " * 18 + "\x89" + " " * 9 + "\x89\x1b0\r\n",
    "\x1b7\x89" + " " * 29 + "\x82" + _H * 18 + "\x83" + " " * 9 + "\x89\x1b0\r\n",
    _SIDE * 2,
    # The underline cursor at row 10, column 5.
    "\x1b7\x89    \x93 \x8b" + " " * 53 + "\x89\x1b0\r\n",
    _SIDE * 5,
    "\x1b7\x89 \x80\x88\x84\x88\x81" + " " * 52 + "\x89\x1b0\r\n",
    _SIDE * 2,
    "\x1b7\x82" + _H * 58 + "\x83\x1b0\r\n",
]).encode("latin-1")


class Peer(qvlaunch.Peer):
    """cwinpeer.py in a process of its own, its output lines in a queue."""

    def __init__(self, *args):  # noqa: the same pumps as qvlaunch.Peer's
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "cwinpeer.py"), *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.errors = []
        self.pumps = [threading.Thread(target=self._pump, args=(self.proc.stdout, self.lines.put, True)),
                      threading.Thread(target=self._pump, args=(self.proc.stderr, self.errors.append, False))]
        for pump in self.pumps:
            pump.daemon = True
            pump.start()


class Client:
    """qv.exe with its output kept, for the reports it writes."""

    def __init__(self, qv, env):
        self.proc = subprocess.Popen(["wine", qv, "-noqvc"], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                     errors="replace")
        self.output = []
        self.pump = threading.Thread(target=self._pump, daemon=True)
        self.pump.start()

    def _pump(self):
        for line in self.proc.stdout:
            self.output.append(line.rstrip("\n"))
            print("qv: %s" % line.rstrip("\n"), flush=True)

    def poll(self):
        return self.proc.poll()

    def kill(self):
        self.proc.kill()


LAST_OUTPUT = [""]  # the driver's output of its last step


def drive(options, *step):
    try:
        run = subprocess.run([os.path.join(qvlaunch.ROOT, "tools", "winerun"), options.state,
                              options.drive, *step], capture_output=True, text=True, timeout=90)
    except subprocess.TimeoutExpired:
        print("the driver's %s did not end in time" % step[0], file=sys.stderr)
        return False
    sys.stdout.write(run.stdout)
    LAST_OUTPUT[0] = run.stdout
    if run.returncode != 0:
        print("the driver's %s failed (%s): %s" % (step[0], run.returncode, run.stderr.strip()),
              file=sys.stderr)
    return run.returncode == 0


def event_fields(peer, name, client, obj=cwinpeer.CWIN):
    line = peer.wait_line(r"^widgets: event %s object %d (\{.*\})$" % (name, obj), 30, client)
    return json.loads(line.group(1)) if line else None


def lines_until(peer, pattern, client):
    """The shell's lines up to the first matching PATTERN (None without it)."""
    seen = []
    while True:
        line = peer.wait_line(r".", 30, client)
        if line is None:
            return None
        seen.append(line.string)
        if re.search(pattern, line.string):
            return seen


def event_pattern(name, obj=cwinpeer.CWIN):
    return r"^widgets: event %s object %d (\{.*\})$" % (name, obj)


def check_click(fields, box=None, at=CLICK):
    if fields is None:
        return "the shell did not get the button press"
    x, y = fields.get("x", 0), fields.get("y", 0)
    if box:
        # The cell under the pixel, 1-based, on the base and in the window.
        base = (at[0] // box[0] + 1, at[1] // box[1] + 1)
        if (x, y) != (base[0] - cwinpeer.AT_COLUMN, base[1] - cwinpeer.AT_ROW):
            return "the press's cell %d,%d is not the cell %d,%d under pixel %d,%d of %dx%d cells" \
                % (x, y, base[0] - cwinpeer.AT_COLUMN, base[1] - cwinpeer.AT_ROW, at[0], at[1],
                   box[0], box[1])
    if not (1 <= x <= cwinpeer.COLUMNS and 1 <= y <= cwinpeer.ROWS):
        return "the press's cell %d,%d is not a cell of the window" % (x, y)
    if (fields.get("root_x"), fields.get("root_y")) != (x + cwinpeer.AT_COLUMN, y + cwinpeer.AT_ROW):
        return "the press's base cell %s,%s is not the window's cell %d,%d moved by the window's place" \
            % (fields.get("root_x"), fields.get("root_y"), x, y)
    if fields.get("button") != 1:
        return "the press names button %s" % fields.get("button")
    return None


def check_cursor(output, block):
    """The driver's lit pixels of the cursor cell: a block lights the top
    half as well, an underline only the bottom row."""
    lit = re.search(r"lit top=(\d+) bottom=(\d+)", output)
    if not lit:
        return "no pixels of the cursor's cell"
    top, bottom = int(lit.group(1)), int(lit.group(2))
    if bottom == 0 or (top > 0) != block:
        return "the %s cursor is not drawn so (top %d, bottom %d lit)" \
            % ("block" if block else "underline", top, bottom)
    return None


# Windows takes two presses within this many seconds for a double click.
DOUBLE_CLICK_GAP = 0.8


def session(options, qv, root):
    qvlaunch.make_root(root)
    peer = Peer("--timeout", "30", "--duration", "120")
    listening = peer.wait_line(r"^listening on (\d+)$", 20)
    if not listening:
        return qvlaunch.report(peer, peer.finish(5), "not started")
    env = qvlaunch.qv_env(qvlaunch.wine_env(options.state), int(listening.group(1)), root)
    client = Client(qv, env)
    problems = []
    for obj, _rows, _columns in cwinpeer.REFUSED:
        if peer.wait_line(r"^cwin: refused %d$" % obj, 90, client) is None:
            problems.append("window %d was not refused" % obj)
            break
    answers = {}
    for _ in range(2 if not problems else 0):
        line = peer.wait_line(r"^cwin: reply GetCWindow (\d+) (\{.*\})$", 30, client)
        if line:
            answers[int(line.group(1))] = json.loads(line.group(2))
    want = {11: {"DsNrow": 10, "DsNcolumn": 5}, 30: {"DsNrows": 20, "DsNcolumns": 60}}
    if not problems and answers != want:
        problems.append("GetCWindow answered %s, not %s" % (answers, want))
    cells = None if problems else peer.wait_line(r"^cwin: cells (\".*\")$", 30, client)
    text = json.loads(cells.group(1)) if cells else ""
    for piece in FORM_TEXTS:
        if piece not in text:
            problems.append("the dump lacks %r" % piece)
    if cells and text.encode("latin-1") != GOLDEN_CELLS:
        problems.append("the dump is not the golden bytes: %r" % text)
    base_line = None if problems else peer.wait_line(r"^cwin: base (\d+) (\d+)$", 30, client)
    base_cells = (int(base_line.group(1)), int(base_line.group(2))) if base_line else None
    if not problems and not (base_cells and base_cells[0] > 0 and base_cells[1] > 0):
        problems.append("no size of the character screen from the main window")
    if problems or peer.wait_line(r"^cwin: the window is up$", 30, client) is None:
        print("qvcwin: the window did not come up", file=sys.stderr)
        client.kill()
        qvlaunch.report(peer, peer.finish(5), qvlaunch.finish(client.proc, 10))
        for problem in problems:
            print("qvcwin: %s" % problem, file=sys.stderr)
        return 1
    output = "\n".join(client.output)
    for bound in BOUNDS:
        if not re.search(bound, output):
            problems.append("the client did not report %s" % bound.replace("\\", ""))
    if options.screenshot:
        qvlaunch.screenshot(env, options.screenshot)
    # The underline cursor at the window's row 10, column 5: its cell's
    # bottom row lit, its top half dark.
    cursor_cell = (str(cwinpeer.AT_ROW + 10), str(cwinpeer.AT_COLUMN + 5))
    if drive(options, "cell", *cursor_cell):
        problem = check_cursor(LAST_OUTPUT[0], block=False)
        if problem:
            problems.append(problem)
    else:
        problems.append("the driver could not read the cursor's cell")
    box = None
    if drive(options, "click", *map(str, CLICK)):
        # The cell size: the base's pixels over its cells, as the driver
        # measured the base's window.
        pixels = re.search(r"base \S+ of (\d+) x (\d+)", LAST_OUTPUT[0])
        if pixels and base_cells:
            box = (int(pixels.group(1)) // base_cells[0], int(pixels.group(2)) // base_cells[1])
        else:
            problems.append("no size of the base's window from the driver")
        problem = check_click(event_fields(peer, "DsNbuttonPress", client), box)
        if problem:
            problems.append(problem)
        elif event_fields(peer, "DsNbuttonRelease", client) is None:
            problems.append("the shell did not get the click's release")
    else:
        problems.append("the driver's click failed")
    # Pressed on the window, moved and released right of it: no motion,
    # the release to the window that holds the grab.
    far = ((cwinpeer.AT_COLUMN + cwinpeer.COLUMNS) * box[0] + box[0] // 2 + 1, CLICK[1]) if box \
        else None
    if problems:
        pass
    elif time.sleep(DOUBLE_CLICK_GAP) or drive(options, "drag", *map(str, CLICK + far)):
        seen = lines_until(peer, event_pattern("DsNbuttonRelease"), client)
        if seen is None:
            problems.append("the shell did not get the drag's release")
        else:
            if not any(re.search(event_pattern("DsNbuttonPress"), line) for line in seen):
                problems.append("the shell did not get the drag's press")
            if any("DsNmotionNotify" in line for line in seen):
                problems.append("motion outside the window came back: %s" % seen)
    else:
        problems.append("the driver's drag failed")
    # The shell's own mask of press, release and key keeps the pointer
    # events.
    if problems:
        pass
    elif peer.wait_line(r"^cwin: mask 11$", 30, client) is None:
        problems.append("the shell did not set the mask")
    elif time.sleep(DOUBLE_CLICK_GAP) or drive(options, "click", *map(str, CLICK)):
        if check_click(event_fields(peer, "DsNbuttonPress", client), box):
            problems.append("no press under the shell's mask 0xB")
        elif event_fields(peer, "DsNbuttonRelease", client) is None:
            problems.append("no release under the shell's mask 0xB")
    else:
        problems.append("the driver's third click failed")
    if drive(options, "key"):
        # The base holds the focus after the click; its key press goes out
        # on the main window that owns it, with the character typed.
        if event_fields(peer, "DsNkeyPress", client, cwinpeer.MAIN) != {"key": ord("a"), "state": 0}:
            problems.append("the shell did not get the base's key press of a")
    else:
        problems.append("the driver's key failed")
    # After the key the shell asks for the block cursor: the whole cell lit.
    if problems:
        pass
    elif peer.wait_line(r"^cwin: block cursor$", 30, client) is None:
        problems.append("the shell did not ask for the block cursor")
    elif drive(options, "cell", *cursor_cell):
        problem = check_cursor(LAST_OUTPUT[0], block=True)
        if problem:
            problems.append(problem)
    else:
        problems.append("the driver could not read the cursor's cell")
    if not drive(options, "close"):
        problems.append("the window was not closed")
    status = qvlaunch.report(peer, peer.finish(60), qvlaunch.finish(client.proc, 30))
    for problem in problems:
        print("qvcwin: %s" % problem, file=sys.stderr)
    return 1 if problems else status


def bench(options, qv, root):
    qvlaunch.make_root(root)
    screens = os.path.join(root, "screens.bin")
    with open(screens, "wb") as f:
        for n in range(options.bench):
            data = cwinpeer.bench_screen(n)
            f.write(len(data).to_bytes(4, "little") + data)
    try:
        plain = subprocess.run([os.path.join(qvlaunch.ROOT, "tools", "winerun"), options.state,
                                options.native, qvlaunch.windows_path(screens), "3"],
                               capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        print("qvcwin: the plain program did not end in time", file=sys.stderr)
        return 1
    sys.stdout.write(plain.stdout)
    found = re.search(r"best_ms=([\d.]+)", plain.stdout)
    if plain.returncode != 0 or not found:
        print("qvcwin: the plain program failed (%s): %s" % (plain.returncode, plain.stderr),
              file=sys.stderr)
        return 1
    plain_ms = float(found.group(1))
    peer = Peer("--timeout", "60", "--duration", "1", "--bench", str(options.bench))
    listening = peer.wait_line(r"^listening on (\d+)$", 20)
    if not listening:
        return qvlaunch.report(peer, peer.finish(5), "not started")
    env = qvlaunch.qv_env(qvlaunch.wine_env(options.state), int(listening.group(1)), root)
    client = Client(qv, env)
    base = peer.wait_line(r"^cwin: base (\d+) (\d+)$", 90, client)
    burst = peer.wait_line(r"^cwin: bench screens=(\d+) bytes=(\d+) ms=([\d.]+)$", 120, client)
    if burst and options.screenshot:
        qvlaunch.screenshot(env, options.screenshot)
    status = qvlaunch.report(peer, peer.finish(60), qvlaunch.finish(client.proc, 30))
    if not burst:
        print("qvcwin: the client did not answer the burst", file=sys.stderr)
        return 1
    if base and (int(base.group(1)), int(base.group(2))) < (cwinpeer.BENCH_COLUMNS, cwinpeer.BENCH_ROWS):
        print("qvcwin: note: the base shows %s x %s cells, less than the window"
              % (base.group(1), base.group(2)), flush=True)
    client_ms = float(burst.group(3))
    print("cwin_bench screens=%d bytes=%s plain_ms=%.3f client_ms=%.3f ratio=%.2f (goal: at most 2)"
          % (options.bench, burst.group(2), plain_ms, client_ms,
             client_ms / plain_ms if plain_ms > 0 else 0.0), flush=True)
    return status


def main(argv=None):
    parser = argparse.ArgumentParser(prog="qvcwin.py")
    parser.add_argument("--build", required=True)
    parser.add_argument("--state", required=True)
    parser.add_argument("--drive")
    parser.add_argument("--screenshot")
    parser.add_argument("--bench", type=int, default=0, metavar="N")
    parser.add_argument("--native", help="the plain painting program of the benchmark")
    try:
        options = parser.parse_args(argv)
    except SystemExit as e:
        return 0 if e.code == 0 else 2
    if options.bench and not (0 < options.bench <= 10000 and options.native):
        print("qvcwin: --bench takes 1..10000 screens and --native", file=sys.stderr)
        return 2
    if not options.bench and not options.drive:
        print("qvcwin: --drive is needed", file=sys.stderr)
        return 2
    qv = qvlaunch.find_qv(options.build)
    if qv is None:
        print("qvcwin: skipped: the build has no qv.exe yet", flush=True)
        return qvlaunch.SKIP
    with tempfile.TemporaryDirectory(prefix="qv-cwin-") as root:
        return bench(options, qv, root) if options.bench else session(options, qv, root)


if __name__ == "__main__":
    sys.exit(main())
