#!/usr/bin/env python3
"""Sessions of the fake server-side shell that put single widgets in a
main window for the client's over-the-wire checks.

    widgetpeer.py scrolling [--host ADDR] [--port N] [--timeout S]
                            [--duration S] [--record FILE] [--verbose]
    widgetpeer.py menus     (the same options)
    widgetpeer.py combos    (the same options)
    widgetpeer.py grid      (the same options)
    widgetpeer.py dates     (the same options)
    widgetpeer.py tree      (the same options)
    widgetpeer.py treebench (the same options)
    widgetpeer.py gridbench (the same options)
    widgetpeer.py buttons   (the same options)
    widgetpeer.py applet    --helper WINDOWS-PATH (and the same options)
    widgetpeer.py appobjects --help-file WINDOWS-PATH (and the same options)
    widgetpeer.py filedialog (the same options)
    widgetpeer.py gparts    (the same options)
    widgetpeer.py gridpage  (the same options)
    widgetpeer.py navigator (the same options)
    widgetpeer.py oleserver (the same options)
    widgetpeer.py olesite   (the same options)
    widgetpeer.py bars      (the same options)

Each prints "listening on N", logs the client in through the login
daemon's role and the boot handshake (as demopeer.py does), sends its
window, prints "widgets: the window is up" and then one line per frame
from the client:

    widgets: event TYPE-NAME object O FIELDS-AS-JSON
    widgets: ext_event TYPE-NAME object O ATTRIBUTES-AS-JSON

until the window is closed (the client's close key event) or --duration
passes; then CloseServer. The applet session reads its object's status, reason
and exit code once a second and prints each new answer:

    widgets: applet {"DsNexitCode": E, "DsNreason": R, "DsNstatus": S}

The appobjects session prints each new text it reads through the clipboard
object, and the help object's end:

    widgets: clipboard "TEXT" error E
    widgets: help object destroyed

The filedialog session prints the answer to each of its file dialog
queries (the names of "stringArray" split at their NULs):

    widgets: file reason R error E count C name "NAME" names [NAMES]

The grid session asks for the value of cell
(1, 1) once a second and prints each new answer:

    widgets: grid cell 1,1 "TEXT"

scrolling: a horizontal scroll bar (0..100, value 10, step 5), a slider,
a scrolled window around a label larger than it, and a tab frame of two
pages (a text field on the first, a label on the second).

menus: a text field with a popup menu (Upper, Lower) and a menu button
with its own popup menu (Red, Green).

combos: a drop-down list box (Mr, Ms, Dr), a synchronized drop-down combo
box with a text of its own, and a combo box with its list always shown.

grid: a grid of three colours as rows (the colour and its code), its
header row from a stringArray of row 0, its cells from a stringArray of
the block (1, 1)-(3, 2), the column widths and the row height given, the
header column hidden; its grid events reported.

gridctl: a grid (220) of the three colours with cell controls per column:
the colour as text, "On" as check boxes, "Shade" as drop-down lists of
Light and Dark (ids 1 and 2); its grid events reported. After the first
drop-down report (reason 12) the shell asks the grid for cell (2, 3) with
the whole cell list (column width, control, text, editable, enabled, enum,
justify, maximum length, row height, font set, synchronized, the enum
texts, x and y), which moves the grid there first, and prints the answer:

    widgets: gridcell ATTRIBUTES-AS-JSON

gridpage: a main window in page mode (its focus list defers the fields'
changes) asking for extended events, with the grid session's grid of
three colours (320) and a button "Save" (321); a cell edited there is
reported only at the flush of the window's changed fields (the button's
press), as the grid's move to the cell
(reason 14) and its value with the text (reason 0, DsNstring), before
the button's own event.

dates: a main window asking for extended events, with a date field
(yyyy-MM-dd, empty) and a text field after it; Tab in the date field
asks the shell to move the focus, which it moves to the text field; a
field left after a change sends its value text with its event.

tree: a tree of regions with their cities, its image sets made of pixmaps
(a colormap of three colours), the set of the cities with a popup menu
(Map, Route); the regions' set has none. North starts expanded by a command
list, South is a node whose cities the shell sends when the user expands
it (the tree select event with reason 1). Once the cities' popup command
comes back, the shell selects Lisbon with a ChangeObject of DsNselectedId.

buttons: a drawn button showing a pixmap (a colormap of three colours),
a text field with a browse button beside it; once the browse button's
event comes, the shell asks in a message box titled "Browse" (Open, Keep)
on the main window and destroys it when its answer comes.

treebench: the tree benchmark's form: a tree of 100 nodes of 99 leaves
(10,000 items, the nodes' and the leaves' image sets of pixmaps) in one
tree data block, a show and a GetObject of the tree after it, sent at once;
the time from the first request to the reply is printed as
"tree_burst items=10000 ms=T".

gridbench: the grid benchmark's form: a grid (322) of 10,000 rows and 10
columns of 500 x 400 pixels, rows of --row-height pixels (20), in the
main window; once
it is up the shell sends the cells in blocks of 500 rows, each block a
stringArray of its range followed by a synchronise, and prints the time
from the first block to the last answer as
"grid_fill rows=10000 columns=10 ms=T", then "widgets: the window is up";
the session then runs until the window is closed.

applet: an application object (210) asking for its termination event,
created running: the helper program (--helper, a Windows path) with the
command line "code=4 out=done" and its standard output in a file under
the client's environment root; the event comes back with the exit code and
reason 6.

appobjects: a clipboard object (212), a text field (214) holding "copied
from the form" and a button "Done" (215). Once the window is up the shell
puts "put by the shell" on the clipboard and reads
the clipboard once a second through the query (format 3, action 6) and a
get of DsNfieldData. When the text copied from the field (Ctrl+C) comes
back, it creates a help object (213) on the compiled help file
(--help-file) with help type 128; the button "Done" makes it destroy the
help object and read the window's title after it.

filedialog: a file object (216) under the main window that creates and
writes the file it names and deletes it when it goes. Once the window is up the shell asks for the save
dialog "Save the report" in the client's temporary directory through the
object's query (dialog type 0, explorer style, an empty preset name) and
asks for the outcome in the same query; once the answer comes with reason 1
it asks again for a dialog "Save once more", without a name this time,
and destroys the object at once, while that dialog is up.

gparts: a graphics window (230) holding a rectangle (231), a text
"Orders" (232), a line (233) and a polygon (234) grouped in a composite
(237), a pie (235) and a group box "Diagram" (236) placed last; the
rectangle has a popup menu (239: Open, Close). Once the window is up the shell asks the window for the part at
(40, 30), the parts in its whole area with DsNsize 0, 1, a huge and a
negative size, its first and last part and the part after the text, and
gets the polygon's points and the pie's geometry; it prints each answer:

    widgets: gquery ATTRIBUTES-AS-JSON
    widgets: gpart ID ATTRIBUTES-AS-JSON

A button press on the graphics window is answered by recolouring the part
under the pointer (ChangeSubObject with DsNgcFillColor) and getting its
colour back ("widgets: gpart ID ..." again). The rectangle's popup
command (a right click, its first item) is answered by starting the
window's help mode; the help event of a click on the part then ends the
course: a text placed after a
part inside the composite (238) is placed first, a child (233) is
destroyed and the rectangle (231) dissolved, the last two refused; each
refusal's fatal-error notice is printed as "widgets: fatal for process P",
and the window's first part is asked again.

navigator: a navigator widget (255) in the main window asking for its
event (DsNnavigatorEventMask); the client gives its control the tool bar's
address, the user and the mode, and the control's event comes back as the
widget's extended event carrying company, session and query.

oleserver: an OLE server object (310) named "Qor test data" of 120 x 80
pixels beside the main window, its native data "from the shell" set after
its creation. Its OLE events (reasons) are answered: the container's host
names (2) by "oleNotify" values of every range (2, 4, 6, 7, 8, 0, 9, -1,
2^31-1), its show (3) by new data "changed by the shell" with the
data-changed notice ("oleNotify" 1) and then the save request (5); the
container's load (5) by reading the native data, the container's names
and the object's size back, printed as

    widgets: ole ATTRIBUTES-AS-JSON

then data of 1 MB and a save request, data of 0 bytes and a save request,
and the close sequence (3); the last release (11) by destroying the object
("widgets: ole object destroyed").

olesite: a graphics window (300) asking for its OLE event with an
embedded-object part (301) made from the ProgID "Qor.TestObject" (the
tests' object, registered as an in-process server for the session). The
shell then asks for verb 1, which edits the object: its change comes back
as the window's OLE event with reason 10 and the part's id; the shell
reads the object's native bytes (format 0), prints
    widgets: olesite data PART SIZE
makes a second part (302) from them and a third (303) from a file of
them (a compound file of the object's class), each asked for verb 1 too
(reason 10 for 302 and 303); then opens the copy from the bytes (verb
-2: the object tells its site it shows in a window of its own, so the
part is drawn hatched) and destroys the first part, whose close comes
back as reason 7.

bars: a main window without its own status bar holding a status bar
(241) of two text panes, a speed bar (242) with the buttons Go and Stop
(its sub-objects 1 and 2, return values 71 and 72) and a tool bar docked
at the top (240: Fill with the pixmap 243 and its text, a separator, the
check button Check; command values 11 and 12). Before it the shell sends
what the client refuses: tool bars with three command values for two
buttons (244, left in place: it gets no window), a command value above
0x2FFF, an odd type list, a type list of 10,000 pairs, no command list, only objects of other types
as images (a tool bar of texts whose last one lacks its NUL is made and
destroyed), speed-bar buttons of another type and of none, and one asked
of the status bar. Once the
window is up it sets the text of pane 99 (outside the bar), asks for the
panes 1, 2 and 99, refuses three state changes (a button beyond the bar, a button
without its state, an odd state list), asks for the states of buttons 1,
2 and 9, sends a change, get and destroy for the speed-bar id 99 that
the bar does not hold (nothing comes back) and gets the button Go. The
check button's event is answered by asking for its state again. Every
answer is printed as

    widgets: bars reply|reply-error OBJECT type MESSAGE-TYPE ATTRIBUTES-AS-JSON

and each refusal's fatal-error notice as "widgets: fatal for process P".

Exit status as demopeer.py's.
"""

