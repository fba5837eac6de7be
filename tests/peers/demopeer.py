#!/usr/bin/env python3
"""The demonstration session of the fake server-side shell, and the
500-field form of the client's benchmark.

    demopeer.py demo  [--host ADDR] [--port N] [--login tolm|none]
                      [--timeout S] [--duration S] [--record FILE] [--verbose]
                      [--expect-user U]
    demopeer.py bench [--host ADDR] [--port N] [--login tolm|none]
                      [--timeout S] [--fields N] [--record FILE] [--verbose]

Both print "listening on N" and serve one client on loopback (127.0.0.1
unless --host says otherwise). With --login tolm (the default) the client
first logs in through the login daemon's role and the boot handshake
(loginpeer.py, bootpeer.py) on the same connection; --login none starts at
the shell's acknowledgement. With --expect-user the login daemon decodes
the request's user and password and refuses any other user (and, when
QOR_LOGIN_PASSWORD is set, any other password); a login that matches
prints "demo: logged in as U". Then the shell says "O.K.", reads the
client's "O.K.", sends InitServer and reads its reply.

demo: creates process 2 with a main window holding a menu bar (File: Fill
in, Clear, a separator, Close; Help), two labelled text fields, a
drop-down list box of titles (Mr, Ms, Dr) beside the name, two push
buttons, a list box, a labelled date field ("Born") with a time and a
date-time field beside it, a check box ("Newsletter") and a radio box of
three ways to be reached below them, a bar chart with a legend and the
window's status line, all on the first page of a tab frame ("Form"), a tool bar docked at the
top (Fill in, Clear and the check button Hints); its second
page ("More") holds a slider, a scrolled window around a tall label, a
tree of regions with their cities and a grid of the colours as records
(object 220: the name, a "Warm" check box and a "Shade" drop-down list);
after an edit, a check-box click or a list choice the shell reads the
cell back and shows it in the status line ("Grid: row 1, Colour: Redz"),
and a diagram (graphics window 270: an "Orders" box and a "Stock" circle
joined by a line in a group box "Flow"); a click on a shape is answered by
recolouring it and naming it in the status line ("Diagram: Orders").
It shows the window and answers the user: "Fill in" fills the fields
and selects a title, "Clear" empties them and selects none (as buttons or
menu commands or tool-bar buttons; the button first asks in a message box, "Clear" or "Keep",
and "Keep" or Escape leaves the fields and says "Fields kept"), Help shows a hint in the status line, so does
Hints checked or unchecked ("Hints: on", "Hints: off"), a title or list
selection, the check box, the radio box, a click on a bar ("North, Feb: 55"), a change of page
("Page: More") and the tree's selection ("City: Bergen", "Region: North") show there too; a click on a line of the boxed menu in
the character window left of the tab frame highlights that line, and the
shell reads the screen back and, when the line shows reversed, names it
in the status line ("Menu: Orders"); Tab in "Born" moves the focus on to the name field, and
the date entered there is asked for and printed ("demo: Born
YYYY:MM:DD:hh:mm:ss"). Closing the window (the client's close key event)
or the menu's Close sends CloseServer; so does the end of --duration
(default 600 s). The session then waits for the client to close the
connection.

bench: sends a form of --fields fields (default 500: labels, text fields
and push buttons, 20 to a row/column container) and a GetObject of the
last field in one burst, and prints "form_burst fields=F requests=R
ms=T": the time from writing the first request to reading the reply to
the last. Then CloseServer.

Every wait is bounded by --timeout (default 10 s). Exit status: 0 the
session ended as planned, 1 the client broke the protocol or stopped
answering (the reason and a transcript on stderr), 2 bad arguments or a
connection that could not be set up. --record writes what happened as
JSON (the events received, the requests sent, the timings).
"""

import argparse
import json
import os
import sys
import time
import types

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bootpeer  # noqa: E402
import ds_codec  # noqa: E402
import ds_cwin as cw  # noqa: E402
import ds_script  # noqa: E402
import ds_tree  # noqa: E402
import loginpeer  # noqa: E402

ACK = b"O.K.\0"
INIT_PROCESS = 1
DEMO_PROCESS = 2
CLOSE_KEY = 0x403  # the key code of the client's close event
SERVER_VERSION_SEEN = "9.1a.01"

# Start-up values of InitServer: a porting set new enough for the current
# event layouts.
STARTUP = [("port_set", "7.4a.01"), ("lang", "en"), ("toptierhost", "127.0.0.1")]

# Event masks of the demo's objects: the class defaults without the focus
# change bit, so that the client moves the focus between fields itself.
MASK_MAIN = 0x20000828  # key press (the close), resize, set focus
MASK_FIELD = 0x200008C8  # field select, set focus
MASK_BUTTON = 0x20008808  # button select, set focus
MASK_LIST = 0x20100848  # list box select, set focus
MASK_DATE = MASK_FIELD | 0x1000  # and change focus: the shell moves it on from the date

# Object ids of the demonstration form.
MAIN, NAME_LABEL, NAME_FIELD, CITY_LABEL, CITY_FIELD = 100, 101, 102, 103, 104
FILL_BUTTON, CLEAR_BUTTON, LIST_LABEL, LIST = 105, 106, 107, 108
MENU_BAR = 109
BORN_LABEL, BORN_FIELD, BORN_TIME, BORN_STAMP = 130, 131, 132, 133
TITLE_BOX = 134  # a drop-down list box of titles beside the name
# Below the date: a check box and a radio box of three ways to be reached,
# whose changes the status line shows.
NEWS_BOX, CONTACT_BOX = 170, 171
CONTACTS = [(172, "Post"), (173, "Mail"), (174, "Phone")]
# "Clear" (the button) first asks in a message box: its code 1 clears,
# 7 (Keep, and Escape) keeps the fields.
CONFIRM_BOX = 175
CONFIRM_CLEAR, CONFIRM_KEEP = 1, 7
MESSAGE_BOX = 59
FILL_VALUE, CLEAR_VALUE = 1, 2  # the push buttons' return values
# The menu bar's command values: the buttons' values, then Close and Help.
MENU_FILL, MENU_CLEAR, MENU_CLOSE, MENU_HELP = FILL_VALUE, CLEAR_VALUE, 3, 4
COLOURS = [(1, "Red"), (2, "Green"), (3, "Blue"), (4, "Yellow"), (5, "Violet")]
TITLES = [(1, "Mr"), (2, "Ms"), (3, "Dr")]
FILLED_TITLE = 2  # what "Fill in" selects; "Clear" selects none
FILLED = {NAME_FIELD: "Ada Lovelace", CITY_FIELD: "London", BORN_FIELD: "1815:12:10:00:00:00"}
BORN_FORMAT = "yyyy-MM-dd"
# Beside the date a time field and a date-time field, shown with values.
BORN_VALUE = "1815:12:10:09:30:00"

