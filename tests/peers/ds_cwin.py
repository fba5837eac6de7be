"""The shell's side of character windows: the six requests that create,
change, query and draw into them, and the bytes of the text that
PrintPrimitive writes (characters, control bytes, escapes, attribute
codes and line codes).

Each request function returns a frame for ds_codec.encode_frame; the text
functions return bytes, and text() joins pieces of either kind. Values that
cannot travel in the form the window reads (a goto to row 0 of the escape's
1-based address, a colour past 15, a line code past the set) raise
ds_codec.CodecError instead of sending something else.
"""

import ds_codec

# ChangeCWindow's and DrawCPrim's operations (DsNtype).
ERASE, FOREGROUND, COLOUR, CURSOR_OFF, CURSOR_ON, CURSOR_TO = 2, 5, 6, 7, 8, 9
MARK, CURSOR_COLUMN, CLEAR_LINE, SET_ATTRIBUTES, CLEAR_ATTRIBUTES = 10, 12, 13, 14, 15
REPLACE_ATTRIBUTES, COLOUR_NIBBLE, CLEAR_TO_END, MODIFY_CELLS, COPY_OVERLAP = 16, 17, 19, 20, 22
MOVE, RESIZE, SCROLL_ON, SCROLL_OFF, CURSOR_STYLE = 24, 25, 26, 27, 47
FILL, BOX, BORDER = 2, 5, 20
# GetCWindow's questions.
ASK_CURSOR, ASK_SIZE = 11, 30
# CreateCWindow's DsNtype for a sub-window of DsNcontext.
SUB_WINDOW = 2

# Cell attribute bits of the attribute byte (bits 8-15 of DsNattribute).
REVERSE, UNDERLINE = 0x4, 0x8

# Control bytes.
BS, TAB, LF, UP, RIGHT, CR, HOME = b"\x08", b"\x09", b"\x0a", b"\x0b", b"\x0c", b"\x0d", b"\x1e"
ESC = 0x1B

# Line-drawing codes: corners, junctions and the two lines.
TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT = 0x80, 0x81, 0x82, 0x83
TEE_DOWN, TEE_LEFT, TEE_RIGHT, TEE_UP, HLINE, VLINE, CROSS = (0x84, 0x85, 0x86, 0x87, 0x88,
                                                              0x89, 0x8A)


def _request(type_, process, obj, attrs):
    return {"kind": "request", "type": type_, "process": process, "object": obj, "attrs": attrs}


def _byte(value, low, high, what):
    if isinstance(value, bool) or not isinstance(value, int) or not low <= value <= high:
        raise ds_codec.CodecError("%s must lie in %d..%d, not %r" % (what, low, high, value))
    return value


def attribute_word(attributes=0, colour=0):
    """DsNattribute of the print and change requests: the attribute byte in
    bits 8-15, a colour index in bits 0-3."""
    return _byte(attributes, 0, 255, "attribute byte") << 8 | _byte(colour, 0, 15, "colour index")


# ---- The requests ----

def create_cwindow(process, obj, parent, rows, columns, row=0, column=0, foreground=None,
                   background=None, context=None):
    """CreateCWindow: ROWS x COLUMNS cells at (ROW, COLUMN) of main window
    PARENT's base; with CONTEXT a sub-window of that character window. The
    sizes go as given, so that a shell can be refused."""
    attrs = [["DsNparent", parent], ["DsNrows", rows], ["DsNcolumns", columns], ["DsNrow", row],
             ["DsNcolumn", column]]
    if foreground is not None:
        attrs.append(["DsNforeground", foreground])
    if background is not None:
        attrs.append(["DsNbackground", background])
    if context is not None:
        attrs += [["DsNtype", SUB_WINDOW], ["DsNcontext", context]]
    return _request("CreateCWindow", process, obj, attrs)


def change_cwindow(process, obj, type_, row=None, column=None, rows=None, columns=None,
                   attribute=None, mode=None, foreground=None, background=None, other=None):
    """ChangeCWindow: operation TYPE_ with the values it reads."""
    attrs = [["DsNtype", type_]]
    for name, value in (("DsNrow", row), ("DsNcolumn", column), ("DsNrows", rows),
                        ("DsNcolumns", columns), ("DsNattribute", attribute), ("DsNmode", mode),
                        ("DsNforeground", foreground), ("DsNbackground", background),
                        ("DsNobject", other)):
        if value is not None:
            attrs.append([name, value])
    return _request("ChangeCWindow", process, obj, attrs)


