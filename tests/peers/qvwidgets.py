#!/usr/bin/env python3
"""Runs qv.exe under Wine against one of widgetpeer.py's sessions and
drives its widgets with qv_widgets_drive.exe (SendInput in the same Wine
session), checking that each input comes back to the shell as its event.

    qvwidgets.py gparts|scrolling|menus|combos|grid|dates|tree|buttons|applet|appobjects|filedialog --build DIR
                                 --state DIR --drive EXE [--screenshot FILE] [--helper EXE]
                                 [--help-file CHM]
    qvwidgets.py navigator --build DIR --state DIR --drive EXE --control DLL [--screenshot FILE]
    qvwidgets.py treebench --build DIR --state DIR --native EXE

scrolling: a click on the scroll bar's far arrow must come back as the
scroll bar's select event with reason 2 (a step forward) and the value one
step up; text typed into the first page's field, then a click on the
second tab, must come back as the field's report and after it the tab
frame's select event for page 2. The screenshot shows the second page.

menus: the text field's popup menu opened with a right click (the
screenshot shows it open) and its first command chosen with the keyboard
must come back as a menu select event with that item's value; the same
for the menu button's menu.

combos: a click on the drop-down list box's arrow opens its list (the
screenshot shows it open) and a click on its second item must come back as
the list box select event with that item's id; text typed into the drop-down
combo box must come back with reason 1 and item id -1 when a click moves the
focus to the combo box.

dates: a date typed into the empty date field of a window that asks for
extended events, and Tab, must come back as the field's extended event
with the value text "1990:03:04:00:00:00".

tree: a double click on the leaf Oslo must come back as the tree select
event {11, 1, 0} after its selection {11, 1, 3}; South expanded with the
keyboard as {2, 1, 1}, after which the cities the shell sends must appear
under it (the screenshot shows them); a right click on Bergen opens its
image set's menu, and its first command comes back as the menu select
event with value 51; the shell then selects Lisbon (DsNselectedId): the
real tree view must select it and the client report it as {21, 1, 3}
(the screenshot shows it selected under South).

gparts: the shell's queries of its graphics window must find the
rectangle at (40, 30), at most DsNsize parts in the window's area (none for
0 and a negative size, all five top-level parts for a huge one), the first,
last and next parts, the polygon's points without the odd last value and
the pie's geometry; a click on the rectangle must come back as the window's
button press at (40, 30) in its client coordinates, and the shell's
recolouring as the part's new colour (the screenshot shows the diagram);
a right click on the rectangle must open its popup menu, whose first item
comes back as the window's menu select (71), and a click on it in the help
mode the shell then starts as the window's help event naming part 231;
the three refused requests after it must each end in a fatal-error notice,
and the part placed after a composite's member must be the first part.

buttons: a click on the drawn button and one on the browse button must
come back as their button select events with their return values 61 and
62; the shell's message box that follows must show over the disabled
window (the screenshot shows it) and a click on its "Open" must come back
as its event with code 1.

treebench: runs the native comparison program (EXE: the same 10,000
items filled straight into a tree view), then the client against the
session's tree of 10,000 items in one data block, in the same Wine
session, and prints both times and their ratio (the goal: the client
within 2 times the bare tree view).

applet: an application object that starts the helper program (--helper,
the build's ts_apphelper.exe) must send its termination event with exit
code 4 and reason 6, and the object read back then holds status 0, reason 6
and exit code 4.

appobjects: the text the shell put on the clipboard must be read back
through the clipboard query, and the text of the form's field copied with
Ctrl+C after it; the help object the shell then creates on the compiled
help file (--help-file) must open the help window (the screenshot shows
it), and the button "Done" must make the shell destroy it.

filedialog: the save dialog that the shell's file object query opens must
be owned by the session's window, which it disables (the screenshot shows
it); "report.txt" typed into it and Enter must come back as the query's
answer with reason 1, count 1, the full name in the client's temporary
directory and "stringArray" holding "report.txt" and its NUL; the second
dialog, closed with Escape, must come back with reason 7 and the first
choice kept, though the shell destroyed the object while it was up.

navigator: the tests' navigator control (--control, a library entered in
the prefix as its class's in-process server for the session and taken out
after it) made by the client as the navigator widget's window (the screenshot shows
the control); the client has no configured server host name, so the widget
sets no property; a click in the control must come back as the widget's
extended event with company 3 and the control's empty texts (session ";",
query "").

All end with the window's close (treebench: the session's CloseServer). Exit status: 0 all came back and both
sides ended well, 1 otherwise, 2 bad arguments, 77 no qv.exe in the
build. Every wait is bounded.
"""