import argparse
import json
import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import demopeer  # noqa: E402
import ds_codec  # noqa: E402
import ds_tree  # noqa: E402
import ds_script  # noqa: E402
from demopeer import create, geometry, request  # noqa: E402

TITLE = "QV widgets"
P = demopeer.DEMO_PROCESS
MAIN = 100

# The scrolling session's objects.
SCROLLBAR, SLIDER, SCROLLWIN, SCROLLED_LABEL = 110, 111, 112, 113
TABS, PAGE1_FIELD, PAGE2_LABEL = 114, 115, 116

# The grid session's object and its rows (a grid reports its events by
# default).
GRID = 140
GRID_ROWS = [("red", "1"), ("green", "2"), ("blue", "3")]

# The grid-controls session's grid and its columns' controls (the kinds of
# the grid's "control" resource: 2 check box, 3 drop-down list).
GRIDCTL = 220
GRIDCTL_ROWS = [("red", "0", "Light"), ("green", "1", "Dark"), ("blue", "0", "Light")]
SHADES = [("Light", "1"), ("Dark", "2")]

# The page-mode grid session's grid and its button.
GRIDPAGE, GRIDPAGE_SAVE = 320, 321

# The menus session's objects and the items' values.
FIELD, FIELD_MENU, MBUTTON, MBUTTON_MENU = 120, 121, 122, 123
FIELD_ITEMS = [(1, 31, "Upper"), (1, 32, "Lower")]
MBUTTON_ITEMS = [(1, 41, "Red"), (1, 42, "Green")]

# The combos session's objects; the items' ids.
DDLIST, DDCOMBO, COMBO = 130, 131, 132
TITLES = [(1, "Mr"), (2, "Ms"), (3, "Dr")]

# The dates session's objects.
DATE_FIELD, AFTER_DATE = 160, 161

# The tree session's objects, the image sets and the items' ids.
TREE_COLORS, TREE_REGION_PIX, TREE_CITY_PIX, TREE_OPEN_PIX, TREE_MENU, TREE = 190, 191, 192, 193, 194, 195
REGION_SET, CITY_SET = 1, 2
NORTH, SOUTH, OSLO, BERGEN, LISBON, FARO = 1, 2, 11, 12, 21, 22
TREE_MENU_ITEMS = [(1, 51, "Map"), (1, 52, "Route")]
MASK_TREE = 0x40000040  # tree select, menu select

# The buttons session's objects and the buttons' return values.
BUTTON_COLORS, BUTTON_PIX, DRAWN, BROWSE_FIELD, BROWSE, BROWSE_BOX = 176, 177, 178, 179, 180, 181
DRAWN_VALUE, BROWSE_VALUE = 61, 62
BOX_OPEN, BOX_KEEP = 1, 7

# The applet session's object and the program it starts.
APPLET = 210
APPLICATION_TYPE = 48
TERMINATION_MASK = 0x2000000
HELPER = {"path": "", "help_file": ""}

# The appobjects session's objects and texts.
CLIPBOARD, HELP_OBJECT, COPY_FIELD, DONE_BUTTON = 212, 213, 214, 215
HELP_VIEWER_TYPE, CLIPBOARD_TYPE, FIELD_TYPE, BUTTON_TYPE = 50, 56, 18, 12
PUT_TEXT, FIELD_TEXT = "put by the shell", "copied from the form"
CLIP_TEXT = 3  # the clipboard object's text format
CLIP_PUT, CLIP_READ = 5, 6  # its actions
HTML_HELP_TOPIC = 128

# The filedialog session's object and its dialogs' titles.
FILE_OBJECT = 216
FILE_TYPE = 49
SAVE_TITLE, AGAIN_TITLE = "Save the report", "Save once more"
FILE_CREATE_WRITE = 0x1101  # create, write, deleted when the object goes
EXPLORER_STYLE = 0x80000

# The navigator session's widget.
NAVIGATOR = 255
NAVIGATOR_TYPE = 62
NAVIGATOR_MASK = 0x80000000

# The oleserver session's object, its data, and the reasons and
# "oleNotify" values it uses.
OLE_SERVER = 310
OLE_SERVER_TYPE = 45
OLE_NAME = "Qor test data"
OLE_SHELL_DATA, OLE_CHANGED_DATA = b"from the shell", b"changed by the shell"
OLE_HOST_NAMES, OLE_SHOWN, OLE_LOADED, OLE_RELEASED = 2, 3, 5, 11
OLE_DATA_CHANGED, OLE_CLOSE, OLE_SAVE = 1, 3, 5
# Values of every range, sent once the container gave its host names: the
# saved notice, the name change (nothing: the object has no moniker), the
# site's show, shown and hidden calls, then values that do nothing.
OLE_NOTIFY_RANGE = [2, 4, 6, 7, 8, 0, 9, -1, 0x7FFFFFFF]
OLE_BIG_DATA = bytes(range(256)) * 4096  # 1 MB
# The olesite session's graphics window, its embedded-object parts and the
# class they embed.
OLE_WIN, OLE_PART, OLE_COPY, OLE_FILED = 300, 301, 302, 303
OLE_PROGID = "Qor.TestObject"
OLE_EVENT_MASK = 0x1000000
OLE_PART_KIND = 10
OLE_CHANGED, OLE_CLOSED = 10, 7
OLE_OPEN_VERB = -2

OBJECT_TYPES = {"colormap": 11, "pixmap": 31, "tree": 57, "combo_box": 33, "dd_combo_box": 34, "dd_list_box": 35, "label": 15, "field": 18, "scrollbar": 19, "scroll_window": 24, "slider": 41,
                "tab_frame": 52, "popup_menu": 7, "menu_button": 14, "grid": 51,
                "date_time": 64, "drawn_button": 39, "browse_button": 60, "message_box": 59}


def texts(*values):
    """A grid's DsNstringArray: each text with its NUL."""
    return b"".join(v.encode("latin-1") + b"\0" for v in values)


def main_window(height):
    return [demopeer.create_process(P, "widgets"),
            create(MAIN, 2, 0, ["DsNtitle", TITLE], ["DsNprocessGroup", P],
                   ["DsNeventMask", demopeer.MASK_MAIN], ["DsNflags", 0xA02],
                   *geometry(100, 60, 520, height))]


def scrolling_form():
    t = OBJECT_TYPES
    return main_window(360) + [
        create(SCROLLBAR, t["scrollbar"], MAIN, ["DsNorientation", 1], ["DsNminimum", 0], ["DsNmaximum", 100],
               ["DsNsliderValue", 10], ["DsNsliderSize", 10], ["DsNincrement", 5],
               ["DsNpageIncrement", 20], *geometry(16, 16, 240, 18)),
        create(SLIDER, t["slider"], MAIN, ["DsNminimum", 0], ["DsNmaximum", 50],
               ["DsNsliderValue", 20], *geometry(16, 48, 240, 60)),
        create(SCROLLWIN, t["scroll_window"], MAIN, *geometry(280, 16, 220, 120)),
        create(SCROLLED_LABEL, t["label"], SCROLLWIN, ["DsNstring", "A label larger than its window"],
               *geometry(0, 0, 400, 300)),
        create(TABS, t["tab_frame"], MAIN, ["DsNstring", "First\nSecond"], ["DsNselected", 1],
               *geometry(16, 150, 300, 160)),
        create(PAGE1_FIELD, t["field"], TABS, ["DsNstring", "page one"], ["DsNmaxLength", 40],
               ["DsNeventMask", demopeer.MASK_FIELD], *geometry(0, 0, 200, 24)),
        request("ChangeObject", P, TABS, [["DsNselected", 2]]),
        create(PAGE2_LABEL, t["label"], TABS, ["DsNstring", "The second page"],
               *geometry(0, 0, 200, 24)),
        request("ChangeObject", P, TABS, [["DsNselected", 1]]),
        demopeer.show(MAIN),
    ]


