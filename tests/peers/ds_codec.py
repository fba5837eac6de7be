"""Frame codec of the server protocol, as the shell's side sees it.

Written from the byte layouts of the protocol alone, so that a mistake in the
client's codec shows up as a disagreement instead of cancelling out.  Every
integer on the wire is big-endian; every frame starts with the marker bytes
0x9A 0xEA and a 16-bit frame kind.

Frames are plain dicts (the JSON frame format of README.md):

    {"kind": 1, "type": 23, "process": 1, "object": 2,
     "attrs": [[3, 10], [11, "abc"]]}

Numbers may be given as names on input ("CreateObject", "DsNx"); the decoder
always produces numbers (names with ``names=True``).
"""

import json
import os
import struct

MARKER = b"\x9a\xea"

KIND_REQUEST = 1
KIND_REQUEST_NOATTR = 2
KIND_REPLY = 3
KIND_EVENT = 4
KIND_REPLY_ERROR = 5
KIND_SIGNAL = 6
KIND_SYNC = 7
KIND_MUL_FATAL = 8
KIND_DLL = 9
KIND_EXT_EVENT = 10

KIND_NAMES = {
    "request": KIND_REQUEST,
    "request_noattr": KIND_REQUEST_NOATTR,
    "reply": KIND_REPLY,
    "event": KIND_EVENT,
    "reply_error": KIND_REPLY_ERROR,
    "signal": KIND_SIGNAL,
    "sync": KIND_SYNC,
    "mul_fatal": KIND_MUL_FATAL,
    "dll": KIND_DLL,
    "ext_event": KIND_EXT_EVENT,
}
KIND_BY_NUMBER = {v: k for k, v in KIND_NAMES.items()}

# Frames whose body is a header and a list of typed attributes.
ATTR_KINDS = (KIND_REQUEST, KIND_REPLY, KIND_DLL, KIND_EXT_EVENT)


class CodecError(Exception):
    """A frame that cannot be encoded, or bytes that are not a valid frame."""

    def __init__(self, message, offset=None):
        super().__init__(message)
        self.offset = offset


class Truncated(CodecError):
    """The bytes end inside a frame: more input may complete it."""


# --------------------------------------------------------------------------
# Vocabulary


class Vocabulary:
    """The protocol's numbering, loaded from ds_vocab.json (row i is id i)."""

    def __init__(self, path=None):
        if path is None:
            path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ds_vocab.json")
        with open(path, encoding="utf-8") as f:
            self.tables = json.load(f)
        t = self.tables
        self.data_types = {name: num for num, name in t["data_types"]}
        self.data_type_names = {num: name for num, name in t["data_types"]}
        self.attr_name = {row[0]: row[1] for row in t["attribute_types"]}
        self.attr_id = {row[1]: row[0] for row in t["attribute_types"]}
        self.attr_type = {row[0]: self.data_types[row[2]] for row in t["attribute_types"]}
        self.message_name = {i: n for i, n in t["message_types"]}
        self.message_id = {n: i for i, n in t["message_types"]}
        self.object_name = {i: n for i, n in t["object_types"]}
        self.object_id = {n: i for i, n in t["object_types"]}
        # Event types are looked up by row: row 19 holds a stray id.
        self.event_name = {row: r[1] for row, r in enumerate(t["event_types"])}
        self.event_id = {r[1]: row for row, r in enumerate(t["event_types"])}
        self.signal_name = {i: n for i, n in t["signals"]}
        self.signal_id = {n: i for i, n in t["signals"]}

    def data_type(self, attr_id):
        """Data type of an attribute id, or None for an id outside the table."""
        return self.attr_type.get(attr_id)

    def attribute(self, ref):
        return _lookup(ref, self.attr_id, "attribute")

    def message(self, ref):
        return _lookup(ref, self.message_id, "message type")

    def event(self, ref):
        return _lookup(ref, self.event_id, "event type")

    def signal(self, ref):
        return _lookup(ref, self.signal_id, "signal")

    def object_type(self, ref):
        return _lookup(ref, self.object_id, "object type")

    def type_of_kind(self, kind, ref):
        """The header's type field: a message type, event type or signal by kind."""
        if kind in (KIND_EVENT, KIND_EXT_EVENT):
            return self.event(ref)
        if kind == KIND_SIGNAL:
            return self.signal(ref)
        return self.message(ref)

    def type_name(self, kind, num):
        if kind in (KIND_EVENT, KIND_EXT_EVENT):
            return self.event_name.get(num, num)
        if kind == KIND_SIGNAL:
            return self.signal_name.get(num, num)
        return self.message_name.get(num, num)


