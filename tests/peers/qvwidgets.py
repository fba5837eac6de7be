#!/usr/bin/env python3
"""Runs qv.exe under Wine against one of widgetpeer.py's sessions and
drives its widgets with qv_widgets_drive.exe (SendInput in the same Wine
session), checking that each input comes back to the shell as its event.

    qvwidgets.py gparts|scrolling|menus|combos|grid|gridpage|dates|tree|buttons|applet|appobjects|filedialog|bars --build DIR
                                 --state DIR --drive EXE [--screenshot FILE] [--helper EXE]
                                 [--help-file CHM]
    qvwidgets.py navigator --build DIR --state DIR --drive EXE --control DLL [--screenshot FILE]
    qvwidgets.py oleserver --build DIR --state DIR --drive EXE --client EXE
    qvwidgets.py olesite --build DIR --state DIR --drive EXE --object DLL [--screenshot FILE]
    qvwidgets.py treebench --build DIR --state DIR --native EXE
    qvwidgets.py gridbench --build DIR --state DIR --native EXE --drive EXE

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

gridpage: in a window in page mode, a click into a grid cell and text
typed into it must send nothing; a click on the button "Save" must then bring the
grid's move to the cell and its value with the text "redz" as extended
events, before the button's event (the screenshot shows the edit).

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

gridbench: runs the native comparison program (EXE: a bare list view in
report mode filled with the same 10,000 x 10 texts in blocks of 500 rows,
each block painted) and the client against the session's grid of 10,000
rows of the list view's row height filled by the shell in blocks of 500
rows, in the same Wine session;
the driver then scrolls each from end to end page by page, each page
painted, from its own process. Prints the fill and scroll times of both
sides and the ratios (the goal: the client within 2 times the list view);
the goal is reported, not enforced.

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
the prefix as its class's in-process server for the sessions and taken out
after them) made by the client as the navigator widget's window (the
screenshot shows the control with its address, FILE_plain the second
session's). Two sessions: the first client is started
with a configuration file (server host 127.0.0.1, user "demo"), so the
widget gives the control its properties, and a click in the control must
come back as the widget's extended event with company 3, session
"demo;Desktop" and query "http://127.0.0.1/toolbar.hrdc", a right click as
company -2 with the control's texts of 4,000 and 10,000 characters (the
second cut at 8,191, as the display manager answers texts); the
second client has no configured server host name, so the widget sets no
property and reports it ("Cannot retrieve hostname; hostname is empty."):
the client's message window, which its first report opens, must be there
in this session and not in the first, and a click must come back with the
control's empty texts (session ";", query "").

oleserver: the client program is --client, the build's qv_olehost.exe (the
client with an in-process container of the tests' own, which logs each of
its steps to a file): the container embeds the shell's OLE server object and
its host names (reason 2), show verb (3), load of its own data (5 with the
length 18 in the event's status), close (7) and last release (11) must come back to the shell as
the object's events in this order; the data read back after the load must be
the container's, with the container's host names and the size it set (200 x
100 pixels); the container's log must be exactly its course: it read
the shell's data, heard the notices of "oleNotify" 2, 6, 7 and 8 and none
for 4, 0, 9, -1 and 2^31-1, the data-changed notice and the save request
(saving the shell's new data), saved the shell's data of 1 MB and of 0
bytes, and in the close sequence heard the save request, the window-hidden
notice and the closed notice in this order.

olesite: the tests' embeddable object (--object, a library entered in the
prefix as the in-process server of "Qor.TestObject" for the session and
taken out after it) embedded by ProgID in a graphics window's part; the
shell's verb 1 edits it, and its change must come back as the window's
OLE event with reason 10 for part 301; the object's native bytes read
back must embed it again in part 302, and as a file in part 303, whose
verb 1 each brings reason 10 for 302 and 303; the first part's destroy
closes its object: reason 7 for 301; the copy the shell opened must be
repainted hatched (the screenshot shows it).

bars: the shell's status bar answers its first pane's text, "" for an
empty pane and one outside the bar; its tool bar answers the states of
buttons 1 and 2 (1: enabled) and 0 for button 9 beyond the bar; the speed
bar's button Go answers its get as a GetObject reply with its return
value, and ids the bar does not hold get no answer at all. The window holds
one tool bar of three positions (the one whose lists disagree has no
window) and two speed-bar buttons; a click on the tool bar's Fill comes
back as the tool bar's button select with value 11 and detail 0, two on
its check button with value 12 and details 1 and 2, after each the state
the shell asks for (3, then 1), a click on the speed bar's Go as the
button's select event with its return value 71 and state 26, and the focus
leaves the button (the screenshot shows the bars, Check checked). The
lines of the client's message window (copied with its Ctrl+C) must be the
reports of the refused requests in order, and no others: lists that
disagree, a command value above 0x2FFF, an odd type list, a missing
command list, objects of other types as images, an empty tool bar,
speed-bar buttons of another type and of none and one asked of the status
bar, pane 99 set and asked
for, a button beyond the bar changed, a button without its state, an odd
state list, a button beyond the bar asked for (a type list of 10,000
pairs and a text list without its last NUL are taken without a word).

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
# gridpage: under the page-mode window's deferring focus list the click
# into the first cell and the typed Z send nothing; the press of "Save"
# flushes them: the move to the cell, then its value with its text, before
# the button's own event.
GRIDPAGE_VALUE = (r'^widgets: ext_event DsNgridEvent object 320 \{"DsNcolumn": 1, "DsNreason": 0, '
                  r'"DsNrow": 1, "DsNstring": "redz"\}$')
GRIDPAGE = [
    ("grid-type", None, None, False),
    ("quiet", r'^widgets: (ext_)?event DsNgridEvent object 320 ', None, False),
    ("gridpage-save",
     r'^widgets: ext_event DsNgridEvent object 320 \{"DsNcolumn": 1, "DsNreason": 14, "DsNrow": 1\}$',
     None, False),
    ("none", r'^widgets: (ext_)?event DsNbuttonSelect object 321 ', GRIDPAGE_VALUE, True),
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
# navigator: the control's events from real clicks. Started with a
# configuration file, the client has the file's server host name and user:
# the widget gives the control its tool bar address, user and mode, which
# the left click's event carries back (session "USER;MODE", query the
# address); the right click's event carries code -2 and texts of 4,000 and
# 10,000 characters, the second as the display manager answers a text: cut
# at 8,191 characters.
NAVIGATOR_CONFIGURED = [
    ("nav-click", r'^widgets: ext_event DsNnavigatorEvent object 255 \{"DsNcompany": 3, '
                  r'"DsNquery": "http://127\.0\.0\.1/toolbar\.hrdc", "DsNsession": "demo;Desktop"\}$',
     None, True),
    ("nav-rclick", r'^widgets: ext_event DsNnavigatorEvent object 255 \{"DsNcompany": (-2|65534|4294967294), '
                   r'"DsNquery": "Q{8191}", "DsNsession": "S{4000}"\}$', None, False),
]
# Without a configuration file (the server given through DS_AS) the
# configured host name is empty: the widget sets no property and reports
# it, and the event carries the control's empty properties.
NAVIGATOR = [
    ("nav-click", r'^widgets: ext_event DsNnavigatorEvent object 255 \{"DsNcompany": 3, '
                  r'"DsNquery": "", "DsNsession": ";"\}$', None, True),
]
# oleserver: the in-process container's actions come back as the OLE
# server object's reasons; the data the container loaded is read back.
OLE_EVENT = r'^widgets: event DsNoleEvent object 310 \{"event": %d, "size": 0, "status": %d, '
OLESERVER = [
    ("none", OLE_EVENT % (2, 0), None, False),
    ("none", OLE_EVENT % (3, 0), None, False),
    ("none", OLE_EVENT % (5, 18), None, False),
    ("none", r'^widgets: ole \{"DsNappName": "Qor container", "DsNdocName": "Orders", '
             r'"DsNmaxHeight": 100, "DsNmaxWidth": 200, "DsNnativeData": "%s"\}$'
             % b"from the container".hex(), None, False),
    ("none", OLE_EVENT % (7, 0), None, False),
    ("none", OLE_EVENT % (11, 0), None, False),
    ("none", r"^widgets: ole object destroyed$", None, False),
]


def fnv_text(data):
    """Data as the container logs it: hex up to 64 bytes, else its length
    and 32-bit FNV-1a hash."""
    if len(data) <= 64:
        return data.hex()
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return "%d bytes fnv %08x" % (len(data), h)


# The container's whole log, line by line.
CONTAINER = [
    "container: found the object",
    "container: advise 00000000",
    "container: data advise 00000000",
    "container: native 00000000 %s" % b"from the shell".hex(),
    "container: init new 00000000",
    "site: ShowObject",
    "site: OnShowWindow 1",
    "container: show 00000000",
    "container: extent 00000000",
    # "oleNotify" 2, 4 (nothing), 6, 7, 8, then four values doing nothing.
    "sink: OnSave",
    "site: ShowObject",
    "site: OnShowWindow 1",
    "site: OnShowWindow 0",
    "sink: OnDataChange",
    "site: SaveObject",
    "container: saved 00000000 %s" % b"changed by the shell".hex(),
    "container: loaded 00000000",
    "site: SaveObject",
    "container: saved 00000000 %s" % fnv_text(bytes(range(256)) * 4096),
    "site: SaveObject",
    "container: saved 00000000 ",
    "site: SaveObject",
    "container: saved 00000000 ",
    "site: OnShowWindow 0",
    "sink: OnClose",
    "container: close 00000000",
    "container: released",
]
STEPS = {"navigator": NAVIGATOR, "gparts": GPARTS, "filedialog": FILEDIALOG, "appobjects": APPOBJECTS, "applet": APPLET, "scrolling": SCROLLING, "menus": MENUS, "combos": COMBOS, "grid": GRID, "gridctl": GRIDCTL, "gridpage": GRIDPAGE, "dates": DATES, "tree": TREE, "buttons": BUTTONS}
STEPS["oleserver"] = OLESERVER

# olesite: the embedded object's notifications as the window's OLE event.
OLESITE = [
    ("none", r'^widgets: event DsNoleEvent object 300 \{"event": 10, "size": 0, "status": 0, '
             r'"subobject": 301\}$', None, False),
    ("none", r'^widgets: olesite data 301 [1-9]\d*$', None, False),
    ("none", r'^widgets: event DsNoleEvent object 300 \{"event": 10, "size": 0, "status": 0, '
             r'"subobject": 302\}$', None, False),
    ("none", r'^widgets: event DsNoleEvent object 300 \{"event": 10, "size": 0, "status": 0, '
             r'"subobject": 303\}$', None, False),
    ("none", r'^widgets: event DsNoleEvent object 300 \{"event": 7, "size": 0, "status": 0, '
             r'"subobject": 301\}$', None, False),
    ("ole-hatched", None, None, True),
]
STEPS["olesite"] = OLESITE

# bars: the shell's queries once the window is up (the panes' texts, the
# buttons' states, the speed-bar button's get as a GetObject reply; the
# shell fails the session should the id the speed bar does not hold get an
# answer), then real clicks: the tool bar's Fill, its check button twice
# (detail 1, then 2, each followed by the shell's query of its state: 3
# checked and enabled, then 1), the speed bar's Go (its return value and
# state 26).
BARS = [
    ("none", r'^widgets: bars reply 241 type 26 \{"DsNstatusText": "Bars ready"\}$', None, False),
    ("none", r'^widgets: bars reply 241 type 26 \{"DsNstatusText": ""\}$', None, False),
    ("none", r'^widgets: bars reply 241 type 26 \{"DsNstatusText": ""\}$', None, False),
    ("none", r'^widgets: bars reply 240 type 26 \{"DsNbuttonState": 1\}$', None, False),
    ("none", r'^widgets: bars reply 240 type 26 \{"DsNbuttonState": 1\}$', None, False),
    ("none", r'^widgets: bars reply 240 type 26 \{"DsNbuttonState": 0\}$', None, False),
    ("none", r'^widgets: bars reply 1 type 25 \{[^}]*"DsNreturnValue": 71[,}]', None, False),
    ("bars-fill", r'^widgets: event DsNbuttonSelect object 240 \{"button": 11, "control": \d+, "state": 0\}$',
     None, False),
    ("bars-check", r'^widgets: bars reply 240 type 26 \{"DsNbuttonState": 3\}$',
     r'^widgets: event DsNbuttonSelect object 240 \{"button": 12, "control": \d+, "state": 1\}$', True),
    ("bars-check", r'^widgets: bars reply 240 type 26 \{"DsNbuttonState": 1\}$',
     r'^widgets: event DsNbuttonSelect object 240 \{"button": 12, "control": \d+, "state": 2\}$', False),
    ("bars-speed", r'^widgets: event DsNbuttonSelect object 1 \{"button": 71, "control": 0, "state": 26\}$',
     None, False),
]
# The lines of the client's message window after the bars session, in
# order: each refused request's report, and no other.
BARS_REPORTS = [
    r"incorrect number of entries in commandlist",
    r"Command-ID too large",
    r"odd number of entries in typeList",
    r"Fatal error : no DsNcommandList specified for DsCtoolBar object 240 in process 2",
    r"Fatal error : object 241 in process 2 \(used in DsNimageList\) is not of type pixmap",
    r"Fatal error : object 242 in process 2 \(used in DsNimageList\) is not of type pixmap",
    r"Not allowed to create an empty toolbar",
    r"Error : object 99 is of wrong type DsCpushButton",
    r"Fatal error : object 99 is of unknown type 0",
    r"Error : object 241 is of wrong type DsCstatusBar",
    r"DsNstatusPane value out of range",  # the text of pane 99
    r"DsNstatusPane value out of range",  # the query of pane 99
    r"Button index out of range",  # the change of button 9
    r"DsNbuttonState and DsNbutton must be specified together",
    r"odd number of entries in stateList",
    r"Button index out of range",  # the query of button 9
]
STEPS["bars"] = BARS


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


def stay_quiet(peer, unwanted, seconds, client):
    """None when no line matching UNWANTED comes within SECONDS."""
    line = peer.wait_line(unwanted, seconds, client)
    return None if line is None else "the shell got %r too early" % line.string


def main(argv=None):
    parser = argparse.ArgumentParser(prog="qvwidgets.py")
    parser.add_argument("form", choices=sorted(STEPS) + ["treebench", "gridbench"])
    parser.add_argument("--build", required=True)
    parser.add_argument("--state", required=True)
    parser.add_argument("--drive")
    parser.add_argument("--native")
    parser.add_argument("--screenshot")
    parser.add_argument("--helper")
    parser.add_argument("--help-file")
    parser.add_argument("--control")
    parser.add_argument("--client")
    parser.add_argument("--object")
    try:
        options = parser.parse_args(argv)
    except SystemExit as e:
        return 0 if e.code == 0 else 2
    if (options.form in ("treebench", "gridbench")) != (options.native is not None) or \
            (options.form != "treebench" and not options.drive):
        print("qvwidgets: treebench takes --native, the forms --drive, gridbench both",
              file=sys.stderr)
        return 2
    qv = qvlaunch.find_qv(options.build)
    if qv is None:
        print("qvwidgets: skipped: the build has no qv.exe yet", flush=True)
        return qvlaunch.SKIP
    if (options.form == "navigator") != (options.control is not None):
        print("qvwidgets: the navigator session, and it alone, takes --control", file=sys.stderr)
        return 2
    if (options.form == "oleserver") != (options.client is not None):
        print("qvwidgets: the oleserver session, and it alone, takes --client", file=sys.stderr)
        return 2
    if (options.form == "olesite") != (options.object is not None):
        print("qvwidgets: the olesite session, and it alone, takes --object", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="qv-widgets-") as root:
        if options.form == "treebench":
            return tree_bench(options, qv, root)
        if options.form == "gridbench":
            return grid_bench(options, qv, root)
        if options.form == "navigator":
            return navigator_session(options, qv, root)
        if options.form == "oleserver":
            return oleserver_session(options, root)
        if options.form == "olesite":
            return olesite_session(options, qv, root)
        return session(options, qv, root)


def navigator_session(options, qv, root):
    """The sessions with the test control entered in the prefix, and taken
    out again whatever the outcome (other tests expect no control): first
    with a configuration file, then without one, whose client must report
    the empty host name."""
    library = "Z:" + os.path.abspath(options.control).replace("/", "\\")
    if not qvlaunch.drive(options, "nav-register", library):
        return 1
    try:
        configured = session(options, qv, os.path.join(root, "configured"),
                             steps=NAVIGATOR_CONFIGURED, qvc=True, messages=False)
        if configured != 0:
            return configured
        return session(options, qv, os.path.join(root, "plain"), steps=NAVIGATOR, messages=True,
                       screenshot=qvlaunch.sibling(options.screenshot, "plain")
                       if options.screenshot else None)
    finally:
        if not qvlaunch.drive(options, "nav-unregister", library):
            print("qvwidgets: the test control stays registered", file=sys.stderr)


def message_window_shown(options):
    """True when the client's message window is there, False when not,
    None when the driver could not tell."""
    try:
        run = subprocess.run([os.path.join(qvlaunch.ROOT, "tools", "winerun"), options.state,
                              options.drive, "messages-window"], capture_output=True, text=True,
                             timeout=90)
    except subprocess.TimeoutExpired:
        return None
    sys.stdout.write(run.stdout)
    found = re.search(r"messages window: (yes|no)", run.stdout)
    return (found.group(1) == "yes") if run.returncode == 0 and found else None


def oleserver_session(options, root):
    """The session with the client program that holds the tests' container
    (--client); its log must show the container's course in order."""
    log = os.path.join(root, "container.log")
    status = session(options, os.path.abspath(options.client), os.path.join(root, "session"),
                     extra_env={"QOR_OLE_CONTAINER_LOG": qvlaunch.windows_path(log)})
    try:
        with open(log, encoding="latin-1") as f:
            lines = [line.rstrip("\r\n") for line in f]
    except OSError:
        lines = []
    if lines != CONTAINER:
        wrong = next((i for i, (a, b) in enumerate(zip(lines, CONTAINER)) if a != b),
                     min(len(lines), len(CONTAINER)))
        print("qvwidgets: the container's line %d differs; it logged:\n%s"
              % (wrong + 1, "\n".join(lines)), file=sys.stderr)
        return 1
    print("qvwidgets: the container's course: %d steps in order" % len(CONTAINER), flush=True)
    return status