# The tab frame around the form: the present form is the first page's
# child (a pseudo window holding the fields), the second page's child
# holds a slider and a scrolled window around a label taller than it.
TABS, FORM_PAGE, MORE_PAGE = 150, 151, 152
SLIDER, SCROLL_WINDOW, TALL_LABEL = 153, 154, 155
PAGES = ["Form", "More"]
TALL_TEXT = "\n".join("Line %d of a label taller than its window" % n for n in range(1, 31))

# The second page's tree: regions (nodes, expanded by a command list)
# with their cities (leaves); its selection goes to the status line.
TREE = 190
MASK_TREE = 0x40000000  # tree select
TREE_REGIONS = [(1, "North", [(11, "Oslo"), (12, "Bergen")]), (2, "South", [(21, "Lisbon"), (22, "Faro")])]

# A boxed menu in a character window on the main window's character
# screen, left of the tab frame: a click on a line highlights it (its
# cells reversed), the shell reads the screen back and answers in the
# status line.
MENU_WINDOW = 156
MENU_LINES = ["Customers", "Orders", "Invoices"]
MENU_AT = (1, 1)  # base row and column of the window
MENU_COLUMNS = 20
TABS_X = 180  # the tab frame's place, clear of the menu's columns

# The second page's grid of records: the colours as rows with a check box
# ("Warm") and a drop-down list ("Shade") column; after an edit the shell
# reads the cell back and shows it in the status line.
DEMO_GRID = 220
GRID_TYPE = 51
GRID_COLUMNS = ["Colour", "Warm", "Shade"]
GRID_WARM = {1: "1", 4: "1"}  # Red and Yellow
GRID_SHADES = [("Light", "1"), ("Dark", "2")]
GRID_AT = (300, 186, 380, 128)

# The second page's diagram: a graphics window of shapes and texts in a
# captioned group box; a click on a shape is answered by recolouring it
# (ChangeSubObject) and naming it in the status line ("Diagram: Orders").
DIAGRAM = 270
DIAGRAM_TYPE = 4
DIAGRAM_AT = (572, 16, 112, 160)
D_BOX, D_ORDERS, D_ORDERS_TEXT, D_LINK, D_STOCK, D_STOCK_TEXT = 271, 272, 273, 274, 275, 276
DIAGRAM_SHAPES = {D_ORDERS: "Orders", D_STOCK: "Stock"}
DIAGRAM_FILL, DIAGRAM_CLICKED = 0xFFE0C0, 0x40C0FF
GPART_KINDS = {"text": 1, "line": 2, "rectangle": 5, "pie": 7, "group_box": 11}

# The tool bar docked at the top of the window: Fill in and Clear (the
# menu's commands, answered as the menu answers them) and, after a
# separator, the check button Hints, whose state the status line shows.
DEMO_TOOLS = 245
TOOL_BAR_TYPE = 42
TOOL_TEXTS = ["Fill in", "Clear", "", "Hints"]
TOOL_HINTS = 5  # the check button's command value
TOOL_COMMANDS = [MENU_FILL, MENU_CLEAR, TOOL_HINTS]
TOOL_CHECKED, TOOL_UNCHECKED = 1, 2  # the check button's detail in its event
MASK_TOOLS = 0x8000  # button select

TITLE = "QV demonstration"
STATUS_READY = "Ready"
STATUS_FILLED = "Fields filled in"
STATUS_CLEARED = "Fields cleared"
STATUS_KEPT = "Fields kept"
STATUS_HELP = "Fill in the fields, or let the File menu do it"

# The menu bar: (level, value, text), depth first; value 0 opens a
# submenu, -1 is a separator.
DEMO_MENU = [(1, 0, "File"), (2, MENU_FILL, "Fill in"), (2, MENU_CLEAR, "Clear"), (2, -1, ""),
             (2, MENU_CLOSE, "Close"), (1, MENU_HELP, "Help")]


def startup_data(values=STARTUP):
    """InitServer's DsNdata: records "name,length,value" (the value a text
    with its NUL), ended by "<END>,"."""
    out = b""
    for name, value in values:
        raw = value.encode("latin-1") + b"\0"
        out += name.encode("latin-1") + b"," + str(len(raw)).encode() + b"," + raw
    return out + b"<END>,"


def menu_data(items, version=2):
    """Menu data: a 32-bit big-endian version and item count, then per item
    (versions 2 and 3) a signed level byte, a signed 16-bit big-endian
    value, the text with its NUL and a flags byte, and for version 3 four
    more bytes; version 1 has 32-bit level, value and flags. ITEMS are
    (level, value, text) or (level, value, text, flags)."""
    out = version.to_bytes(4, "big") + len(items).to_bytes(4, "big")
    for item in items:
        level, value, text = item[:3]
        flags = item[3] if len(item) > 3 else 0
        raw = text.encode("latin-1") + b"\0"
        if version == 1:
            out += level.to_bytes(4, "big", signed=True) + value.to_bytes(4, "big", signed=True)
            out += raw + flags.to_bytes(4, "big")
        else:
            out += level.to_bytes(1, "big", signed=True) + value.to_bytes(2, "big", signed=True)
            out += raw + flags.to_bytes(1, "big")
            if version == 3:
                out += b"\0\0\0\0"
    return out