def menus_form():
    t = OBJECT_TYPES
    return main_window(200) + [
        create(FIELD_MENU, t["popup_menu"], MAIN,
               ["DsNmenuData", demopeer.menu_data(FIELD_ITEMS).hex()]),
        create(FIELD, t["field"], MAIN, ["DsNstring", "some text"], ["DsNmaxLength", 40],
               ["DsNeventMask", demopeer.MASK_FIELD], ["DsNpopupMenu", FIELD_MENU],
               *geometry(16, 16, 220, 24)),
        create(MBUTTON_MENU, t["popup_menu"], MAIN,
               ["DsNmenuData", demopeer.menu_data(MBUTTON_ITEMS).hex()]),
        create(MBUTTON, t["menu_button"], MAIN, ["DsNstring", "Colour"],
               ["DsNpopupMenu", MBUTTON_MENU], *geometry(16, 60, 120, 28)),
        demopeer.show(MAIN),
    ]


def combos_form():
    t = OBJECT_TYPES
    items = ["DsNstringArray", demopeer.string_array(TITLES).hex()]
    mask = ["DsNeventMask", demopeer.MASK_LIST]
    # The kinds size their own height.
    at = lambda x, y, w: [["DsNx", x], ["DsNy", y], ["DsNwidth", w]]  # noqa: E731
    return main_window(220) + [
        create(DDLIST, t["dd_list_box"], MAIN, items, mask, *at(16, 16, 160)),
        create(DDCOMBO, t["dd_combo_box"], MAIN, items, mask, ["DsNstring", "typed"],
               ["DsNmaxLength", 20], ["DsNsynchronized", 1], *at(16, 60, 160)),
        create(COMBO, t["combo_box"], MAIN, items, mask, ["DsNselectedId", 3],
               *at(220, 16, 160)),
        demopeer.show(MAIN),
    ]


def grid_form():
    t = OBJECT_TYPES
    cells = [v for row in GRID_ROWS for v in row]
    return main_window(220) + [
        create(GRID, t["grid"], MAIN, ["DsNrows", len(GRID_ROWS)], ["DsNcolumns", 2],
               ["DsNcolHeader", 0], *geometry(16, 16, 300, 120)),
        # A grid takes its data once it has its window.
        demopeer.show(MAIN),
        request("ChangeObject", P, GRID, [["DsNrow", 0], ["DsNstringArray", texts("Colour", "Code").hex()]]),
        request("ChangeObject", P, GRID, [["DsNrange", [1, 1, len(GRID_ROWS), 2]],
                                          ["DsNstringArray", texts(*cells).hex()]]),
        request("ChangeObject", P, GRID, [["DsNcolWidth", [100, 100]], ["DsNrowHeight", [22]]]),
    ]


def gridctl_form():
    t = OBJECT_TYPES
    cells = [v for row in GRIDCTL_ROWS for v in row]
    shades = b"".join(a.encode("latin-1") + b"\0" + b.encode("latin-1") + b"\0" for a, b in SHADES)
    return main_window(220) + [
        create(GRIDCTL, t["grid"], MAIN, ["DsNrows", len(GRIDCTL_ROWS)], ["DsNcolumns", 3],
               ["DsNcolHeader", 0], *geometry(16, 16, 320, 120)),
        demopeer.show(MAIN),
        request("ChangeObject", P, GRIDCTL, [["DsNrow", 0],
                                             ["DsNstringArray", texts("Colour", "On", "Shade").hex()]]),
        request("ChangeObject", P, GRIDCTL, [["DsNrange", [1, 1, len(GRIDCTL_ROWS), 3]],
                                             ["DsNstringArray", texts(*cells).hex()]]),
        request("ChangeObject", P, GRIDCTL, [["DsNcolumn", 2], ["DsNcontrol", 2]]),
        request("ChangeObject", P, GRIDCTL, [["DsNcolumn", 3], ["DsNcontrol", 3],
                                             ["DsNenumArray", shades.hex()]]),
        request("ChangeObject", P, GRIDCTL, [["DsNcolWidth", [100, 60, 100]], ["DsNrowHeight", [22]]]),
    ]


def gridpage_form():
    t = OBJECT_TYPES
    cells = [v for row in GRID_ROWS for v in row]
    return [demopeer.create_process(P, "widgets"),
            create(MAIN, 2, 0, ["DsNtitle", TITLE], ["DsNprocessGroup", P],
                   ["DsNeventMask", demopeer.MASK_MAIN], ["DsNflags", 0xA02],
                   ["DsNpageMode", 1], ["DsNextendedEvents", 1], *geometry(100, 60, 520, 220)),
            create(GRIDPAGE, t["grid"], MAIN, ["DsNrows", len(GRID_ROWS)], ["DsNcolumns", 2],
                   ["DsNcolHeader", 0], *geometry(16, 16, 300, 120)),
            create(GRIDPAGE_SAVE, BUTTON_TYPE, MAIN, ["DsNstring", "Save"], ["DsNreturnValue", 1],
                   ["DsNeventMask", demopeer.MASK_BUTTON], *geometry(16, 150, 100, 28)),
            demopeer.show(MAIN),
            request("ChangeObject", P, GRIDPAGE,
                    [["DsNrow", 0], ["DsNstringArray", texts("Colour", "Code").hex()]]),
            request("ChangeObject", P, GRIDPAGE, [["DsNrange", [1, 1, len(GRID_ROWS), 2]],
                                                  ["DsNstringArray", texts(*cells).hex()]]),
            request("ChangeObject", P, GRIDPAGE, [["DsNcolWidth", [100, 100]], ["DsNrowHeight", [22]]])]


# The grid's cell query list: asked with DsNrow and DsNcolumn, the
# grid moves to that cell, then answers these of it.
CELL_LIST = [["DsNcolWidth", []], ["DsNcontrol", 0], ["DsNstringArray", ""], ["DsNeditable", 0],
             ["DsNenabled", 0], ["DsNenum", ""], ["DsNjustify", 0], ["DsNmaxLength", 0],
             ["DsNrowHeight", []], ["DsNfontSet", 0], ["DsNsynchronized", 0], ["DsNenumArray", ""],
             ["DsNx", 0], ["DsNy", 0]]


def grid_cell_query(row, column):
    return request("QueryObject", P, GRIDCTL, [["DsNrow", row], ["DsNcolumn", column], *CELL_LIST])


def applet_form(helper):
    return main_window(120) + [
        create(APPLET, APPLICATION_TYPE, MAIN, ["DsNappName", helper],
               ["DsNcommandLine", "code=4 out=done"],
               ["DsNstdout", "${QOR}\\lib\\applet_wire.txt"],
               ["DsNeventMask", TERMINATION_MASK], ["DsNstatus", 1]),
        demopeer.show(MAIN)]


def appobjects_form():
    return main_window(160) + [
        create(CLIPBOARD, CLIPBOARD_TYPE, MAIN),
        create(COPY_FIELD, FIELD_TYPE, MAIN, ["DsNstring", FIELD_TEXT], ["DsNmaxLength", 40],
               ["DsNeventMask", demopeer.MASK_FIELD], *geometry(16, 16, 220, 24)),
        create(DONE_BUTTON, BUTTON_TYPE, MAIN, ["DsNstring", "Done"], ["DsNreturnValue", 1],
               ["DsNeventMask", demopeer.MASK_BUTTON], *geometry(16, 56, 100, 28)),
        demopeer.show(MAIN)]


def clipboard_put():
    """The shell's text on the clipboard: held by the object, then put."""
    return request("ChangeObject", P, CLIPBOARD,
                   [["DsNfieldData", PUT_TEXT.encode("latin-1").hex()],
                    ["DsNformat", CLIP_TEXT], ["DsNaction", CLIP_PUT]])


def filedialog_form():
    return main_window(120) + [
        create(FILE_OBJECT, FILE_TYPE, MAIN, ["DsNcreateMode", FILE_CREATE_WRITE],
               ["DsNdialogTitle", SAVE_TITLE], ["DsNfileFilter", "Text files|*.txt"],
               ["DsNdefaultFileExtension", "txt"]),
        demopeer.show(MAIN)]


def file_query(title, with_name):
    """The save dialog through the file object's query: the dialog's
    attributes are applied first, the outcome answered after it."""
    attrs = [["DsNdialogType", 0], ["DsNdialogTitle", title], ["DsNflags", EXPLORER_STYLE],
             ["DsNdirectory", "${QOR_TMP}"]]
    if with_name:
        attrs.append(["DsNfileName", ""])
    attrs += [["DsNfileCount", 0], ["DsNstringArray", ""], ["DsNreason", 0], ["DsNerror", 0]]
    return request("QueryObject", P, FILE_OBJECT, attrs)