import argparse
import os
import queue
import re
import subprocess
import sys
import tempfile
import threading

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import qvlaunch  # noqa: E402

# (driver step, the peer line it must bring, a line that must come first,
# screenshot after the step)
SCROLLING = [
    ("scroll", r'^widgets: event DsNscrollbarSelect object 110 \{"action": 2, "value": 15\}$', None,
     False),
    ("type", None, None, False),
    ("tab", r'^widgets: event DsNtabSelect object 114 \{"button": 2\}$',
     r"^widgets: event DsNfieldSelect object 115 ", True),
]
MENUS = [
    ("popup-open", None, None, True),
    ("choose", r'^widgets: event DsNmenuSelect object 12[01] \{"button": 31\}$', None, False),
    ("button-open", None, None, False),
    ("choose", r'^widgets: event DsNmenuSelect object 12[23] \{"button": 41\}$', None, False),
]
COMBOS = [
    ("combo-open", None, None, True),
    ("combo-choose", r'^widgets: event DsNlistBoxSelect object 130 \{[^}]*"item_id": 2[,}]', None,
     False),
    ("combo-type", r'^widgets: event DsNlistBoxSelect object 131 \{[^}]*"item_id": (-1|4294967295), "reason": 1[,}]',
     None, False),
]
# grid: a click into the first cell, a typed letter and Tab come back as
# the grid's events for that cell, and the shell's read-back of the cell
# holds the edit.
GRID = [
    ("grid-edit", r'^widgets: event DsNgridEvent object 140 .*"column": 1, .*"row": 1[,}]', None, False),
    ("none", r'^widgets: grid cell 1,1 "redz"$', None, True),
]
# gridctl: a click on a check-box cell comes back as reason 11 with the
# cell's value; Down in a closed drop-down list cell as reason 12 at once;
# the shell's cell query of (2, 3) moves there and answers its whole list;
# a choice in the open list of (2, 3) as reason 12 at its close-up.
GRIDCTL = [
    ("gridctl-check", r'^widgets: event DsNgridEvent object 220 \{"bottom": [^}]*"column": 2, [^}]*"reason": 11, [^}]*"row": 1[,}]', None, False),
    ("gridctl-list", r'^widgets: event DsNgridEvent object 220 \{"bottom": [^}]*"column": 3, [^}]*"reason": 12, [^}]*"row": 1[,}]', None, True),
    # The whole cell list of (2, 3) after the move there: its column's
    # width, the drop-down control with its texts, the cell's text "Dark".
    ("none", r'^widgets: gridcell \{"DsNcolWidth": \[(\d+, )*100\], "DsNcontrol": 3, .*'
             r'"DsNenumArray": "4c696768740031004461726b003200", .*"DsNrowHeight": \[22(, 22)*\], '
             r'"DsNstringArray": "4461726b00", .*"DsNx": 160, "DsNy": 42\}$', None, False),
    # The second row's list opened by its button: Up to "Light" in the open
    # list and Enter come back as reason 12 when the list closes.
    ("gridctl-open", r'^widgets: event DsNgridEvent object 220 \{"bottom": [^}]*"column": 3, [^}]*"reason": 12, [^}]*"row": 2[,}]', None, False),
]
# dates: a date typed into the empty date field and Tab come back as the
# field's extended event carrying the value text.
DATES = [
    ("date-type", r'^widgets: ext_event DsNfieldSelect object 160 \{"DsNstring": "1990:03:04:00:00:00"\}$',
     None, True),
]
# tree: a double click on a leaf comes back as its select event with
# reason 0, a node the user expands with reason 1 (the driver then waits
# for the children the shell sends), an item's popup command as the menu
# select event with the item's value; the shell's selection of an item
# selects it in the tree view and comes back with reason 3.
TREE = [
    ("tree-leaf", r'^widgets: event DsNtreeSelect object 195 \{"item_id": 11, "reason": 0, "selCount": 1\}$',
     r'^widgets: event DsNtreeSelect object 195 \{"item_id": 11, "reason": 3, ', False),
    ("tree-expand", r'^widgets: event DsNtreeSelect object 195 \{"item_id": 2, "reason": 1, "selCount": 1\}$',
     None, False),
    ("tree-popup", None, None, False),
    ("choose", r'^widgets: event DsNmenuSelect object 195 \{"button": 51\}$', None, False),
    ("tree-selected", r'^widgets: event DsNtreeSelect object 195 \{"item_id": 21, "reason": 3, "selCount": 1\}$',
     None, True),
]
# buttons: a drawn button's and a browse button's click come back as their
# events; the message box the shell then shows comes back with the code of
# the button clicked.
BUTTONS = [
    ("drawn-click", r'^widgets: event DsNbuttonSelect object 178 \{"button": 61[,}]', None, False),
    ("browse-click", r'^widgets: event DsNbuttonSelect object 180 \{"button": 62[,}]', None, False),
    ("box-open", None, None, True),
    ("box-answer", r'^widgets: event DsNbuttonSelect object 181 \{"button": 1[,}]', None, False),
]
# applet: the started helper's end comes back as the termination event.
APPLET = [
    ("none", r'^widgets: event DsNtermination object 210 \{"exitcode": 4, "reason": 6\}$', None, True),
    ("none", r'^widgets: applet \{"DsNexitCode": 4, "DsNreason": 6, "DsNstatus": 0\}$', None, False),
]
# appobjects: the clipboard both ways, the help object.
APPOBJECTS = [
    ("none", r'^widgets: clipboard "put by the shell" error 0$', None, False),
    ("copy-field", r'^widgets: clipboard "copied from the form" error 0$', None, False),
    ("help-open", None, None, True),
    ("help-done", r'^widgets: help object destroyed$', None, False),
]
# filedialog: the save dialog of the file object's query, chosen, then
# cancelled.
FILEDIALOG = [
    ("file-open", None, None, True),
    ("file-type", r'^widgets: file reason 1 error 0 count 1 name "[A-Za-z]:\\\\.*\\\\report\.txt" '
                  r'names \["report\.txt"\]$', None, False),
    ("file-cancel", r'^widgets: file reason 7 error 0 count 1 name null names \["report\.txt"\]$',
     None, False),
]
# gparts: the shell's queries of the graphics window and its parts, then a
# click on the rectangle comes back as the window's button press in client
# coordinates, and the shell's recolouring of the part under it; a right
# click's popup command and a help-mode click on the part.
GPARTS = [
    ("none", r'^widgets: gquery \{"DsNsubObject": 231\}$', None, False),
    ("none", r'^widgets: gquery \{"DsNsize": 0, "DsNstatusArray": \[\], "DsNsubObjectArray": \[\]\}$',
     None, False),
    ("none", r'^widgets: gquery \{"DsNsize": 1, "DsNstatusArray": \[\d+\], "DsNsubObjectArray": \[231\]\}$',
     None, False),
    ("none", r'^widgets: gquery \{"DsNsize": 5, "DsNstatusArray": \[[\d, ]+\], '
             r'"DsNsubObjectArray": \[231, 232, 237, 235, 236\]\}$', None, False),
    ("none", r'^widgets: gquery \{"DsNsize": 0, "DsNstatusArray": \[\], "DsNsubObjectArray": \[\]\}$',
     None, False),
    ("none", r'^widgets: gquery \{"DsNfirstSubObject": 231, "DsNlastSubObject": 236, '
             r'"DsNnextSubObject": 237\}$', None, False),
    ("none", r'^widgets: gpart 234 \{"DsNpointArray": \[120, 90, 180, 90, 150, 140\]\}$', None, False),
    ("none", r'^widgets: gpart 235 \{"DsNangle": 0, "DsNrotation": 90, "DsNwidth": 60, "DsNx": 200\}$',
     None, True),
    ("gpart-click", r'^widgets: event DsNbuttonPress object 230 \{.*"x": 40, "y": 30[,}]', None, False),
    ("none", r'^widgets: gquery \{"DsNsubObject": 231\}$', None, False),
    ("none", r'^widgets: gpart 231 \{"DsNgcFillColor": 12582912\}$', None, False),
    # A right click over the rectangle opens its popup menu; its first item
    # comes back as the window's menu select. In the help mode the shell
    # then starts, a click on the rectangle names it in the help event.
    ("gpart-menu", r'^widgets: event DsNmenuSelect object 230 \{"button": 71\}$', None, False),
    ("gpart-help", r'^widgets: event DsNhelpEvent object 230 \{"column": (-1|4294967295), "reason": 1, '
                   r'"returnVal": 231, "row": (-1|4294967295)\}$', None, False),
    # The refusals: a reference inside the composite places the new part
    # first; a child is not destroyed, a rectangle not dissolved.
    ("none", r'^widgets: fatal for process', None, False),
    ("none", r'^widgets: fatal for process', None, False),
    ("none", r'^widgets: fatal for process', None, False),
    ("none", r'^widgets: gquery \{"DsNfirstSubObject": 238\}$', None, False),
]
# navigator: the control's event from a real click. The session's client
# has no configured server host name (its server comes from DS_AS), so
# the widget sets no property and reports: the event carries the
# control's empty properties.
NAVIGATOR = [
    ("nav-click", r'^widgets: ext_event DsNnavigatorEvent object 255 \{"DsNcompany": 3, '
                  r'"DsNquery": "", "DsNsession": ";"\}$', None, True),
]
STEPS = {"navigator": NAVIGATOR, "gparts": GPARTS, "filedialog": FILEDIALOG, "appobjects": APPOBJECTS, "applet": APPLET, "scrolling": SCROLLING, "menus": MENUS, "combos": COMBOS, "grid": GRID, "gridctl": GRIDCTL, "dates": DATES, "tree": TREE, "buttons": BUTTONS}