def _lookup(ref, table, what):
    if isinstance(ref, bool):
        raise CodecError("%s must be a number or a name, not %r" % (what, ref))
    if isinstance(ref, int):
        return ref
    if isinstance(ref, str) and ref in table:
        return table[ref]
    raise CodecError("unknown %s %r" % (what, ref))


_VOCAB = None


def vocab():
    global _VOCAB
    if _VOCAB is None:
        _VOCAB = Vocabulary()
    return _VOCAB


DT_VOID, DT_INT, DT_LONG, DT_STRING, DT_DATA = 0, 1, 2, 3, 4
DT_SHORT_ARRAY, DT_LONG_ARRAY, DT_STRING_ARRAY, DT_POINT_ARRAY, DT_ARG_LIST = 5, 6, 7, 8, 9

# --------------------------------------------------------------------------
# Event layouts: the fields after the object id, in wire order, with their
# widths (2 or 4 bytes).  Types not listed carry no fields.

_BUTTON = (("x", 2), ("y", 2), ("button", 4), ("state", 4), ("root_x", 2), ("root_y", 2))
_SELECT = (("button", 2), ("state", 2), ("control", 2))
_LIST = (("item_id", 4), ("selCount", 4), ("reason", 2))

EVENT_LAYOUTS = {
    1: _BUTTON,
    2: _BUTTON,
    14: _BUTTON,
    3: (("x", 2), ("y", 2), ("state", 4), ("root_x", 2), ("root_y", 2)),
    4: (("key", 4), ("state", 2)),
    5: (("column", 2), ("row", 2), ("x", 2), ("y", 2)),
    6: (("columns", 2), ("rows", 2), ("width", 2), ("height", 2)),
    10: (("x", 2), ("y", 2), ("root_x", 2), ("root_y", 2)),
    11: (("x", 2), ("y", 2), ("root_x", 2), ("root_y", 2)),
    7: (("button", 2),),
    31: (("button", 2),),
    8: (),
    12: (),
    16: (),
    30: (),
    9: (("action", 2), ("value", 4)),
    21: (("action", 2), ("value", 4)),
    17: _SELECT,
    25: _SELECT,
    26: _SELECT,
    20: (("key", 4),),
    23: _LIST,
    33: _LIST,
    27: (("event", 4), ("size", 4), ("status", 4), ("subobject", 4)),
    32: (("returnVal", 4), ("row", 4), ("column", 4), ("reason", 4)),
    28: (("reason", 4), ("exitcode", 4)),
    29: (
        ("row", 4),
        ("column", 4),
        ("width", 4),
        ("height", 4),
        ("left", 4),
        ("top", 4),
        ("right", 4),
        ("bottom", 4),
        ("selMark", 2),
        ("reason", 2),
    ),
}


def event_layout(event_type, old_server=False):
    """Field list of an event type; an old server's menu and tab selects gain
    a state field and its button select, arm and disarm lose the control."""
    layout = EVENT_LAYOUTS.get(event_type, ())
    if old_server:
        if event_type in (7, 31):
            layout = layout + (("state", 2),)
        elif event_type in (17, 25, 26):
            layout = layout[:2]
    return layout


# --------------------------------------------------------------------------
# Integers


def _int_of(value, width, what):
    if isinstance(value, bool) or not isinstance(value, int):
        raise CodecError("%s must be an integer, not %r" % (what, value))
    bits = width * 8
    if not -(1 << (bits - 1)) <= value < (1 << bits):
        raise CodecError("%s %d does not fit in %d bits" % (what, value, bits))
    return value & ((1 << bits) - 1)


def u16(value, what="value"):
    return struct.pack(">H", _int_of(value, 2, what))


def u32(value, what="value"):
    return struct.pack(">I", _int_of(value, 4, what))


def _signed(raw, width):
    bits = width * 8
    return raw - (1 << bits) if raw & (1 << (bits - 1)) else raw


# --------------------------------------------------------------------------
# Attribute values