# The bars session's objects: a tool bar, a status bar, a speed bar and
# the pixmap of the tool bar's images; the colormap the pixmap is made
# with goes at once, and its id then names a tool bar whose lists disagree
# (it must get no window). The speed bar's buttons are its sub-objects.
BAR_TOOL, BAR_STATUS, BAR_SPEED, BAR_PIXMAP, BAR_COLORS = 240, 241, 242, 243, 244
BAR_BROKEN = BAR_COLORS
TOOL_BAR_TYPE, STATUS_BAR_TYPE, SPEED_BAR_TYPE, SPEED_BUTTON_TYPE = 42, 53, 25, 26
# Tool-bar positions: Fill (image and text), a separator (no image, no
# text), Check (a check button); their command values.
TOOL_TEXTS = ["Fill", "", "Check"]
TOOL_FILL, TOOL_CHECK = 11, 12
NO_IMAGE = -1
# Docked at the top, above the speed bar.
TOOL_GRAVITY = 0
# The speed bar's buttons (sub-object id, name, return value).
SPEED_BUTTONS = [(1, "Go", 71), (2, "Stop", 72)]
SPEED_UNKNOWN = 99
HUGE_PAIRS = 10000
STATUS_TEXT = "Bars ready"
MASK_TOOL = 0x8000  # button select
BARS_FLAGS = 0xA06  # the session's flags without the window's own status bar


def nul_texts(texts, last_nul=True):
    """A tool bar's DsNstringArray: the texts, each with its NUL (the last
    one without it when LAST_NUL is false)."""
    data = b"".join(t.encode("latin-1") + b"\0" for t in texts)
    return data if last_nul else data[:-1]


def tool_bar(obj, commands, images=None, texts=None, *attrs):
    """A tool bar request: its command values, image pixmaps and texts."""
    lists = [["DsNcommandList", commands]] if commands is not None else []
    if images is not None:
        lists.append(["DsNimageList", images])
    if texts is not None:
        lists.append(["DsNstringArray", texts.hex()])
    return create(obj, TOOL_BAR_TYPE, MAIN, *lists, ["DsNgravity", TOOL_GRAVITY], *attrs)


def speed_item(kind, button, *attrs):
    return request(kind, P, button, [["DsNparent", BAR_SPEED], *attrs])


def bars_refused():
    """Tool bars and speed-bar buttons the client refuses, each made and
    (when it was made) destroyed again before the real ones: lists that
    disagree or cannot be buttons, a missing command list, a colormap as an
    image, and speed-bar buttons of no or another type. Each gives its
    report; the missing list, the colormap and the untyped button also the
    process's fatal-error notice."""
    images = [BAR_PIXMAP, NO_IMAGE, BAR_PIXMAP]
    texts = nul_texts(TOOL_TEXTS)
    made = lambda *frame: [tool_bar(BAR_TOOL, *frame),  # noqa: E731
                           request("DestroyObject", P, BAR_TOOL, [])]
    return [
        # Three command values for two buttons: the bar stays without window
        # while the window is shown (BAR_BROKEN is destroyed only later).
        tool_bar(BAR_BROKEN, [TOOL_FILL, TOOL_CHECK, 13], images, texts),
        *made([TOOL_FILL, 0x3000], images, texts),  # a command value too large
        *made([TOOL_FILL, TOOL_CHECK], images, texts, ["DsNtypeList", [2]]),  # an odd type list
        # A huge type list, its pairs far beyond the bar.
        *made([TOOL_FILL, TOOL_CHECK], images, texts,
              ["DsNtypeList", [v for n in range(1, HUGE_PAIRS + 1) for v in (n, 1)]]),
        # The last text without its NUL: read up to the list's length.
        *made([TOOL_FILL, TOOL_CHECK], None, nul_texts(["One", "Two"], last_nul=False)),
        tool_bar(BAR_TOOL, None, images, texts),  # no command list: no object
        *made([TOOL_FILL], [BAR_STATUS, BAR_SPEED]),  # objects that are no pixmaps
        speed_item("CreateSubObject", SPEED_UNKNOWN, ["DsNobjectType", 12], ["DsNname", "Wrong"]),
        speed_item("CreateSubObject", SPEED_UNKNOWN, ["DsNname", "Untyped"]),
        # A speed-bar button asked of the status bar.
        request("CreateSubObject", P, SPEED_UNKNOWN, [["DsNparent", BAR_STATUS],
                                                      ["DsNobjectType", SPEED_BUTTON_TYPE]]),
    ]


def bars_form():
    colours = [0xFFFFFF, 0x0000C0, 0xC06000]
    return [demopeer.create_process(P, "widgets"),
            create(MAIN, 2, 0, ["DsNtitle", TITLE], ["DsNprocessGroup", P],
                   ["DsNeventMask", demopeer.MASK_MAIN], ["DsNflags", BARS_FLAGS],
                   *geometry(100, 60, 520, 240)),
            create(BAR_COLORS, OBJECT_TYPES["colormap"], MAIN, ["DsNcolorTable", colours]),
            pixmap(BAR_PIXMAP, 1, BAR_COLORS),
            # The pixmap keeps its image: the colormap's id is free again.
            request("DestroyObject", P, BAR_COLORS, []),
            create(BAR_STATUS, STATUS_BAR_TYPE, MAIN, ["DsNstatusLength", [12, 12]]),
            create(BAR_SPEED, SPEED_BAR_TYPE, MAIN),
            *[speed_item("CreateSubObject", button, ["DsNobjectType", SPEED_BUTTON_TYPE],
                         ["DsNname", name], ["DsNreturnValue", value])
              for button, name, value in SPEED_BUTTONS],
            *bars_refused(),
            tool_bar(BAR_TOOL, [TOOL_FILL, TOOL_CHECK], [BAR_PIXMAP, NO_IMAGE, BAR_PIXMAP],
                     nul_texts(TOOL_TEXTS), ["DsNtypeList", [2, 1]], ["DsNtitle", "Tools"],
                     ["DsNeventMask", MASK_TOOL]),
            demopeer.show(MAIN),
            request("ChangeObject", P, BAR_STATUS, [["DsNstatusPane", 1], ["DsNstatusText", STATUS_TEXT]])]


def tool_state(button):
    return request("QueryObject", P, BAR_TOOL, [["DsNbutton", button], ["DsNbuttonState", 0]])


def bars_queries():
    """Once the window is up: the panes' texts (one set, one empty, one
    outside the bar), the buttons' states (Fill, Check, one beyond the bar),
    state changes the tool bar refuses (a button beyond it, a button
    without its state, an odd state list), the speed-bar requests for an
    id the bar does not hold (nothing comes back) and the get of a real
    button (its reply is a GetObject's)."""
    pane = lambda n: request("QueryObject", P, BAR_STATUS,  # noqa: E731
                             [["DsNstatusPane", n], ["DsNstatusText", ""]])
    go = SPEED_BUTTONS[0][0]
    return [
        request("ChangeObject", P, BAR_STATUS, [["DsNstatusPane", 99], ["DsNstatusText", "lost"]]),
        pane(1), pane(2), pane(99),
        request("ChangeObject", P, BAR_TOOL, [["DsNbutton", 9], ["DsNbuttonState", 0]]),
        request("ChangeObject", P, BAR_TOOL, [["DsNbutton", 1]]),
        request("ChangeObject", P, BAR_TOOL, [["DsNstateList", [1]]]),
        tool_state(1), tool_state(2), tool_state(9),
        speed_item("ChangeSubObject", SPEED_UNKNOWN, ["DsNreturnValue", 5]),
        speed_item("GetSubObject", SPEED_UNKNOWN, ["DsNreturnValue", 0]),
        speed_item("DestroySubObject", SPEED_UNKNOWN),
        speed_item("GetSubObject", go, ["DsNreturnValue", 0], ["DsNname", ""]),
    ]

def navigator_form():
    return main_window(300) + [
        create(NAVIGATOR, NAVIGATOR_TYPE, MAIN, ["DsNeventMask", NAVIGATOR_MASK],
               *geometry(16, 16, 480, 220)),
        demopeer.show(MAIN)]


def oleserver_form():
    # The native data is set after the creation (it cannot be given to it).
    return main_window(120) + [
        create(OLE_SERVER, OLE_SERVER_TYPE, 0, ["DsNname", OLE_NAME], ["DsNmaxWidth", 120],
               ["DsNmaxHeight", 80]),
        request("ChangeObject", P, OLE_SERVER, [["DsNnativeData", OLE_SHELL_DATA.hex()]]),
        demopeer.show(MAIN)]