def wait_in_order(peer, expect, first, client):
    """Waits for EXPECT; with FIRST, a line matching it must come before."""
    seen_first = first is None
    while True:
        line = peer.wait_line(r".", 30, client)
        if line is None:
            return "the shell did not get %s" % expect
        text = line.string
        if first and re.search(first, text):
            seen_first = True
        if re.search(expect, text):
            return None if seen_first else "%s came without %s before it" % (expect, first)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="qvwidgets.py")
    parser.add_argument("form", choices=sorted(STEPS) + ["treebench"])
    parser.add_argument("--build", required=True)
    parser.add_argument("--state", required=True)
    parser.add_argument("--drive")
    parser.add_argument("--native")
    parser.add_argument("--screenshot")
    parser.add_argument("--helper")
    parser.add_argument("--help-file")
    parser.add_argument("--control")
    try:
        options = parser.parse_args(argv)
    except SystemExit as e:
        return 0 if e.code == 0 else 2
    if (options.form == "treebench") != (options.native is not None) or \
            (options.form != "treebench" and not options.drive):
        print("qvwidgets: treebench takes --native, the forms --drive", file=sys.stderr)
        return 2
    qv = qvlaunch.find_qv(options.build)
    if qv is None:
        print("qvwidgets: skipped: the build has no qv.exe yet", flush=True)
        return qvlaunch.SKIP
    if (options.form == "navigator") != (options.control is not None):
        print("qvwidgets: the navigator session, and it alone, takes --control", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="qv-widgets-") as root:
        if options.form == "treebench":
            return tree_bench(options, qv, root)
        if options.form == "navigator":
            return navigator_session(options, qv, root)
        return session(options, qv, root)