def string_array(items):
    """A list box's DsNstringArray: text NUL id-as-decimal NUL, per item."""
    return b"".join(text.encode("latin-1") + b"\0" + str(i).encode() + b"\0" for i, text in items)


def request(type_, process, obj, attrs):
    return {"kind": "request", "type": type_, "process": process, "object": obj, "attrs": attrs}


def create(obj, object_type, parent, *attrs, process=DEMO_PROCESS):
    return request("CreateObject", process, obj,
                   [["DsNobjectType", object_type], ["DsNparent", parent], *attrs])


def geometry(x, y, width, height):
    return [["DsNx", x], ["DsNy", y], ["DsNwidth", width], ["DsNheight", height]]


def init_server():
    return request("InitServer", INIT_PROCESS, 0, [["DsNdata", startup_data().hex()]])


def create_process(process, name):
    return request("CreateProcess", process, 0, [["DsNname", name]])


def status(text, process=DEMO_PROCESS, window=MAIN):
    return request("SetStatusField", process, window, [["DsNfieldNumber", 0], ["DsNstring", text]])


def set_text(obj, text):
    return request("ChangeObject", DEMO_PROCESS, obj, [["DsNstring", text]])


def select_title(item_id):
    return request("ChangeObject", DEMO_PROCESS, TITLE_BOX, [["DsNselectedId", item_id]])


def show(window=MAIN, process=DEMO_PROCESS):
    """State 3: realize the window and show it."""
    return request("ChangeObject", process, window, [["DsNsetState", 3]])


def close_server():
    return {"kind": "request_noattr", "type": "CloseServer", "process": DEMO_PROCESS, "object": 0, "count": 0}


def demo_form():
    """The requests that build and show the demonstration window, in order."""
    label = 15
    field = 18
    button = 12
    listbox = 32
    bar_menu = 6
    date_time = 64
    dd_list_box = 35
    tab_frame = 52
    pseudo_window = 5
    check_box = 27
    radio_box = 29
    radio_button = 30
    return [
        create_process(DEMO_PROCESS, "demo"),
        create(MAIN, 2, 0, ["DsNtitle", TITLE], ["DsNprocessGroup", DEMO_PROCESS],
               ["DsNeventMask", MASK_MAIN], ["DsNflags", 0xA02], *geometry(120, 80, 712 + TABS_X, 386)),
        create(MENU_BAR, bar_menu, MAIN, ["DsNmenuData", menu_data(DEMO_MENU).hex()]),
        request("ChangeObject", DEMO_PROCESS, MAIN, [["DsNbarMenu", MENU_BAR]]),
        # The character screen first: the widgets after it lie over it.
        *menu_window(),
        create(TABS, tab_frame, MAIN, ["DsNstring", "\n".join(PAGES)], ["DsNselected", 1],
               *geometry(TABS_X, 4, 704, 336)),
        create(FORM_PAGE, pseudo_window, TABS, *geometry(0, 0, 690, 320)),
        create(NAME_LABEL, label, FORM_PAGE, ["DsNstring", "Name:"], *geometry(16, 16, 90, 22)),
        create(NAME_FIELD, field, FORM_PAGE, ["DsNstring", ""], ["DsNmaxLength", 64],
               ["DsNeventMask", MASK_FIELD], *geometry(110, 16, 220, 22)),
        create(CITY_LABEL, label, FORM_PAGE, ["DsNstring", "City:"], *geometry(16, 48, 90, 22)),
        create(CITY_FIELD, field, FORM_PAGE, ["DsNstring", ""], ["DsNmaxLength", 64],
               ["DsNeventMask", MASK_FIELD], *geometry(110, 48, 220, 22)),
        create(FILL_BUTTON, button, FORM_PAGE, ["DsNstring", "Fill in"], ["DsNreturnValue", FILL_VALUE],
               ["DsNeventMask", MASK_BUTTON], *geometry(110, 84, 100, 28)),
        create(CLEAR_BUTTON, button, FORM_PAGE, ["DsNstring", "Clear"], ["DsNreturnValue", CLEAR_VALUE],
               ["DsNeventMask", MASK_BUTTON], *geometry(230, 84, 100, 28)),
        create(LIST_LABEL, label, FORM_PAGE, ["DsNstring", "Colour:"], *geometry(16, 128, 90, 22)),
        create(LIST, listbox, FORM_PAGE, ["DsNstringArray", string_array(COLOURS).hex()],
               ["DsNeventMask", MASK_LIST], *geometry(110, 128, 220, 110)),
        create(BORN_LABEL, label, FORM_PAGE, ["DsNstring", "Born:"], *geometry(16, 246, 90, 22)),
        create(BORN_FIELD, date_time, FORM_PAGE, ["DsNstring", ""], ["DsNdateTimeFormat", BORN_FORMAT],
               ["DsNeventMask", MASK_DATE], *geometry(110, 246, 110, 24)),
        create(BORN_TIME, date_time, FORM_PAGE, ["DsNstring", BORN_VALUE], ["DsNdateTimeStyle", 0],
               ["DsNdateTimeFormat", "HH:mm"], *geometry(226, 246, 70, 24)),
        create(BORN_STAMP, date_time, FORM_PAGE, ["DsNstring", BORN_VALUE],
               ["DsNdateTimeFormat", "yyyy-MM-dd HH:mm"], *geometry(302, 246, 140, 24)),
        create(TITLE_BOX, dd_list_box, FORM_PAGE, ["DsNstringArray", string_array(TITLES).hex()],
               ["DsNeventMask", MASK_LIST], ["DsNx", 340], ["DsNy", 16], ["DsNwidth", 70]),
        chart_request(),
        create(NEWS_BOX, check_box, FORM_PAGE, ["DsNstring", "Newsletter"],
               ["DsNeventMask", MASK_BUTTON], *geometry(16, 282, 110, 22)),
        create(CONTACT_BOX, radio_box, FORM_PAGE, ["DsNnumColumns", len(CONTACTS)],
               ["DsNx", 140], ["DsNy", 278]),
        *[create(obj, radio_button, CONTACT_BOX, ["DsNstring", text],
                 ["DsNeventMask", MASK_BUTTON], ["DsNset", 1 if obj == CONTACTS[0][0] else 0],
                 ["DsNwidth", 80], ["DsNheight", 22])
          for obj, text in CONTACTS],
        *more_page(),
        tool_bar(),
        status(STATUS_READY),
        show(),
        # A grid takes its data once it has its window.
        *grid_data(),
    ]