def ole_answer(reason):
    """The shell's requests for a reason of the OLE server object."""
    notify = lambda value: request("ChangeObject", P, OLE_SERVER, [["DsNoleNotify", value]])  # noqa: E731
    if reason == OLE_HOST_NAMES:
        return [notify(value) for value in OLE_NOTIFY_RANGE]
    if reason == OLE_SHOWN:
        return [request("ChangeObject", P, OLE_SERVER,
                        [["DsNnativeData", OLE_CHANGED_DATA.hex()], ["DsNoleNotify", OLE_DATA_CHANGED]]),
                notify(OLE_SAVE)]
    if reason == OLE_LOADED:
        # The data read back, then saved at 1 MB and at 0 bytes, then closed.
        return [request("GetObject", P, OLE_SERVER,
                        [["DsNnativeData", ""], ["DsNappName", ""], ["DsNdocName", ""],
                         ["DsNmaxWidth", 0], ["DsNmaxHeight", 0]]),
                request("ChangeObject", P, OLE_SERVER, [["DsNnativeData", OLE_BIG_DATA.hex()]]),
                notify(OLE_SAVE),
                request("ChangeObject", P, OLE_SERVER, [["DsNnativeData", ""]]),
                notify(OLE_SAVE),
                notify(OLE_CLOSE)]
    if reason == OLE_RELEASED:
        return [request("DestroyObject", P, OLE_SERVER, [])]
    return []


def dates_form():
    t = OBJECT_TYPES
    return [demopeer.create_process(P, "widgets"),
            create(MAIN, 2, 0, ["DsNtitle", TITLE], ["DsNprocessGroup", P],
                   ["DsNeventMask", demopeer.MASK_MAIN], ["DsNflags", 0xA02],
                   ["DsNextendedEvents", 1], *geometry(100, 60, 360, 140)),
            create(DATE_FIELD, t["date_time"], MAIN, ["DsNstring", ""],
                   ["DsNdateTimeFormat", "yyyy-MM-dd"], ["DsNeventMask", demopeer.MASK_DATE],
                   *geometry(16, 16, 120, 24)),
            create(AFTER_DATE, t["field"], MAIN, ["DsNstring", ""], ["DsNmaxLength", 20],
                   ["DsNeventMask", demopeer.MASK_FIELD], *geometry(150, 16, 160, 24)),
            demopeer.show(MAIN)]


def pixmap(obj, colour, colormap=TREE_COLORS):
    """A 16 x 16 pixmap of COLORMAP (the tree's unless given): a square of
    COLOUR framed in white."""
    rows = [[0] * 16] + [[0] + [colour] * 14 + [0] for _ in range(14)] + [[0] * 16]
    return create(obj, OBJECT_TYPES["pixmap"], MAIN, ["DsNwidth", 16], ["DsNheight", 16],
                  ["DsNcolormap", colormap], ["DsNdata", bytes(sum(rows, [])).hex()])


def buttons_form():
    t = OBJECT_TYPES
    return main_window(160) + [
        create(BUTTON_COLORS, t["colormap"], MAIN, ["DsNcolorTable", [0xFFFFFF, 0x0000C0, 0xC06000]]),
        pixmap(BUTTON_PIX, 1, BUTTON_COLORS),
        # The drawn button sizes itself around its image.
        create(DRAWN, t["drawn_button"], MAIN, ["DsNpixmap", BUTTON_PIX], ["DsNreturnValue", DRAWN_VALUE],
               ["DsNx", 16], ["DsNy", 16]),
        create(BROWSE_FIELD, t["field"], MAIN, ["DsNstring", "a file"], ["DsNmaxLength", 40],
               *geometry(80, 16, 160, 24)),
        create(BROWSE, t["browse_button"], MAIN, ["DsNreturnValue", BROWSE_VALUE],
               *geometry(242, 16, 18, 24)),
        demopeer.show(MAIN),
    ]


def browse_box():
    """The browse button's question: a box on the main window."""
    return [
        create(BROWSE_BOX, OBJECT_TYPES["message_box"], MAIN, ["DsNtitle", "Browse"],
               ["DsNstring", "Open the list of files?"], ["DsNbuttons", [BOX_OPEN, BOX_KEEP]],
               ["DsNbuttonNames", "Open\\nKeep"], ["DsNpixmap", -2],
               ["DsNeventMask", 0x20008000]),
        demopeer.show(BROWSE_BOX),
    ]


def tree_data(items, sets=()):
    return ["DsNtreeData", ds_tree.tree_data(2, list(sets), items).hex()]


def tree_form():
    t = OBJECT_TYPES
    sets = [ds_tree.image_set(REGION_SET, (TREE_REGION_PIX, TREE_REGION_PIX, TREE_OPEN_PIX, TREE_OPEN_PIX)),
            ds_tree.image_set(CITY_SET, (TREE_CITY_PIX, TREE_CITY_PIX, 0, 0), TREE_MENU)]
    items = [ds_tree.item(ds_tree.NODE, "North", NORTH, 0, REGION_SET),
             ds_tree.item(ds_tree.LEAF, "Oslo", OSLO, NORTH, CITY_SET),
             ds_tree.item(ds_tree.LEAF, "Bergen", BERGEN, NORTH, CITY_SET),
             ds_tree.item(ds_tree.NODE, "South", SOUTH, 0, REGION_SET)]
    return main_window(260) + [
        create(TREE_COLORS, t["colormap"], MAIN, ["DsNcolorTable", [0xFFFFFF, 0x00A000, 0xC06000]]),
        pixmap(TREE_REGION_PIX, 1), pixmap(TREE_CITY_PIX, 2), pixmap(TREE_OPEN_PIX, 2),
        create(TREE_MENU, t["popup_menu"], MAIN, ["DsNmenuData", demopeer.menu_data(TREE_MENU_ITEMS).hex()]),
        create(TREE, t["tree"], MAIN, tree_data(items, sets), ["DsNeventMask", MASK_TREE],
               ["DsNcommandList", ds_tree.command_list([(NORTH, ds_tree.EXPAND)])],
               *geometry(16, 16, 300, 200)),
        demopeer.show(MAIN),
    ]


def south_cities():
    """The cities the shell sends once South is expanded."""
    return request("ChangeObject", P, TREE, [tree_data(
        [ds_tree.item(ds_tree.LEAF, "Lisbon", LISBON, SOUTH, CITY_SET),
         ds_tree.item(ds_tree.LEAF, "Faro", FARO, SOUTH, CITY_SET)])])


BENCH_NODES, BENCH_LEAVES = 100, 99


def tree_bench_form():
    """The benchmark's requests: the session's image sets on 10,000 items."""
    t = OBJECT_TYPES
    sets = [ds_tree.image_set(REGION_SET, (TREE_REGION_PIX, TREE_REGION_PIX, TREE_OPEN_PIX, TREE_OPEN_PIX)),
            ds_tree.image_set(CITY_SET, (TREE_CITY_PIX, TREE_OPEN_PIX, TREE_CITY_PIX, TREE_OPEN_PIX))]
    items = []
    for n in range(BENCH_NODES):
        node = n + 1
        items.append(ds_tree.item(ds_tree.NODE, "Node %d" % node, node, 0, REGION_SET))
        for leaf in range(BENCH_LEAVES):
            items.append(ds_tree.item(ds_tree.LEAF, "Leaf %d.%d" % (node, leaf + 1),
                                      1000 + n * BENCH_LEAVES + leaf, node, CITY_SET))
    return main_window(400) + [
        create(TREE_COLORS, t["colormap"], MAIN, ["DsNcolorTable", [0xFFFFFF, 0x00A000, 0xC06000]]),
        pixmap(TREE_REGION_PIX, 1), pixmap(TREE_CITY_PIX, 2), pixmap(TREE_OPEN_PIX, 2),
        create(TREE, t["tree"], MAIN, tree_data(items, sets), *geometry(0, 0, 500, 380)),
        demopeer.show(MAIN),
        request("GetObject", P, TREE, [["DsNobjectType", 0]]),
    ]


def serve_tree_bench(session, record, timeout):
    frames = tree_bench_form()
    data = b"".join(ds_codec.encode_frame(f, session.voc) for f in frames)
    # What the client says about the window meanwhile is not waited for;
    # the reply to the GetObject ends the measurement.
    session.ignore(kind="event")
    session.ignore(kind="ext_event")
    began = time.monotonic()
    session.send_raw(data=data)
    session.expect(kind="reply", type="GetObject", object=TREE, timeout=max(timeout, 120))
    ms = (time.monotonic() - began) * 1000.0
    items = BENCH_NODES * (BENCH_LEAVES + 1)
    record.update(items=items, bytes=len(data), ms=ms)
    print("tree_burst items=%d bytes=%d ms=%.3f" % (items, len(data), ms), flush=True)
    session.send(demopeer.close_server())
    session.expect_closed(timeout=timeout)


# The grid benchmark's grid and its size.
GRIDBENCH, GRIDBENCH_ROWS, GRIDBENCH_COLUMNS, GRIDBENCH_BLOCK = 322, 10000, 10, 500


def grid_bench_block(first):
    """Rows FIRST.. of the benchmark (a block of at most 500) as one
    ChangeObject of their range."""
    last = min(first + GRIDBENCH_BLOCK - 1, GRIDBENCH_ROWS)
    cells = ["R%dC%d" % (r, c) for r in range(first, last + 1)
             for c in range(1, GRIDBENCH_COLUMNS + 1)]
    return request("ChangeObject", P, GRIDBENCH, [["DsNrange", [first, 1, last, GRIDBENCH_COLUMNS]],
                                                  ["DsNstringArray", texts(*cells).hex()]])