def olesite_session(options, qv, root):
    """The session with the test object's library entered in the prefix
    (the driver's registration step calls its DllRegisterServer), and
    taken out again whatever the outcome."""
    library = "Z:" + os.path.abspath(options.object).replace("/", "\\")
    if not qvlaunch.drive(options, "nav-register", library):
        return 1
    try:
        return session(options, qv, root)
    finally:
        if not qvlaunch.drive(options, "nav-unregister", library):
            print("qvwidgets: the test object stays registered", file=sys.stderr)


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


def grid_scroll(options, side, row_height):
    """The driver's scroll of SIDE ("native" or "client", whose rows are
    ROW_HEIGHT pixels high): its time in ms, or None."""
    try:
        run = subprocess.run([os.path.join(qvlaunch.ROOT, "tools", "winerun"), options.state,
                              options.drive, "grid-scroll", side, "10000", str(row_height)],
                             capture_output=True, text=True, timeout=180)
    except subprocess.TimeoutExpired:
        print("qvwidgets: the %s scroll did not end in time" % side, file=sys.stderr)
        return None
    sys.stdout.write(run.stdout)
    found = re.search(r"grid_scroll side=\w+ pages=\d+ ms=([\d.]+)", run.stdout)
    if run.returncode != 0 or not found:
        print("qvwidgets: the %s scroll failed (%s): %s" % (side, run.returncode, run.stderr),
              file=sys.stderr)
        return None
    return float(found.group(1))