def get_cwindow(process, obj, type_):
    """GetCWindow: ASK_CURSOR (DsNrow, DsNcolumn) or ASK_SIZE (DsNrows,
    DsNcolumns); an unknown window is answered with a reply error."""
    return _request("GetCWindow", process, obj, [["DsNtype", type_]])


def print_string(process, obj, row, column, text, attribute=0):
    """PrintString: TEXT at (ROW, COLUMN) with DSNattribute ATTRIBUTE; the
    cursor and the current attributes stay."""
    return _request("PrintString", process, obj,
                    [["DsNx", column], ["DsNy", row], ["DsNstring", ds_codec.text_bytes(text).decode("latin-1")],
                     ["DsNattribute", attribute]])


def print_primitive(process, obj, data):
    """PrintPrimitive: DATA (bytes, see text()) written at the cursor."""
    return _request("PrintPrimitive", process, obj, [["DsNdata", bytes(data).hex()]])


def fill(process, obj, column, row, width, height, value):
    return _draw(process, obj, FILL, value, column, row, width, height)


def box(process, obj, column, row, width, height, style):
    """A box; an odd STYLE clears the inside first, STYLE // 10 the line kind."""
    return _draw(process, obj, BOX, style, column, row, width, height)


def border(process, obj, attributes, draw=True):
    """The window's border drawn (or, with DRAW false, only its cells'
    attributes set) with the attribute byte ATTRIBUTES."""
    return _request("DrawCPrim", process, obj,
                    [["DsNtype", BORDER], ["DsNattribute", 1 if draw else 0],
                     ["DsNcodeFeature", _byte(attributes, 0, 255, "attribute byte") << 8]])


def _draw(process, obj, type_, value, column, row, width, height):
    return _request("DrawCPrim", process, obj,
                    [["DsNtype", type_], ["DsNattribute", value], ["DsNx", column], ["DsNy", row],
                     ["DsNwidth", width], ["DsNheight", height]])


# ---- The text ----

def esc(code, *args):
    """An escape: 0x1B, the code byte, then ARGS as bytes."""
    return bytes([ESC, _byte(code, 0, 255, "escape code")] +
                 [_byte(a, 0, 255, "escape byte") for a in args])


def goto(row, column):
    """Cursor addressing to the 0-based (ROW, COLUMN): the escape carries
    them 1-based and none may be 0 or past a byte."""
    return esc(9, _byte(column + 1, 1, 255, "column + 1"), ESC, 0x0B,
               _byte(row + 1, 1, 255, "row + 1"))


def to_column(column):
    """Escape 20: the cursor to COLUMN of its row (64 x H + L - 2146)."""
    value = column + 2146
    high, low = divmod(value, 64)
    if low == 0:  # neither byte may be 0: borrow from the high one
        high, low = high - 1, 64
    return esc(20, _byte(high, 1, 255, "column's high byte"), _byte(low, 1, 255, "column's low byte"))


def foreground(index):
    """Escapes "0" to "7": the foreground nibble of the current word."""
    return esc(0x30 + _byte(index, 0, 7, "foreground index"))


def colour(index):
    """Escapes "8" to "?": the window's colour."""
    return esc(0x38 + _byte(index, 0, 7, "colour index"))


def nibble(index):
    """The attribute nibble of the current word, as the screen dump codes it."""
    return bytes([0x8B + _byte(index, 0, 15, "attribute nibble")])


def line(*codes):
    """Line-drawing cells."""
    return bytes(_byte(c, TOP_LEFT, CROSS, "line code") for c in codes)


CLEAR = esc(2)
INSERT_ON, INSERT_OFF = esc(27), esc(28)
CLEAR_TO_END_OF_WINDOW, ERASE_LINE_REST = esc(29), esc(30)


def text(*pieces):
    """PIECES joined: str (one byte a character, U+0000 to U+00FF) or bytes."""
    out = bytearray()
    for piece in pieces:
        out += ds_codec.text_bytes(piece, "text piece")
    return bytes(out)