def text_bytes(value, what="string"):
    """Strings are bytes on the wire; JSON carries them one code point per
    byte (U+0000 to U+00FF), so that every byte value survives."""
    if isinstance(value, (bytes, bytearray)):
        return bytes(value)
    if not isinstance(value, str):
        raise CodecError("%s value must be a string, not %r" % (what, value))
    try:
        return value.encode("latin-1")
    except UnicodeEncodeError:
        raise CodecError("%s value has a character above U+00FF" % what) from None


def _data_bytes(value, what):
    if isinstance(value, (bytes, bytearray)):
        return bytes(value)
    if isinstance(value, dict) and "text" in value:
        return text_bytes(value["text"], what)
    if isinstance(value, str):
        try:
            return bytes.fromhex(value)
        except ValueError:
            raise CodecError("%s value is not hex: %r" % (what, value)) from None
    raise CodecError("%s value must be a hex string, not %r" % (what, value))


def _count_field(opts, natural):
    count = opts.get("count", natural)
    return u32(count, "count")


def encode_attribute(attr, voc=None):
    """One attribute: [id, value] or [id, value, {"count": n}], or
    ["raw", hex] for bytes written as they are (injection)."""
    voc = voc or vocab()
    if not isinstance(attr, (list, tuple)) or not attr:
        raise CodecError("attribute must be a list, not %r" % (attr,))
    if attr[0] == "raw":
        return _data_bytes(attr[1], "raw attribute")
    aid = voc.attribute(attr[0])
    value = attr[1] if len(attr) > 1 else None
    opts = attr[2] if len(attr) > 2 else {}
    if len(attr) > 3 or not isinstance(opts, dict) or set(opts) - {"count"}:
        raise CodecError("attribute options are {\"count\": n} only: %r" % (attr,))
    name = voc.attr_name.get(aid, str(aid))
    dt = voc.data_type(aid)
    if dt is None:
        raise CodecError("attribute id %d has no data type; inject it as raw bytes" % aid)
    out = bytearray(u16(aid, "attribute id"))
    if dt in (DT_INT, DT_LONG):
        out += u32(value, name)
    elif dt == DT_STRING:
        raw = b"" if value is None else text_bytes(value, name)
        if b"\0" in raw:
            raise CodecError("%s value contains a NUL" % name)
        out += raw + b"\0"
    elif dt == DT_DATA:
        raw = _data_bytes(value if value is not None else "", name)
        out += _count_field(opts, len(raw)) + raw
    elif dt in (DT_SHORT_ARRAY, DT_LONG_ARRAY, DT_POINT_ARRAY):
        values = value if value is not None else []
        if not isinstance(values, list):
            raise CodecError("%s value must be a list of integers" % name)
        out += _count_field(opts, len(values))
        pack = u16 if dt == DT_SHORT_ARRAY else u32
        for v in values:
            out += pack(v, name)
    else:
        # String arrays and argument lists have no wire form: the writer puts
        # the id alone, and so do we.
        if value is not None:
            raise CodecError("%s (%s) carries no value" % (name, voc.data_type_names[dt]))
    return bytes(out)


class Reader:
    """Cursor over a byte string; running out raises Truncated."""

    def __init__(self, data, pos=0):
        self.data = data
        self.pos = pos

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise Truncated("truncated frame: %d more bytes needed at offset %d" % (self.pos + n - len(self.data), self.pos), self.pos)
        chunk = self.data[self.pos : self.pos + n]
        self.pos += n
        return chunk

    def u16(self):
        return struct.unpack(">H", self.take(2))[0]

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def s16(self):
        return _signed(self.u16(), 2)

    def s32(self):
        return _signed(self.u32(), 4)

    def count(self):
        """A count or length field: a negative one counts as 0."""
        n = self.s32()
        return 0 if n < 0 else n

    def cstring(self):
        end = self.data.find(b"\0", self.pos)
        if end < 0:
            raise Truncated("truncated frame: string without its NUL at offset %d" % self.pos, self.pos)
        raw = self.data[self.pos : end]
        self.pos = end + 1
        return raw