def grid_bench(options, qv, root):
    native = subprocess.Popen([os.path.join(qvlaunch.ROOT, "tools", "winerun"), options.state,
                               options.native, "10000"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    try:
        lines = []
        for line in native.stdout:
            lines.append(line)
            sys.stdout.write(line)
            if line.strip() == "ready":
                break
        found = re.search(r"fill_ms=([\d.]+) row_height=(\d+)", "".join(lines))
        native_scroll = grid_scroll(options, "native", 0) if found else None
        native.wait(timeout=60)
    except subprocess.TimeoutExpired:
        found = None
    finally:
        if native.poll() is None:
            native.kill()
            native.wait()
    if not found or native_scroll is None:
        print("qvwidgets: the native program failed (%s): %s"
              % (native.returncode, native.stderr.read()), file=sys.stderr)
        return 1
    native_fill, row_height = float(found.group(1)), int(found.group(2))
    qvlaunch.make_root(root)
    # The client's grid takes the list view's row height: the same pages.
    peer = WidgetPeer("gridbench", "--timeout", "60", "--duration", "240",
                      "--row-height", str(row_height))
    listening = peer.wait_line(r"^listening on (\d+)$", 20)
    if not listening:
        return qvlaunch.report(peer, peer.finish(5), "not started")
    env = qvlaunch.qv_env(qvlaunch.wine_env(options.state), int(listening.group(1)), root)
    client = qvlaunch.start_qv(qv, env)
    fill = peer.wait_line(r"^grid_fill .*ms=([\d.]+)", 240, client)
    client_scroll = grid_scroll(options, "client", row_height) if fill else None
    if not qvlaunch.drive(options, "close"):
        print("qvwidgets: the window was not closed", file=sys.stderr)
    status = qvlaunch.report(peer, peer.finish(60), qvlaunch.finish(client, 30))
    if not fill or client_scroll is None:
        return status or 1
    client_fill = float(fill.group(1))
    print("grid_bench rows=10000 columns=10 fill_ms native=%.1f client=%.1f "
          "scroll_ms native=%.1f client=%.1f" % (native_fill, client_fill, native_scroll,
                                                 client_scroll), flush=True)
    print("grid_bench ratio fill=%.2f scroll=%.2f (goal: within 2)"
          % (client_fill / max(native_fill, 0.001), client_scroll / max(native_scroll, 0.001)),
          flush=True)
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


def session(options, qv, root, steps=None, qvc=False, messages=None, extra_env=None,
            screenshot=None):
    """One session of the form: STEPS (else the form's own), with QVC the
    client started with a configuration file written through the
    configuration object, EXTRA_ENV added to its environment. MESSAGES
    True or False: once the window is up, the client's message window
    (which its first report opens) must be there, or must not. SCREENSHOT
    in place of the form's own file."""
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
    env.update(extra_env or {})
    qvc_file = None
    if qvc:
        qvc_file = os.path.join(root, "widgets.qvc")
        if not qvlaunch.write_qvc(env, qv, qvc_file, int(listening.group(1))):
            return qvlaunch.report(peer, peer.finish(5), "no configuration file")
    client = qvlaunch.start_qv(qv, env, qvc_file)
    if peer.wait_line(r"^widgets: the window is up$", 90, client) is None:
        print("qvwidgets: the window did not come up", file=sys.stderr)
        client.kill()
        return qvlaunch.report(peer, peer.finish(5), qvlaunch.finish(client, 10))
    problems = []
    if messages is not None:
        shown = message_window_shown(options)
        if shown is not messages:
            problems.append("the client's message window is %s" % ("there" if shown else "not there"))
    for step, expect, first, shot in steps or STEPS[options.form]:
        if step == "quiet":
            problem = stay_quiet(peer, expect, 3, client)
            if problem:
                problems.append(problem)
                break
            continue
        if step != "none" and not qvlaunch.drive(options, step):
            problems.append("the driver's %s failed" % step)
            break
        if expect:
            problem = wait_in_order(peer, expect, first, client)
            if problem:
                problems.append(problem)
                break
        if shot and (screenshot or options.screenshot):
            qvlaunch.screenshot(env, screenshot or options.screenshot)
    if options.form == "bars" and not problems:
        problems += missing_reports(options)
    if not qvlaunch.drive(options, "close"):
        problems.append("the window was not closed")
    status = qvlaunch.report(peer, peer.finish(60), qvlaunch.finish(client, 30))
    for problem in problems:
        print("qvwidgets: %s" % problem, file=sys.stderr)
    return 1 if problems else status


def missing_reports(options):
    """How the lines of the client's message window differ from the bars
    session's reports (all of them shown when they do)."""
    try:
        run = subprocess.run([os.path.join(qvlaunch.ROOT, "tools", "winerun"), options.state,
                              options.drive, "bars-reports"], capture_output=True, text=True,
                             timeout=90)
    except subprocess.TimeoutExpired:
        return ["the message window's lines were not read in time"]
    if run.returncode != 0:
        return ["the message window's lines were not read: %s" % run.stderr.strip()]
    prefix = "qv_widgets_drive: report: "
    lines = [line[len(prefix):] for line in run.stdout.splitlines() if line.startswith(prefix)]
    missing = []
    for n, want in enumerate(BARS_REPORTS):
        got = lines[n] if n < len(lines) else ""
        if not re.fullmatch(r"\s*%d : %s" % (n + 1, want), got):
            missing.append("report %d is %r, not %s" % (n + 1, got, want))
    if len(lines) > len(BARS_REPORTS):
        missing.append("reports beyond the refusals': %s" % lines[len(BARS_REPORTS):])
    if missing:
        sys.stderr.write("the client's message window:\n%s\n" % "\n".join(lines))
    else:
        print("qvwidgets: the %d reports of the refusals, in order" % len(lines), flush=True)
    return missing


if __name__ == "__main__":
    sys.exit(main())