# The demonstration's chart: two sets of three bars with their names in a
# legend; a button released on a bar comes back with its set and point
# (1-based) as the event's x and y, answered in the status line.
CHART = 120
MASK_CHART = 0x20000002  # button release
CHART_SETS = ["North", "South"]
CHART_MONTHS = ["Jan", "Feb", "Mar"]
CHART_VALUES = [40, 55, 30, 50, 35, 60]


def to_signed16(v):
    return v - 0x10000 if v >= 0x8000 else v


def text_list(texts):
    """The chart's label and legend lists: texts, each with its NUL."""
    return b"".join(t.encode("latin-1") + b"\0" for t in texts)


def chart_request():
    return create(CHART, 55, FORM_PAGE, ["DsNnumSets", len(CHART_SETS)],
                  ["DsNnumPoints", len(CHART_MONTHS)], ["DsNgraphType", 4],
                  ["DsNgraphData", CHART_VALUES], ["DsNgraphTitle", "Sales"],
                  ["DsNlabelText", text_list(CHART_MONTHS).hex()],
                  ["DsNlegendText", text_list(CHART_SETS).hex()], ["DsNlegendPos", 0],
                  ["DsNeventMask", MASK_CHART], *geometry(424, 16, 250, 230))


def tool_bar():
    """The tool bar: texts only (its buttons show them), the last a check
    button (the type list's pair: its button number, type 1)."""
    texts = b"".join(t.encode("latin-1") + b"\0" for t in TOOL_TEXTS)
    return create(DEMO_TOOLS, TOOL_BAR_TYPE, MAIN, ["DsNcommandList", TOOL_COMMANDS],
                  ["DsNstringArray", texts.hex()], ["DsNtypeList", [len(TOOL_COMMANDS), 1]],
                  ["DsNgravity", 0], ["DsNtitle", "Tools"], ["DsNeventMask", MASK_TOOLS])


def tool_answer(value, detail):
    """What the tool bar's command VALUE with DETAIL sends: the menu's
    answer for Fill in and Clear, the check button's state in the status
    line; nothing for a value the bar does not have."""
    if value in (MENU_FILL, MENU_CLEAR):
        fill = value == MENU_FILL
        return [set_text(field, text if fill else "") for field, text in FILLED.items()] + \
            [select_title(FILLED_TITLE if fill else -1), status(STATUS_FILLED if fill else STATUS_CLEARED)]
    if value == TOOL_HINTS and detail in (TOOL_CHECKED, TOOL_UNCHECKED):
        return [status("Hints: %s" % ("on" if detail == TOOL_CHECKED else "off"))]
    return []


def more_page():
    """The second page: selected while its child is made (a page takes
    the child made while it is the selected one), then the first again."""
    return [
        request("ChangeObject", DEMO_PROCESS, TABS, [["DsNselected", 2]]),
        create(MORE_PAGE, 5, TABS, *geometry(0, 0, 690, 320)),
        create(SLIDER, 41, MORE_PAGE, ["DsNorientation", 1], ["DsNminimum", 0], ["DsNmaximum", 100],
               ["DsNsliderValue", 40], *geometry(16, 16, 260, 60)),
        create(SCROLL_WINDOW, 24, MORE_PAGE, *geometry(300, 16, 260, 160)),
        create(TALL_LABEL, 15, SCROLL_WINDOW, ["DsNstring", TALL_TEXT], *geometry(0, 0, 240, 600)),
        create(TREE, 57, MORE_PAGE, ["DsNtreeData", tree_data().hex()], ["DsNeventMask", MASK_TREE],
               ["DsNcommandList", ds_tree.command_list([(r, ds_tree.EXPAND) for r, _, _ in TREE_REGIONS])],
               *geometry(16, 90, 260, 220)),
        create(DEMO_GRID, GRID_TYPE, MORE_PAGE, ["DsNrows", len(COLOURS)], ["DsNcolumns", len(GRID_COLUMNS)],
               ["DsNcolHeader", 0], *geometry(*GRID_AT)),
        *diagram(),
        request("ChangeObject", DEMO_PROCESS, TABS, [["DsNselected", 1]]),
    ]


def diagram_part(part, kind, *attrs):
    return request("CreateSubObject", DEMO_PROCESS, part,
                   [["DsNparent", DIAGRAM], ["DsNobjectType", GPART_KINDS[kind]], *attrs])


def diagram():
    """The diagram: made mapped (state 3); each part goes on top of the
    ones before it, the group box first and so lowest."""
    fill = [["DsNgcForeground", 0x000000], ["DsNgcFillColor", DIAGRAM_FILL]]
    return [
        create(DIAGRAM, DIAGRAM_TYPE, MORE_PAGE, ["DsNbackground", 0xFFFFFF], ["DsNsetState", 3],
               *geometry(*DIAGRAM_AT)),
        diagram_part(D_BOX, "group_box", ["DsNstring", "Flow"], *geometry(2, 2, 106, 154)),
        diagram_part(D_ORDERS, "rectangle", *fill, *geometry(12, 22, 86, 34)),
        diagram_part(D_ORDERS_TEXT, "text", ["DsNstring", "Orders"], ["DsNx", 32], ["DsNy", 44]),
        diagram_part(D_LINK, "line", ["DsNxo", 55], ["DsNyo", 56], ["DsNxn", 55], ["DsNyn", 84]),
        diagram_part(D_STOCK, "pie", *fill, *geometry(30, 84, 50, 50), ["DsNangle", 0], ["DsNrotation", 360]),
        diagram_part(D_STOCK_TEXT, "text", ["DsNstring", "Stock"], ["DsNx", 38], ["DsNy", 150]),
    ]