def decode_attribute(rd, voc=None, names=False):
    voc = voc or vocab()
    start = rd.pos
    aid = rd.u16()
    dt = voc.data_type(aid)
    if dt is None:
        raise CodecError("unknown attribute id %d" % aid, start)
    if dt in (DT_INT, DT_LONG):
        value = rd.s32()
    elif dt == DT_STRING:
        value = rd.cstring().decode("latin-1")
    elif dt == DT_DATA:
        n = rd.count()
        value = rd.take(n).hex()
    elif dt in (DT_SHORT_ARRAY, DT_LONG_ARRAY, DT_POINT_ARRAY):
        n = rd.count()
        width = 2 if dt == DT_SHORT_ARRAY else 4
        if n * width > len(rd.data) - rd.pos:
            raise Truncated("truncated frame: array of %d elements, %d bytes left" % (n, len(rd.data) - rd.pos), rd.pos)
        value = [rd.s16() if width == 2 else rd.s32() for _ in range(n)]
    else:
        value = None
    return [voc.attr_name.get(aid, aid) if names else aid, value]


# --------------------------------------------------------------------------
# Frames


def _kind_of(frame):
    kind = frame.get("kind")
    if isinstance(kind, str):
        if kind not in KIND_NAMES:
            raise CodecError("unknown frame kind %r" % kind)
        return KIND_NAMES[kind]
    if isinstance(kind, bool) or not isinstance(kind, int):
        raise CodecError("frame needs a kind, got %r" % (kind,))
    return kind


_HEADER_KEYS = {"kind", "type", "process", "object"}
FRAME_KEYS = {
    KIND_REQUEST: _HEADER_KEYS | {"attrs"},
    KIND_REQUEST_NOATTR: _HEADER_KEYS | {"count"},
    KIND_REPLY: _HEADER_KEYS | {"attrs"},
    KIND_EVENT: _HEADER_KEYS | {"fields", "old_server"},
    KIND_REPLY_ERROR: _HEADER_KEYS,
    KIND_SIGNAL: {"kind", "type", "process", "value"},
    KIND_SYNC: {"kind"},
    KIND_MUL_FATAL: {"kind", "process", "object"},
    KIND_DLL: _HEADER_KEYS | {"attrs"},
    KIND_EXT_EVENT: _HEADER_KEYS | {"attrs"},
}
INJECTION_KEYS = {"count", "prefix", "truncate"}


def encode_frame(frame, voc=None, old_server=False):
    """Bytes of one frame.  Besides the layout fields a frame may carry
    injection keys: "count" (the header's attribute count instead of the
    number of attributes), "prefix" (hex bytes before the marker) and
    "truncate" (keep only that many bytes of the frame)."""
    voc = voc or vocab()
    if not isinstance(frame, dict):
        raise CodecError("frame must be an object, not %r" % (frame,))
    kind = _kind_of(frame)
    if kind not in FRAME_KEYS:
        raise CodecError("frame kind %d has no layout" % kind)
    # A misspelt key would otherwise be dropped without a word.
    unknown = set(frame) - FRAME_KEYS.get(kind, set()) - INJECTION_KEYS
    if unknown:
        raise CodecError("frame kind %d has no key %s" % (kind, ", ".join(sorted(unknown))))
    old_server = frame.get("old_server", old_server)
    out = bytearray(MARKER + u16(kind, "kind"))

    def header(count):
        typ = voc.type_of_kind(kind, frame.get("type", 0))
        out.extend(u16(typ, "type"))
        out.extend(u32(frame.get("process", 0), "process"))
        out.extend(u32(frame.get("object", 0), "object"))
        if count is not None:
            out.extend(u32(count, "count"))
        return typ

    if kind in ATTR_KINDS:
        attrs = frame.get("attrs", [])
        if not isinstance(attrs, list):
            raise CodecError("attrs must be a list")
        header(frame.get("count", len(attrs)))
        for a in attrs:
            out += encode_attribute(a, voc)
    elif kind in (KIND_REQUEST_NOATTR, KIND_REPLY_ERROR):
        header(frame.get("count", 0))
    elif kind == KIND_EVENT:
        typ = header(None)
        fields = frame.get("fields", {})
        if not isinstance(fields, dict):
            raise CodecError("fields must be an object")
        layout = event_layout(typ, old_server)
        known = {name for name, _ in layout}
        extra = set(fields) - known
        if extra:
            raise CodecError("event type %d has no field %s" % (typ, ", ".join(sorted(extra))))
        for name, width in layout:
            out += (u16 if width == 2 else u32)(fields.get(name, 0), name)
    elif kind == KIND_SIGNAL:
        out += u16(voc.signal(frame.get("type", 0)), "signal")
        out += u32(frame.get("process", 0), "process")
        out += u32(frame.get("value", 0), "value")
    elif kind == KIND_MUL_FATAL:
        out += u32(frame.get("process", 0), "process")
        out += u32(frame.get("object", 0), "object")
    data = bytes(out)
    if "truncate" in frame:
        data = data[: _int_of(frame["truncate"], 4, "truncate")]
    if "prefix" in frame:
        data = _data_bytes(frame["prefix"], "prefix") + data
    return data