def navigator_session(options, qv, root):
    """The session with the test control entered in the prefix, and taken
    out again whatever the outcome (other tests expect no control)."""
    library = "Z:" + os.path.abspath(options.control).replace("/", "\\")
    if not qvlaunch.drive(options, "nav-register", library):
        return 1
    try:
        return session(options, qv, root)
    finally:
        if not qvlaunch.drive(options, "nav-unregister", library):
            print("qvwidgets: the test control stays registered", file=sys.stderr)


def tree_bench(options, qv, root):
    native = subprocess.run([os.path.join(qvlaunch.ROOT, "tools", "winerun"), options.state,
                             options.native, "100", "99", "5"], capture_output=True, text=True,
                            timeout=180)
    sys.stdout.write(native.stdout)
    found = re.search(r"best_ms=([\d.]+)", native.stdout)
    if native.returncode != 0 or not found:
        print("qvwidgets: the native program failed (%s): %s" % (native.returncode, native.stderr),
              file=sys.stderr)
        return 1
    native_ms = float(found.group(1))
    qvlaunch.make_root(root)
    peer = WidgetPeer("treebench", "--timeout", "60")
    listening = peer.wait_line(r"^listening on (\d+)$", 20)
    if not listening:
        return qvlaunch.report(peer, peer.finish(5), "not started")
    env = qvlaunch.qv_env(qvlaunch.wine_env(options.state), int(listening.group(1)), root)
    client = qvlaunch.start_qv(qv, env)
    burst = peer.wait_line(r"^tree_burst .*ms=([\d.]+)", 240, client)
    status = qvlaunch.report(peer, peer.finish(60), qvlaunch.finish(client, 30))
    if not burst:
        return status or 1
    client_ms = float(burst.group(1))
    print("tree_bench items=10000 native_ms=%.3f client_ms=%.3f ratio=%.2f (goal: at most 2)"
          % (native_ms, client_ms, client_ms / native_ms if native_ms > 0 else 0.0), flush=True)
    return status