def diagram_answer(part):
    """The status line's answer to a click on the diagram: only the demo's
    own names go back."""
    name = DIAGRAM_SHAPES.get(part)
    return "Diagram: %s" % name if name else "Diagram: no shape"


def grid_texts(*values):
    """A grid's DsNstringArray: each text with its NUL."""
    return b"".join(v.encode("latin-1") + b"\0" for v in values)


def grid_data():
    """The grid's header, records, controls and sizes."""
    cells = []
    for item_id, name in COLOURS:
        cells += [name, GRID_WARM.get(item_id, "0"), GRID_SHADES[item_id % 2][0]]
    shades = b"".join(grid_texts(text, code) for text, code in GRID_SHADES)
    change = lambda *attrs: request("ChangeObject", DEMO_PROCESS, DEMO_GRID, list(attrs))  # noqa: E731
    return [
        change(["DsNrow", 0], ["DsNstringArray", grid_texts(*GRID_COLUMNS).hex()]),
        change(["DsNrange", [1, 1, len(COLOURS), len(GRID_COLUMNS)]],
               ["DsNstringArray", grid_texts(*cells).hex()]),
        change(["DsNcolumn", 2], ["DsNcontrol", 2]),
        change(["DsNcolumn", 3], ["DsNcontrol", 3], ["DsNenumArray", shades.hex()]),
        change(["DsNcolWidth", [100, 60, 100]], ["DsNrowHeight", [22]]),
    ]


def grid_answer(row, column, text):
    """The status line's text for cell (ROW, COLUMN) read back as TEXT."""
    shown = "".join(c for c in text if c.isprintable())[:40]
    name = GRID_COLUMNS[column - 1] if 1 <= column <= len(GRID_COLUMNS) else "?"
    return "Grid: row %d, %s: %s" % (row, name, shown)


def tree_data():
    """The regions and their cities as the tree's data."""
    items = []
    for region, name, cities in TREE_REGIONS:
        items.append(ds_tree.item(ds_tree.NODE, name, region))
        items += [ds_tree.item(ds_tree.LEAF, city, cid, region) for cid, city in cities]
    return ds_tree.tree_data(1, [], items)


def tree_answer(item_id):
    """The status line's text for the selection of tree item ITEM_ID."""
    for region, name, cities in TREE_REGIONS:
        if item_id == region:
            return "Region: %s" % name
        for cid, city in cities:
            if item_id == cid:
                return "City: %s" % city
    return "No item"


def menu_window():
    """The boxed menu: a bordered character window with one line per item."""
    pieces = []
    for n, line in enumerate(MENU_LINES):
        pieces += [cw.goto(n + 1, 2), "%d %s" % (n + 1, line)]
    return [
        cw.create_cwindow(DEMO_PROCESS, MENU_WINDOW, MAIN, len(MENU_LINES) + 2, MENU_COLUMNS,
                          row=MENU_AT[0], column=MENU_AT[1], foreground=7),
        request("ChangeObject", DEMO_PROCESS, MENU_WINDOW, [["DsNsetState", 11]]),
        cw.border(DEMO_PROCESS, MENU_WINDOW, 0x70),
        cw.print_primitive(DEMO_PROCESS, MENU_WINDOW, cw.text(*pieces)),
        show_menu(),
    ]


def confirm_clear():
    """The question of the Clear button: a warning box on the main window."""
    return [
        create(CONFIRM_BOX, MESSAGE_BOX, MAIN, ["DsNtitle", "Clear"],
               ["DsNstring", "Clear the fields?"], ["DsNbuttons", [CONFIRM_CLEAR, CONFIRM_KEEP]],
               ["DsNbuttonNames", "Clear\\nKeep"], ["DsNpixmap", -1],
               ["DsNeventMask", 0x20008000]),
        show(CONFIRM_BOX),
    ]


def show_menu():
    """State 11: the window raised and its changed cells shown."""
    return request("ChangeObject", DEMO_PROCESS, MENU_WINDOW, [["DsNsetState", 11]])


def menu_highlight(line, on):
    """Line LINE (1-based) of the menu reversed (ON) or back to normal."""
    return cw.change_cwindow(DEMO_PROCESS, MENU_WINDOW, cw.MODIFY_CELLS, row=line, column=1,
                             columns=MENU_COLUMNS - 2, mode=1 if on else 2,
                             attribute=cw.attribute_word(cw.REVERSE))


def menu_line_reversed(dump, line):
    """True when row LINE (1-based, under the border) of the window's dump
    holds the item's text after a reverse mark."""
    rows = dump.split(b"\r\n")
    if not 1 <= line <= len(MENU_LINES) or line >= len(rows):
        return False
    row = rows[line]
    text = MENU_LINES[line - 1].encode("latin-1")
    return b"\x8f" in row and text in row and row.index(b"\x8f") < row.index(text)


def page_answer(page):
    """The status line's text for a change to page PAGE (1-based)."""
    return "Page: %s" % PAGES[page - 1] if 1 <= page <= len(PAGES) else "No page"


def chart_answer(serie, point):
    """The status line's text for a click on set SERIE, point POINT."""
    if 1 <= serie <= len(CHART_SETS) and 1 <= point <= len(CHART_MONTHS):
        value = CHART_VALUES[(serie - 1) * len(CHART_MONTHS) + point - 1]
        return "%s, %s: %d" % (CHART_SETS[serie - 1], CHART_MONTHS[point - 1], value)
    return "No bar"