def serve_grid_bench(session, record, timeout, duration, row_height):
    t = OBJECT_TYPES
    widgets = Widgets(session, record, timeout)
    closed = widgets.build(main_window(420)[:1] + [
        create(MAIN, 2, 0, ["DsNtitle", TITLE], ["DsNprocessGroup", P],
               ["DsNeventMask", demopeer.MASK_MAIN], ["DsNflags", 0xA02],
               *geometry(100, 60, 520, 420)),
        create(GRIDBENCH, t["grid"], MAIN, ["DsNrows", GRIDBENCH_ROWS],
               ["DsNcolumns", GRIDBENCH_COLUMNS], ["DsNcolHeader", 0], *geometry(0, 0, 500, 400)),
        demopeer.show(MAIN),
        request("ChangeObject", P, GRIDBENCH, [["DsNrow", 0], ["DsNstringArray", texts(
            *["Field %d" % c for c in range(1, GRIDBENCH_COLUMNS + 1)]).hex()]]),
        request("ChangeObject", P, GRIDBENCH, [["DsNcolWidth", [64] * GRIDBENCH_COLUMNS],
                                               ["DsNrowHeight", [row_height]]])])
    blocks = [grid_bench_block(first) for first in range(1, GRIDBENCH_ROWS + 1, GRIDBENCH_BLOCK)]
    # The client's events meanwhile are not waited for.
    session.ignore(kind="event")
    session.ignore(kind="ext_event")
    began = time.monotonic()
    for frame in blocks:
        session.send(frame)
        session.sync(timeout=max(timeout, 120))
    ms = (time.monotonic() - began) * 1000.0
    session.clear_filters()
    record.update(rows=GRIDBENCH_ROWS, ms=ms)
    print("grid_fill rows=%d columns=%d ms=%.3f" % (GRIDBENCH_ROWS, GRIDBENCH_COLUMNS, ms),
          flush=True)
    print("widgets: the window is up", flush=True)
    widgets.run(duration, closed)


# The graphics window of the gparts session and its parts.
GWIN = 230
G_RECT, G_TEXT, G_LINE, G_POLYGON, G_PIE, G_BOX, G_GROUP, G_LATE = 231, 232, 233, 234, 235, 236, 237, 238
GWIN_TYPE = 4
G_MENU = 239
G_MENU_ITEMS = [(1, 71, "Open"), (1, 72, "Close")]
GPART = {"text": 1, "line": 2, "polygon": 4, "rectangle": 5, "pie": 7, "composite": 9, "group_box": 11}
RECOLOURED = 0xC00000
HUGE_SIZE = 0x7FFFFFFF


def gpart(part, kind, *attrs):
    return request("CreateSubObject", P, part,
                   [["DsNparent", GWIN], ["DsNobjectType", GPART[kind]], *attrs])


def gparts_form():
    return main_window(220) + [
        # Without state 3 at once a graphics window is made unmapped.
        create(GWIN, GWIN_TYPE, MAIN, ["DsNbackground", 0xFFFFFF], ["DsNsetState", 3],
               *geometry(16, 16, 300, 160)),
        create(G_MENU, OBJECT_TYPES["popup_menu"], MAIN,
               ["DsNmenuData", demopeer.menu_data(G_MENU_ITEMS).hex()]),
        gpart(G_RECT, "rectangle", ["DsNgcForeground", 0x0000C0], ["DsNgcFillColor", 0xE0E0FF],
              ["DsNpopupMenu", G_MENU], *geometry(20, 20, 80, 50)),
        gpart(G_TEXT, "text", ["DsNstring", "Orders"], ["DsNsequence", 1], ["DsNx", 120], ["DsNy", 30]),
        gpart(G_LINE, "line", ["DsNsequence", 1], ["DsNxo", 20], ["DsNyo", 100], ["DsNxn", 100], ["DsNyn", 100]),
        gpart(G_POLYGON, "polygon", ["DsNsequence", 1], ["DsNpointArray", [120, 90, 180, 90, 150, 140, 199]]),
        gpart(G_GROUP, "composite", ["DsNsequence", 1], ["DsNsubObjectArray", [G_LINE, G_POLYGON]]),
        gpart(G_PIE, "pie", ["DsNsequence", 1], *geometry(200, 60, 60, 60), ["DsNangle", 0], ["DsNrotation", 90]),
        gpart(G_BOX, "group_box", ["DsNstring", "Diagram"], ["DsNsequence", 1], *geometry(4, 4, 290, 150)),
        demopeer.show(MAIN),
    ]


def gparts_refused():
    """Requests the client refuses, each with the process's fatal-error
    notice; then the window's first part."""
    return [
        # After a part inside the composite: refused, placed first.
        gpart(G_LATE, "text", ["DsNstring", "late"], ["DsNsequence", 2], ["DsNrefSubObject", G_LINE],
              ["DsNx", 220], ["DsNy", 10]),
        request("DestroySubObject", P, G_LINE, [["DsNparent", GWIN]]),
        request("DestroySubObject", P, G_RECT, [["DsNparent", GWIN], ["DsNtype", 1]]),
        request("QueryObject", P, GWIN, [["DsNfirstSubObject", 0]]),
    ]


def gwin_queries():
    area = [["DsNx", 0], ["DsNy", 0], ["DsNwidth", 300], ["DsNheight", 160]]
    ask = lambda *attrs: request("QueryObject", P, GWIN, list(attrs))  # noqa: E731
    found = [["DsNsubObjectArray", []], ["DsNstatusArray", []]]
    return [
        ask(["DsNsubObject", 0], ["DsNx", 40], ["DsNy", 30]),
        *[ask(*found, ["DsNsize", size], *area) for size in (0, 1, HUGE_SIZE, -1)],
        ask(["DsNfirstSubObject", 0], ["DsNlastSubObject", 0], ["DsNnextSubObject", 0],
            ["DsNrefSubObject", G_TEXT]),
        request("GetSubObject", P, G_POLYGON, [["DsNparent", GWIN], ["DsNpointArray", []]]),
        request("GetSubObject", P, G_PIE, [["DsNparent", GWIN], ["DsNx", 0], ["DsNwidth", 0],
                                            ["DsNangle", 0], ["DsNrotation", 0]]),
    ]


def olesite_form():
    return main_window(240) + [
        create(OLE_WIN, GWIN_TYPE, MAIN, ["DsNbackground", 0xFFFFFF], ["DsNsetState", 3],
               ["DsNeventMask", OLE_EVENT_MASK], *geometry(16, 16, 300, 180)),
        request("CreateSubObject", P, OLE_PART,
                [["DsNparent", OLE_WIN], ["DsNobjectType", OLE_PART_KIND], ["DsNprogId", OLE_PROGID],
                 ["DsNappName", "Orders"], ["DsNdocName", "Order 7"], *geometry(20, 20, 160, 100)]),
        demopeer.show(MAIN),
    ]


def ole_part(op, part, *attrs):
    return request(op, P, part, [["DsNparent", OLE_WIN], *attrs])


FORMS = {"gparts": gparts_form, "scrolling": scrolling_form, "menus": menus_form, "combos": combos_form, "grid": grid_form,
         "gridctl": gridctl_form, "gridpage": gridpage_form,
         "dates": dates_form, "tree": tree_form, "buttons": buttons_form,
         "applet": lambda: applet_form(HELPER["path"]), "appobjects": appobjects_form,
         "filedialog": filedialog_form,
         "navigator": navigator_form, "olesite": olesite_form, "bars": bars_form}
FORMS["oleserver"] = oleserver_form