class WidgetPeer(qvlaunch.Peer):
    """widgetpeer.py in a process of its own, its output lines in a queue."""

    def __init__(self, *args):  # noqa: the same pumps as qvlaunch.Peer's
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "widgetpeer.py"), *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.errors = []
        self.pumps = [threading.Thread(target=self._pump, args=(self.proc.stdout, self.lines.put, True)),
                      threading.Thread(target=self._pump, args=(self.proc.stderr, self.errors.append, False))]
        for pump in self.pumps:
            pump.daemon = True
            pump.start()


def session(options, qv, root):
    qvlaunch.make_root(root)
    extra = []
    if options.helper:
        # Wine's drive Z: is the machine's root.
        extra = ["--helper", "Z:" + os.path.abspath(options.helper).replace("/", "\\")]
    if options.help_file:
        extra += ["--help-file", "Z:" + os.path.abspath(options.help_file).replace("/", "\\")]
    peer = WidgetPeer(options.form, "--timeout", "30", "--duration", "120", *extra)
    listening = peer.wait_line(r"^listening on (\d+)$", 20)
    if not listening:
        return qvlaunch.report(peer, peer.finish(5), "not started")
    env = qvlaunch.qv_env(qvlaunch.wine_env(options.state), int(listening.group(1)), root)
    client = qvlaunch.start_qv(qv, env)
    if peer.wait_line(r"^widgets: the window is up$", 90, client) is None:
        print("qvwidgets: the window did not come up", file=sys.stderr)
        client.kill()
        return qvlaunch.report(peer, peer.finish(5), qvlaunch.finish(client, 10))
    problems = []
    for step, expect, first, shot in STEPS[options.form]:
        if step != "none" and not qvlaunch.drive(options, step):
            problems.append("the driver's %s failed" % step)
            break
        if expect:
            problem = wait_in_order(peer, expect, first, client)
            if problem:
                problems.append(problem)
                break
        if shot and options.screenshot:
            qvlaunch.screenshot(env, options.screenshot)
    if not qvlaunch.drive(options, "close"):
        problems.append("the window was not closed")
    status = qvlaunch.report(peer, peer.finish(60), qvlaunch.finish(client, 30))
    for problem in problems:
        print("qvwidgets: %s" % problem, file=sys.stderr)
    return 1 if problems else status


if __name__ == "__main__":
    sys.exit(main())