def bench_form(fields=500, per_container=20):
    """The benchmark's form: a main window, row/column containers of
    `per_container` fields each (label, text field, push button in turn),
    a show, and a GetObject of the last field. Returns (requests, last id)."""
    containers = (fields + per_container - 1) // per_container
    out = [create_process(DEMO_PROCESS, "bench"),
           create(MAIN, 2, 0, ["DsNtitle", "QV benchmark"], ["DsNprocessGroup", DEMO_PROCESS],
                  *geometry(0, 0, 5 * 250, ((containers + 4) // 5) * 180))]
    next_id = 1000
    made = 0
    for c in range(containers):
        box = next_id
        next_id += 1
        out.append(create(box, 16, MAIN, ["DsNnumColumns", 2], ["DsNpacking", 3],
                          *geometry((c % 5) * 250, (c // 5) * 180, 240, 170)))
        for j in range(min(per_container, fields - made)):
            kind = made % 3
            text = "F%d" % made
            if kind == 0:
                out.append(create(next_id, 15, box, ["DsNstring", text]))
            elif kind == 1:
                out.append(create(next_id, 18, box, ["DsNstring", text], ["DsNmaxLength", 16]))
            else:
                out.append(create(next_id, 12, box, ["DsNstring", text], ["DsNreturnValue", made]))
            last = next_id
            next_id += 1
            made += 1
    out.append(show())
    out.append(request("GetObject", DEMO_PROCESS, last, [["DsNobjectType", 0]]))
    return out, last


# --------------------------------------------------------------------------
# The connect roles


def login_options(expect_user=None, expect_password=None):
    return types.SimpleNamespace(
        code=0, text="", text_length=None, reply_version=1, announce_extra=0,
        drop_before_reply=False, boot_reply="ipc_boot oke", server_reply="server oke",
        drop_after_boot=False, expect_user=expect_user, expect_password=expect_password)


def login_role(record, expect_user=None, expect_password=None):
    """The login daemon and the boot program on the session's connection;
    told a user and password, the daemon refuses any other login."""

    def role(session):
        wire = loginpeer.Wire(session.conn)
        login = {}
        try:
            if not loginpeer.tolm_login(wire, session.conn,
                                        login_options(expect_user, expect_password), login):
                record["login"] = dict((k, v) for k, v in login.items() if k != "password")
                raise ds_script.ScriptFailure("login refused (user %r, password matched: %s)"
                                              % (login.get("user_plain"),
                                                 login.get("password_matched")))
            if "password_matched" in login or "user_matched" in login:
                print("demo: logged in as %s" % login.get("user_plain"), flush=True)
            sock = loginpeer.PrefixedSocket(session.conn, wire.rest())
            boot, reader = bootpeer.boot_session(sock, login_options())
        except (loginpeer.LayoutError, bootpeer.LayoutError) as e:
            raise ds_script.ScriptFailure("login layout: %s" % e) from None
        except OSError as e:
            raise ds_script.ScriptFailure("login: %s" % e) from None
        # Whatever the client sent past the hop path belongs to the shell.
        session.rx += sock.prefix + reader.buffer
        login.pop("password", None)  # never kept, not even a test's
        record["login"] = login
        record["boot"] = boot

    return role


def handshake(session, record, timeout):
    """The shell's side of the acknowledgement and InitServer."""
    session.send_raw(data=ACK)
    session.expect_raw(data=ACK, timeout=timeout)
    print("demo: acknowledged", flush=True)  # the client's "O.K." (start-up benchmarks)
    session.send(init_server())
    reply = session.expect(kind="reply", type="InitServer", process=INIT_PROCESS, timeout=timeout,
                           attrs_subset=["DsNshortArray", ["DsNserverType", 3], "DsNserverVersion",
                                         "DsNflags"])
    record["init_reply"] = reply["attrs"]


# --------------------------------------------------------------------------
# The demonstration


class Demo:
    """Reacts to the client's events on the demonstration form."""

    def __init__(self, session, record, timeout):
        self.session, self.record, self.timeout = session, record, timeout
        self.voc = session.voc
        self.events = record.setdefault("events", [])
        self.sent = record.setdefault("sent", [])
        self.closed_by = None
        self.menu_line = 0  # the highlighted line of the boxed menu
        self.grid_cell = None  # the grid cell asked for

    def send(self, frame):
        self.session.send(frame)
        self.sent.append(ds_codec.canonical(frame))

    def build(self):
        """Sends the form and synchronises; True when the window was closed
        meanwhile. The window's first events (focus, size) may come ahead
        of the synchronise answer: they are kept and handled after it."""
        for frame in demo_form():
            self.send(frame)
        for kind in ("event", "ext_event", "mul_fatal"):
            self.session.collect("early", kind=kind)
        self.session.sync(timeout=self.timeout)
        early = self.session.expect_collected("early")
        self.session.clear_filters()
        return any([self.handle(frame) for frame in early])

    def clear(self):
        for field in FILLED:
            self.send(set_text(field, ""))
        self.send(select_title(-1))
        self.send(status(STATUS_CLEARED))

    def colour(self, item_id):
        for i, text in COLOURS:
            if i == item_id:
                return text
        return None

    def handle(self, frame):
        """One frame from the client; True when the session should end."""
        kind, type_, obj = frame.get("kind"), frame.get("type"), frame.get("object")
        if kind == ds_codec.KIND_SYNC:
            return False
        self.events.append({"kind": kind, "type": type_, "process": frame.get("process"),
                            "object": obj, "fields": frame.get("fields")})
        if kind == ds_codec.KIND_MUL_FATAL:
            raise ds_script.ScriptFailure("the client reported a fatal error for process %s"
                                          % frame.get("process"))
        if kind == ds_codec.KIND_REPLY and obj == MAIN:
            # The screen read back after a menu line was highlighted.
            dump = dict((a, v) for a, v in frame.get("attrs") or []).get(self.voc.attribute("DsNdata"))
            try:
                cells = bytes.fromhex(dump) if isinstance(dump, str) else b""
            except ValueError:
                cells = b""
            if self.menu_line and menu_line_reversed(cells, self.menu_line):
                print("demo: menu line %d highlighted" % self.menu_line, flush=True)
                self.send(status("Menu: %s" % MENU_LINES[self.menu_line - 1]))
            return False
        if kind == ds_codec.KIND_REPLY and obj == DEMO_GRID and self.grid_cell:
            value = dict((a, v) for a, v in frame.get("attrs") or []).get(self.voc.attribute("DsNstringArray"))
            try:
                text = bytes.fromhex(value).split(b"\0")[0].decode("latin-1") if isinstance(value, str) else None
            except ValueError:
                text = None
            if text is not None:
                row, column = self.grid_cell
                print("demo: grid cell %d,%d %s" % (row, column, json.dumps(text)), flush=True)
                self.send(status(grid_answer(row, column, text)))
            self.grid_cell = None
            return False
        if kind == ds_codec.KIND_REPLY and obj == DIAGRAM:
            # The part under a click: recoloured when it is a shape, named.
            part = dict((a, v) for a, v in frame.get("attrs") or []).get(self.voc.attribute("DsNsubObject"))
            print("demo: diagram part %s" % part, flush=True)
            if part in DIAGRAM_SHAPES:
                self.send(request("ChangeSubObject", DEMO_PROCESS, part,
                                  [["DsNparent", DIAGRAM], ["DsNgcFillColor", DIAGRAM_CLICKED]]))
            self.send(status(diagram_answer(part)))
            return False
        if kind == ds_codec.KIND_REPLY and obj == BORN_FIELD:
            born = dict((a, v) for a, v in frame.get("attrs") or []).get(self.voc.attribute("DsNstring"))
            if isinstance(born, str) and all(c.isdigit() or c == ":" for c in born):
                print("demo: Born %s" % born, flush=True)
            return False
        if kind != ds_codec.KIND_EVENT:
            return False  # extended field values, late replies: nothing to do
        fields = frame.get("fields") or {}
        if type_ == self.voc.event("DsNbuttonSelect") and obj == NEWS_BOX:
            answer = "Newsletter: %s" % ("yes" if fields.get("state") == 1 else "no")
            print("demo: %s" % answer, flush=True)
            self.send(status(answer))
        elif type_ == self.voc.event("DsNbuttonSelect") and obj in dict(CONTACTS):
            if fields.get("state") == 1:
                answer = "Contact: %s" % dict(CONTACTS)[obj]
                print("demo: %s" % answer, flush=True)
                self.send(status(answer))
        elif type_ == self.voc.event("DsNbuttonSelect") and obj == DEMO_TOOLS:
            value, detail = fields.get("button"), fields.get("state")
            print("demo: tool bar command %s detail %s" % (value, detail), flush=True)
            for answer in tool_answer(value, detail):
                self.send(answer)
        elif type_ == self.voc.event("DsNbuttonSelect"):
            print("demo: DsNbuttonSelect from %s" % obj, flush=True)
            if obj == FILL_BUTTON:
                for field, text in FILLED.items():
                    self.send(set_text(field, text))
                self.send(select_title(FILLED_TITLE))
                self.send(status(STATUS_FILLED))
            elif obj == CLEAR_BUTTON:
                for frame in confirm_clear():
                    self.send(frame)
            elif obj == CONFIRM_BOX:
                code = fields.get("button")
                print("demo: confirm %s" % code, flush=True)
                self.send(request("DestroyObject", DEMO_PROCESS, CONFIRM_BOX, []))
                if code == CONFIRM_CLEAR:
                    self.clear()
                else:
                    self.send(status(STATUS_KEPT))
        elif type_ == self.voc.event("DsNmenuSelect") and obj == MENU_BAR:
            value = fields.get("button")
            print("demo: DsNmenuSelect %s" % value, flush=True)
            if value in (MENU_FILL, MENU_CLEAR):
                for field, text in FILLED.items():
                    self.send(set_text(field, text if value == MENU_FILL else ""))
                self.send(select_title(FILLED_TITLE if value == MENU_FILL else -1))
                self.send(status(STATUS_FILLED if value == MENU_FILL else STATUS_CLEARED))
            elif value == MENU_HELP:
                self.send(status(STATUS_HELP))
            elif value == MENU_CLOSE:
                self.closed_by = "menu"
                return True
        elif type_ == self.voc.event("DsNchangeFocus") and obj == BORN_FIELD:
            # Tab in the date field: the focus goes on to the name field.
            self.send(request("ChangeObject", DEMO_PROCESS, NAME_FIELD, [["DsNsetState", 6]]))
        elif type_ == self.voc.event("DsNfieldSelect") and obj == BORN_FIELD:
            # The date the user entered: asked for, and told when it comes.
            self.send(request("GetObject", DEMO_PROCESS, BORN_FIELD, [["DsNstring", ""]]))
        elif type_ == self.voc.event("DsNlistBoxSelect") and obj == TITLE_BOX:
            title = dict(TITLES).get(fields.get("item_id"))
            self.send(status("Title: %s" % title if title else "No title"))
        elif type_ == self.voc.event("DsNlistBoxSelect") and obj == LIST:
            name = self.colour(fields.get("item_id"))
            # Only the demo's own texts go back to the client.
            self.send(status("Selected: %s" % name if name else "Nothing selected"))
        elif type_ == self.voc.event("DsNbuttonRelease") and obj == CHART:
            serie, point = to_signed16(fields.get("x", 0)), to_signed16(fields.get("y", 0))
            print("demo: DsNbuttonRelease from %s serie %d point %d button %s"
                  % (obj, serie, point, fields.get("button")), flush=True)
            self.send(status(chart_answer(serie, point)))
        elif type_ == self.voc.event("DsNbuttonPress") and obj == MENU_WINDOW:
            # The window's row under the border is the line.
            line = to_signed16(fields.get("y", 0)) - 1
            print("demo: DsNbuttonPress from %s line %d" % (obj, line), flush=True)
            if 1 <= line <= len(MENU_LINES) and line != self.menu_line:
                if self.menu_line:
                    self.send(menu_highlight(self.menu_line, False))
                self.send(menu_highlight(line, True))
                self.send(show_menu())
                self.menu_line = line
                self.send(request("GetObject", DEMO_PROCESS, MAIN,
                                  [["DsNwindow", MENU_WINDOW], ["DsNsize", 4096], ["DsNdata", ""]]))
        elif type_ == self.voc.event("DsNtreeSelect") and obj == TREE and \
                fields.get("reason") == ds_tree.SELECTED:
            item_id = fields.get("item_id")
            print("demo: tree item %s" % item_id, flush=True)
            self.send(status(tree_answer(item_id)))
        elif type_ == self.voc.event("DsNgridEvent") and obj == DEMO_GRID and \
                fields.get("reason") in (0, 11, 12):
            # An edit, a check box or a list choice: the cell is read back.
            row, column = fields.get("row", -1), fields.get("column", -1)
            if 1 <= row <= len(COLOURS) and 1 <= column <= len(GRID_COLUMNS):
                self.grid_cell = (row, column)
                self.send(request("QueryObject", DEMO_PROCESS, DEMO_GRID,
                                  [["DsNrow", row], ["DsNcolumn", column], ["DsNstringArray", ""]]))
        elif type_ == self.voc.event("DsNbuttonPress") and obj == DIAGRAM and fields.get("button") == 1:
            # The part under the pointer is asked for; its answer recolours it.
            x, y = to_signed16(fields.get("x", 0)), to_signed16(fields.get("y", 0))
            self.send(request("QueryObject", DEMO_PROCESS, DIAGRAM,
                              [["DsNsubObject", 0], ["DsNx", x], ["DsNy", y]]))
        elif type_ == self.voc.event("DsNtabSelect") and obj == TABS:
            page = fields.get("button")
            print("demo: DsNtabSelect page %s" % page, flush=True)
            self.send(status(page_answer(page)))
        elif type_ == self.voc.event("DsNkeyPress") and obj == MAIN and fields.get("key") == CLOSE_KEY:
            self.closed_by = "window"
            return True
        return False

    def run(self, duration, closed=False):
        deadline = time.monotonic() + duration
        while not closed:
            left = deadline - time.monotonic()
            if left <= 0:
                self.closed_by = "duration"
                break
            frame = self.session.receive(timeout=min(left, 1.0))
            if frame is None:
                if self.session.eof:
                    raise ds_script.ScriptFailure("the client closed the connection before CloseServer")
                continue
            if "error" in frame:
                raise ds_script.ScriptFailure("undecodable frame: %s" % frame["error"])
            closed = self.handle(frame)
        self.send(close_server())
        self.session.expect_closed(timeout=self.timeout)
        self.record["closed_by"] = self.closed_by


def serve_demo(session, record, options):
    handshake(session, record, options.timeout)
    demo = Demo(session, record, options.timeout)
    closed = demo.build()
    print("demo: the form is up", flush=True)
    demo.run(options.duration, closed)


def serve_bench(session, record, options):
    handshake(session, record, options.timeout)
    frames, last = bench_form(options.fields)
    data = b"".join(ds_codec.encode_frame(f, session.voc) for f in frames)
    # Ignore what the client says about the window meanwhile (focus,
    # resize); the reply to the GetObject ends the measurement.
    session.ignore(kind="event")
    session.ignore(kind="ext_event")
    began = time.monotonic()
    session.send_raw(data=data)
    session.expect(kind="reply", type="GetObject", object=last, timeout=max(options.timeout, 120))
    ms = (time.monotonic() - began) * 1000.0
    record.update(fields=options.fields, requests=len(frames), bytes=len(data), ms=ms)
    print("form_burst fields=%d requests=%d ms=%.3f" % (options.fields, len(frames), ms), flush=True)
    session.send(close_server())
    session.expect_closed(timeout=options.timeout)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="demopeer.py", description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    for name in ("demo", "bench"):
        p = sub.add_parser(name)
        p.add_argument("--host", default="127.0.0.1", help="address to listen on (loopback by default)")
        p.add_argument("--port", type=int, default=0, help="port (0: any; printed)")
        p.add_argument("--login", choices=("tolm", "none"), default="tolm")
        p.add_argument("--timeout", type=float, default=10.0, help="bound of every wait, seconds")
        p.add_argument("--record", help="write what happened as JSON to this file")
        p.add_argument("--verbose", action="store_true", help="print the transcript at the end")
        p.add_argument("--expect-user", help="the login daemon refuses any other user (and, when "
                       "QOR_LOGIN_PASSWORD is set, any other password)")
        if name == "demo":
            p.add_argument("--duration", type=float, default=600.0,
                           help="end the session (CloseServer) after this many seconds")
        else:
            p.add_argument("--fields", type=int, default=500)
    try:
        options = parser.parse_args(argv)
    except SystemExit as e:
        return 0 if e.code == 0 else 2
    if options.timeout <= 0 or getattr(options, "duration", 1) <= 0 or \
            not 1 <= getattr(options, "fields", 1) <= 5000:
        print("demopeer: --timeout, --duration must be positive, --fields 1 to 5000", file=sys.stderr)
        return 2
    record = {"mode": options.command}
    try:
        transport = ds_script.TcpListen(options.host, options.port, timeout=options.timeout)
        transport.bind()
    except (OSError, OverflowError) as e:
        print("demopeer: cannot listen: %s" % e, file=sys.stderr)
        return 2
    print("listening on %d" % transport.port, flush=True)
    roles = [login_role(record, options.expect_user, os.environ.get("QOR_LOGIN_PASSWORD"))] \
        if options.login == "tolm" else []
    session = ds_script.Session(transport, roles=roles, timeout=options.timeout)
    status_code = 0
    try:
        (serve_demo if options.command == "demo" else serve_bench)(session, record, options)
    except ds_script.ScriptFailure as e:
        print("demopeer: %s" % e, file=sys.stderr)
        sys.stderr.write(session.transcript())
        record["failure"] = str(e)
        status_code = 1
    finally:
        session.close()
    if options.verbose and status_code == 0:
        sys.stderr.write(session.transcript())
    if options.record:
        with open(options.record, "w") as f:
            json.dump(record, f)
    return status_code


if __name__ == "__main__":
    sys.exit(main())