class Widgets:
    """Prints what the client reports and ends with the window's close."""

    def __init__(self, session, record, timeout, watch_grid=False, watch_applet=False,
                 app_objects=False):
        self.session, self.record, self.timeout = session, record, timeout
        # The appobjects session's course: "clipboard" (read once a
        # second), "help" (the help object is up), "done".
        self.app_phase = "clipboard" if app_objects else None
        self.clip_error, self.clip_text = None, None
        self.watch_grid, self.grid_text, self.next_query = watch_grid, None, 0.0
        self.watch_applet, self.applet_text = watch_applet, None
        self.voc = session.voc
        self.events = record.setdefault("events", [])
        self.closed_by = None
        self.south_sent = False
        self.box_sent = False
        self.file_asked_again = False
        self.refusals_expected = False
        self.cell_list_asked = False
        self.ole_copied = False
        self.ole_dir = None
        self.bars = False

    def build(self, frames):
        for frame in frames:
            self.session.send(frame)
        for kind in ("event", "ext_event", "mul_fatal"):
            self.session.collect("early", kind=kind)
        self.session.sync(timeout=self.timeout)
        early = self.session.expect_collected("early")
        self.session.clear_filters()
        return any([self.handle(frame) for frame in early])

    def event_name(self, type_):
        return self.voc.event_name.get(type_, str(type_))

    def handle(self, frame):
        kind, type_, obj = frame.get("kind"), frame.get("type"), frame.get("object")
        if kind == ds_codec.KIND_SYNC:
            return False
        if kind == ds_codec.KIND_MUL_FATAL and self.refusals_expected:
            # The gparts session's refused requests each end in the
            # process's fatal-error notice; the session goes on.
            print("widgets: fatal for process %s" % frame.get("process"), flush=True)
            return False
        if kind == ds_codec.KIND_MUL_FATAL:
            raise ds_script.ScriptFailure("the client reported a fatal error for process %s"
                                          % frame.get("process"))
        if self.bars and obj == SPEED_UNKNOWN and kind in (ds_codec.KIND_REPLY, ds_codec.KIND_REPLY_ERROR):
            raise ds_script.ScriptFailure("the client answered a request for speed-bar id %d, "
                                          "which the bar does not hold" % SPEED_UNKNOWN)
        if self.bars and kind in (ds_codec.KIND_REPLY, ds_codec.KIND_REPLY_ERROR):
            # The bars session's answers: panes, button states, a button's get.
            print("widgets: bars %s %s type %s %s"
                  % ("reply" if kind == ds_codec.KIND_REPLY else "reply-error", obj, type_,
                     json.dumps(self.named(frame), sort_keys=True)), flush=True)
            return False
        if obj == GRIDCTL and kind in (ds_codec.KIND_REPLY, ds_codec.KIND_REPLY_ERROR):
            print("widgets: gridcell %s" % json.dumps(self.named(frame), sort_keys=True), flush=True)
            return False
        if kind == ds_codec.KIND_REPLY and obj == GRID:
            self.grid_reply(frame)
            return False
        if self.app_phase and obj in (CLIPBOARD, MAIN) and \
                kind in (ds_codec.KIND_REPLY, ds_codec.KIND_REPLY_ERROR):
            self.app_reply(frame)
            return False
        if obj == FILE_OBJECT and kind in (ds_codec.KIND_REPLY, ds_codec.KIND_REPLY_ERROR):
            self.file_reply(frame)
            return False
        if obj == GWIN and kind in (ds_codec.KIND_REPLY, ds_codec.KIND_REPLY_ERROR):
            print("widgets: gquery %s" % json.dumps(self.named(frame), sort_keys=True), flush=True)
            return False
        if obj in (OLE_PART, OLE_COPY, OLE_FILED) and kind in (ds_codec.KIND_REPLY, ds_codec.KIND_REPLY_ERROR):
            self.ole_reply(frame)
            return False
        if 230 < (obj or 0) < 240 and kind in (ds_codec.KIND_REPLY, ds_codec.KIND_REPLY_ERROR):
            print("widgets: gpart %s %s" % (obj, json.dumps(self.named(frame), sort_keys=True)),
                  flush=True)
            return False
        if kind == ds_codec.KIND_REPLY and obj == OLE_SERVER:
            print("widgets: ole %s" % json.dumps(self.named(frame), sort_keys=True), flush=True)
            return False
        if kind == ds_codec.KIND_REPLY and obj == APPLET:
            attrs = {self.voc.attr_name.get(a, str(a)): v for a, v in frame.get("attrs") or []}
            text = json.dumps(attrs, sort_keys=True)
            if text != self.applet_text:
                self.applet_text = text
                print("widgets: applet %s" % text, flush=True)
            return False
        fields = frame.get("fields") or {}
        self.events.append({"kind": kind, "type": type_, "object": obj, "fields": fields})
        if kind == ds_codec.KIND_EXT_EVENT:
            attrs = {self.voc.attr_name.get(a, str(a)): v for a, v in frame.get("attrs") or []}
            print("widgets: ext_event %s object %s %s"
                  % (self.event_name(type_), obj, json.dumps(attrs, sort_keys=True)), flush=True)
        elif kind == ds_codec.KIND_EVENT:
            print("widgets: event %s object %s %s"
                  % (self.event_name(type_), obj, json.dumps(fields, sort_keys=True)), flush=True)
            if type_ == self.voc.event("DsNoleEvent") and obj == OLE_SERVER:
                for answer in ole_answer(fields.get("event")):
                    self.session.send(answer)
                if fields.get("event") == OLE_RELEASED:
                    print("widgets: ole object destroyed", flush=True)
            if type_ == self.voc.event("DsNchangeFocus") and obj == DATE_FIELD:
                # Tab in the date field: the shell moves the focus on.
                self.session.send(request("ChangeObject", P, AFTER_DATE, [["DsNsetState", 6]]))
            if type_ == self.voc.event("DsNtreeSelect") and obj == TREE and \
                    fields.get("item_id") == SOUTH and fields.get("reason") == ds_tree.EXPANDED and \
                    not self.south_sent:
                # South opened: its cities come now.
                self.south_sent = True
                self.session.send(south_cities())
            if type_ == self.voc.event("DsNmenuSelect") and obj == TREE and \
                    fields.get("button") == TREE_MENU_ITEMS[0][1] and self.south_sent:
                # The popup command done: the shell selects a city itself.
                self.session.send(request("ChangeObject", P, TREE, [["DsNselectedId", LISBON]]))
            if type_ == self.voc.event("DsNbuttonSelect") and obj == BROWSE and not self.box_sent:
                self.box_sent = True
                for request_frame in browse_box():
                    self.session.send(request_frame)
            if type_ == self.voc.event("DsNgridEvent") and obj == GRIDCTL and \
                    fields.get("reason") == 12 and not self.cell_list_asked:
                self.cell_list_asked = True
                self.session.send(grid_cell_query(2, 3))
            if type_ == self.voc.event("DsNmenuSelect") and obj == GWIN:
                # The part's popup command: the shell asks for help mode,
                # in which a click names the part under it.
                self.session.send(request("ChangeObject", P, MAIN, [["DsNstartHelpMode", 1]]))
            if type_ == self.voc.event("DsNhelpEvent") and obj == GWIN:
                for refused in gparts_refused():
                    self.session.send(refused)
            if type_ == self.voc.event("DsNbuttonPress") and obj == GWIN and fields.get("button") == 1:
                # The part under the pointer is recoloured and read back.
                self.session.send(request("QueryObject", P, GWIN, [
                    ["DsNsubObject", 0], ["DsNx", fields.get("x", 0)], ["DsNy", fields.get("y", 0)]]))
                self.session.send(request("ChangeSubObject", P, G_RECT, [
                    ["DsNparent", GWIN], ["DsNgcFillColor", RECOLOURED]]))
                self.session.send(request("GetSubObject", P, G_RECT, [
                    ["DsNparent", GWIN], ["DsNgcFillColor", 0]]))
            if type_ == self.voc.event("DsNoleEvent") and obj == OLE_WIN:
                self.ole_event(fields)
            if type_ == self.voc.event("DsNbuttonSelect") and obj == BAR_TOOL and \
                    fields.get("button") == TOOL_CHECK:
                # The check button clicked: its state asked for.
                self.session.send(tool_state(2))
            if obj == BROWSE_BOX:
                self.session.send(request("DestroyObject", P, BROWSE_BOX, []))
            if type_ == self.voc.event("DsNbuttonSelect") and obj == DONE_BUTTON and \
                    self.app_phase == "help":
                # The user is done with the help: the shell destroys its
                # object (a request on it afterwards would be the process's
                # fatal error), then reads the window's title to see the
                # client carry on.
                self.session.send(request("DestroyObject", P, HELP_OBJECT, []))
                self.session.send(request("GetObject", P, MAIN, [["DsNtitle", ""]]))
            if type_ == self.voc.event("DsNkeyPress") and obj == MAIN and \
                    fields.get("key") == demopeer.CLOSE_KEY:
                self.closed_by = "window"
                return True
        return False

    def ole_event(self, fields):
        """The olesite session's course: the first part's change is
        answered by reading its native bytes; the copy's change by
        destroying the first part."""
        if fields.get("event") != OLE_CHANGED:
            return
        if fields.get("subobject") == OLE_PART and not self.ole_copied:
            self.ole_copied = True
            self.session.send(ole_part("GetSubObject", OLE_PART, ["DsNformat", 0], ["DsNdata", ""],
                                       ["DsNsize", 0]))
        elif fields.get("subobject") == OLE_FILED:
            # The copy opened in a window of its own shows hatched.
            self.session.send(ole_part("ChangeSubObject", OLE_COPY, ["DsNverb", OLE_OPEN_VERB]))
            self.session.send(ole_part("DestroySubObject", OLE_PART))

    def ole_reply(self, frame):
        if frame.get("kind") != ds_codec.KIND_REPLY:
            raise ds_script.ScriptFailure("the embedded-object part %s did not answer" % frame.get("object"))
        attrs = self.named(frame)
        data = attrs.get("DsNdata") or ""
        print("widgets: olesite data %s %s" % (frame.get("object"), attrs.get("DsNsize")), flush=True)
        if frame.get("object") == OLE_PART and data:
            self.session.send(ole_part("CreateSubObject", OLE_COPY, ["DsNobjectType", OLE_PART_KIND],
                                       ["DsNdata", data], *geometry(200, 40, 80, 60)))
            self.session.send(ole_part("ChangeSubObject", OLE_COPY, ["DsNverb", 1]))
            # The same bytes are a compound file of the object's class:
            # written where the client reaches it (Wine's drive Z: is the
            # machine's root) and embedded from there.
            self.ole_dir = tempfile.mkdtemp(prefix="widgetpeer-ole-")
            path = os.path.join(self.ole_dir, "embedded.tst")
            with open(path, "wb") as f:
                f.write(bytes.fromhex(data))
            self.session.send(ole_part("CreateSubObject", OLE_FILED, ["DsNobjectType", OLE_PART_KIND],
                                       ["DsNname", "Z:" + path.replace("/", "\\")],
                                       *geometry(200, 110, 80, 50)))
            self.session.send(ole_part("ChangeSubObject", OLE_FILED, ["DsNverb", 1]))

    def named(self, frame):
        return {self.voc.attr_name.get(a, str(a)): v for a, v in frame.get("attrs") or []}

    def app_reply(self, frame):
        kind, obj, attrs = frame.get("kind"), frame.get("object"), self.named(frame)
        if obj == CLIPBOARD:
            if kind != ds_codec.KIND_REPLY:
                raise ds_script.ScriptFailure("the clipboard object did not answer")
            if "DsNerror" in attrs:
                self.clip_error = attrs["DsNerror"]
            if "DsNfieldData" not in attrs:
                return
            data = bytes.fromhex(attrs.get("DsNfieldData") or "")
            text = data.split(b"\0")[0].decode("latin-1")
            if text == self.clip_text:
                return
            self.clip_text = text
            print("widgets: clipboard %s error %s" % (json.dumps(text), self.clip_error), flush=True)
            if text == FIELD_TEXT and self.app_phase == "clipboard":
                self.app_phase = "help"
                self.session.send(create(HELP_OBJECT, HELP_VIEWER_TYPE, MAIN,
                                         ["DsNfileName", HELPER["help_file"]],
                                         ["DsNhelpType", HTML_HELP_TOPIC], ["DsNcontext", 0]))
        elif obj == MAIN and kind == ds_codec.KIND_REPLY and self.app_phase == "help":
            self.app_phase = "done"
            print("widgets: help object destroyed", flush=True)

    def file_reply(self, frame):
        if frame.get("kind") != ds_codec.KIND_REPLY:
            raise ds_script.ScriptFailure("the file object's query was refused")
        attrs = self.named(frame)
        names = bytes.fromhex(attrs.get("DsNstringArray") or "").decode("latin-1")
        print("widgets: file reason %s error %s count %s name %s names %s"
              % (attrs.get("DsNreason"), attrs.get("DsNerror"), attrs.get("DsNfileCount"),
                 json.dumps(attrs.get("DsNfileName")), json.dumps(names.split("\0")[:-1])),
              flush=True)
        if attrs.get("DsNreason") == 1 and not self.file_asked_again:
            self.file_asked_again = True
            self.session.send(file_query(AGAIN_TITLE, False))
            # Sent while the dialog is up: the client takes it only once
            # the query has been answered.
            self.session.send(request("DestroyObject", P, FILE_OBJECT, []))

    def query_clipboard(self):
        """Reads the clipboard's text once a second: the query moves it
        into the object, the get answers it."""
        now = time.monotonic()
        if self.app_phase not in ("clipboard", "help") or now < self.next_query:
            return
        self.next_query = now + 1.0
        self.session.send(request("QueryObject", P, CLIPBOARD,
                                  [["DsNformat", CLIP_TEXT], ["DsNaction", CLIP_READ]]))
        self.session.send(request("GetObject", P, CLIPBOARD, [["DsNfieldData", ""]]))

    def query_applet(self):
        """Reads the application object's state once a second (the read
        polls its program)."""
        now = time.monotonic()
        if not self.watch_applet or now < self.next_query:
            return
        self.next_query = now + 1.0
        self.session.send(request("GetObject", P, APPLET,
                                  [["DsNstatus", 0], ["DsNreason", 0], ["DsNexitCode", 0]]))

    def query_grid(self):
        """Asks for the value of cell (1, 1): the query applies the position first."""
        now = time.monotonic()
        if not self.watch_grid or now < self.next_query:
            return
        self.next_query = now + 1.0
        self.session.send(request("QueryObject", P, GRID,
                                  [["DsNrow", 1], ["DsNcolumn", 1], ["DsNstringArray", ""]]))

    def grid_reply(self, frame):
        attrs = dict((a, v) for a, v in frame.get("attrs") or [])
        value = attrs.get(self.voc.attribute("DsNstringArray"))
        if not isinstance(value, str):
            return
        try:
            text = bytes.fromhex(value).split(b"\0")[0].decode("latin-1")
        except ValueError:
            return
        if text != self.grid_text:
            self.grid_text = text
            print("widgets: grid cell 1,1 %s" % json.dumps(text), flush=True)

    def run(self, duration, closed=False):
        deadline = time.monotonic() + duration
        while not closed:
            self.query_grid()
            self.query_applet()
            self.query_clipboard()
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
        self.session.send(demopeer.close_server())
        self.session.expect_closed(timeout=self.timeout)
        self.record["closed_by"] = self.closed_by