def decode_body(rd, kind, voc=None, old_server=False, names=False):
    """Decode the rest of a frame whose marker and kind were read."""
    voc = voc or vocab()
    frame = {"kind": kind}

    def header(with_count=True):
        typ = rd.u16()
        frame["type"] = voc.type_name(kind, typ) if names else typ
        frame["process"] = rd.s32()
        frame["object"] = rd.s32()
        return typ, (rd.s32() if with_count else None)

    if kind in ATTR_KINDS:
        _, count = header()
        if count < 0:
            raise CodecError("negative attribute count %d" % count, rd.pos - 4)
        # Each attribute takes at least its two id bytes.
        if count * 2 > len(rd.data) - rd.pos:
            raise Truncated("truncated frame: %d attributes announced, %d bytes left" % (count, len(rd.data) - rd.pos), rd.pos)
        frame["attrs"] = [decode_attribute(rd, voc, names) for _ in range(count)]
    elif kind == KIND_REQUEST_NOATTR:
        _, frame["count"] = header()
    elif kind == KIND_REPLY_ERROR:
        _, count = header()
        if count != 0:
            raise CodecError("reply error announces %d attributes" % count, rd.pos - 4)
    elif kind == KIND_EVENT:
        typ, _ = header(with_count=False)
        fields = {}
        for name, width in event_layout(typ, old_server):
            fields[name] = rd.s16() if width == 2 else rd.s32()
        frame["fields"] = fields
    elif kind == KIND_SIGNAL:
        sig = rd.u16()
        frame["type"] = voc.signal_name.get(sig, sig) if names else sig
        frame["process"] = rd.s32()
        frame["value"] = rd.s32()
    elif kind == KIND_MUL_FATAL:
        frame["process"] = rd.s32()
        frame["object"] = rd.s32()
    elif kind == KIND_SYNC:
        pass
    else:
        raise CodecError("unknown frame kind %d" % kind, rd.pos - 2)
    return frame


def find_marker(data, pos=0):
    """Offset of the next marker at or after pos, or -1.  A 0x9A followed by
    anything but 0xEA is not a marker; the search slides one byte at a time."""
    return data.find(MARKER, pos)


def decode_one(data, pos=0, voc=None, old_server=False, names=False):
    """Decode the frame at data[pos:] (which must start with the marker).
    Returns (frame, end offset).  Raises Truncated when the bytes end inside
    the frame and CodecError when they are not a frame."""
    rd = Reader(data, pos)
    if rd.take(2) != MARKER:
        raise CodecError("no marker", pos)
    kind = rd.u16()
    frame = decode_body(rd, kind, voc, old_server, names)
    return frame, rd.pos


def decode_stream(data, voc=None, old_server=False, names=False):
    """Decode all frames of a byte string.  Yields (offset, frame) pairs;
    bytes before a marker yield {"error": "garbage", "hex": ...}, and a frame
    that cannot be decoded yields {"error": text, ...} after which decoding
    goes on at the next marker."""
    pos = 0
    while pos < len(data):
        at = find_marker(data, pos)
        if at < 0:
            yield pos, {"error": "garbage", "hex": data[pos:].hex()}
            return
        if at > pos:
            yield pos, {"error": "garbage", "hex": data[pos:at].hex()}
        try:
            frame, end = decode_one(data, at, voc, old_server, names)
        except CodecError as e:
            err = {"error": str(e), "offset": e.offset if e.offset is not None else at}
            yield at, err
            nxt = find_marker(data, at + 2)
            pos = nxt if nxt >= 0 else len(data)
            continue
        yield at, frame
        pos = end


def canonical(frame):
    """The one JSON text of a frame (keys in layout order, no spaces)."""
    return json.dumps(frame, separators=(",", ":"))