def main(argv=None):
    parser = argparse.ArgumentParser(prog="widgetpeer.py", description=__doc__.split("\n")[0])
    parser.add_argument("form", choices=sorted(FORMS) + ["treebench", "gridbench"])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--timeout", type=float, default=10.0)
    parser.add_argument("--duration", type=float, default=600.0)
    parser.add_argument("--record")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--helper", default="")
    parser.add_argument("--help-file", default="")
    parser.add_argument("--row-height", type=int, default=20)
    try:
        options = parser.parse_args(argv)
    except SystemExit as e:
        return 0 if e.code == 0 else 2
    if options.timeout <= 0 or options.duration <= 0 or not 1 <= options.row_height <= 400:
        print("widgetpeer: --timeout and --duration must be positive, --row-height 1 to 400",
              file=sys.stderr)
        return 2
    if options.form == "applet" and not options.helper:
        print("widgetpeer: the applet session needs --helper", file=sys.stderr)
        return 2
    if options.form == "appobjects" and not options.help_file:
        print("widgetpeer: the appobjects session needs --help-file", file=sys.stderr)
        return 2
    HELPER["path"] = options.helper
    HELPER["help_file"] = options.help_file
    record = {"mode": options.form}
    try:
        transport = ds_script.TcpListen(options.host, options.port, timeout=options.timeout)
        transport.bind()
    except (OSError, OverflowError) as e:
        print("widgetpeer: cannot listen: %s" % e, file=sys.stderr)
        return 2
    print("listening on %d" % transport.port, flush=True)
    session = ds_script.Session(transport, roles=[demopeer.login_role(record)],
                                timeout=options.timeout)
    status_code = 0
    widgets = None
    try:
        demopeer.handshake(session, record, options.timeout)
        if options.form == "treebench":
            serve_tree_bench(session, record, options.timeout)
        elif options.form == "gridbench":
            serve_grid_bench(session, record, options.timeout, options.duration,
                             options.row_height)
        else:
            widgets = Widgets(session, record, options.timeout, watch_grid=options.form == "grid",
                              watch_applet=options.form == "applet",
                              app_objects=options.form == "appobjects")
            widgets.refusals_expected = options.form in ("gparts", "bars")
            widgets.bars = options.form == "bars"
            closed = widgets.build(FORMS[options.form]())
            print("widgets: the window is up", flush=True)
            if options.form == "appobjects":
                widgets.session.send(clipboard_put())
            if options.form == "filedialog":
                widgets.session.send(file_query(SAVE_TITLE, True))
            if options.form == "olesite":
                widgets.session.send(ole_part("ChangeSubObject", OLE_PART, ["DsNverb", 1]))
            if options.form == "bars":
                for frame in bars_queries():
                    widgets.session.send(frame)
            if options.form == "gparts":
                for frame in gwin_queries():
                    widgets.session.send(frame)
            widgets.run(options.duration, closed)
    except ds_script.ScriptFailure as e:
        print("widgetpeer: %s" % e, file=sys.stderr)
        sys.stderr.write(session.transcript())
        record["failure"] = str(e)
        status_code = 1
    finally:
        session.close()
        if options.form == "olesite" and widgets is not None and widgets.ole_dir:
            shutil.rmtree(widgets.ole_dir, ignore_errors=True)
    if options.verbose and status_code == 0:
        sys.stderr.write(session.transcript())
    if options.record:
        with open(options.record, "w") as f:
            json.dump(record, f)
    return status_code


if __name__ == "__main__":
    sys.exit(main())
