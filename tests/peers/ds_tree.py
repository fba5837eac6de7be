"""Tree data and command lists, as the shell sends them to a tree.

The tree data (DsNtreeData) is big-endian: version (1 or 2), the number of
image sets, the number of items, the image sets, the items.  An image set
is its 16-bit id and the object ids of four pixmaps (normal, selected,
expanded, expanded and selected; 0 none), in version 2 also the object id
of the popup menu shown on its items (0 none).  An item is its type byte
(0 leaf, 1 node, 2 leaf and 3 node inserted before the reference item),
its text ended by a NUL, and three 16-bit values: image-set id, item id,
reference id (the parent for types 0 and 1, the sibling for 2 and 3).

The command list (DsNcommandList) is pairs of 32-bit values: the item id,
then 1 expand, 2 collapse, 3 delete with its descendants, 4 expand the
whole branch.
"""

import struct

from ds_codec import CodecError, text_bytes

LEAF, NODE, LEAF_BEFORE, NODE_BEFORE = 0, 1, 2, 3
EXPAND, COLLAPSE, DELETE, EXPAND_BRANCH = 1, 2, 3, 4
# Reasons of the tree select event's record {id, 1, reason}.
ACTIVATED, EXPANDED, COLLAPSED, SELECTED = 0, 1, 2, 3


def _u16(value, what):
    if isinstance(value, bool) or not isinstance(value, int) or not -0x8000 <= value <= 0xFFFF:
        raise CodecError("%s %r is not a 16-bit value" % (what, value))
    return struct.pack(">H", value & 0xFFFF)


def _u32(value, what):
    if isinstance(value, bool) or not isinstance(value, int) or not -(1 << 31) <= value < (1 << 32):
        raise CodecError("%s %r is not a 32-bit value" % (what, value))
    return struct.pack(">I", value & 0xFFFFFFFF)


def image_set(set_id, images=(0, 0, 0, 0), menu=0):
    """An image set as a dict, for tree_data."""
    return {"id": set_id, "images": list(images), "menu": menu}


def item(kind, text, item_id, ref=0, image_set_id=0):
    """An item as a dict, for tree_data."""
    return {"type": kind, "text": text, "id": item_id, "ref": ref, "set": image_set_id}


def tree_data(version, sets=(), items=(), set_count=None, item_count=None):
    """The bytes of one tree data block (any VERSION, to send a wrong one).  SET_COUNT and ITEM_COUNT replace
    the counts written in the header (to send counts that lie)."""
    out = bytearray(_u32(version, "version"))
    out += _u32(len(sets) if set_count is None else set_count, "image-set count")
    out += _u32(len(items) if item_count is None else item_count, "item count")
    for s in sets:
        images = list(s.get("images", ()))
        if len(images) != 4:
            raise CodecError("an image set has four images, not %d" % len(images))
        out += _u16(s["id"], "image-set id")
        for pixmap in images:
            out += _u32(pixmap, "pixmap id")
        if version == 2:
            out += _u32(s.get("menu", 0), "menu id")
    for i in items:
        kind = i["type"]
        if isinstance(kind, bool) or not isinstance(kind, int) or not 0 <= kind <= 0xFF:
            raise CodecError("item type %r is not a byte" % (kind,))
        text = text_bytes(i["text"], "item text")
        if b"\0" in text:
            raise CodecError("an item text cannot hold a NUL")
        out.append(kind)
        out += text + b"\0"
        out += _u16(i.get("set", 0), "image-set id")
        out += _u16(i["id"], "item id")
        out += _u16(i.get("ref", 0), "reference id")
    return bytes(out)


def command_list(pairs):
    """The 32-bit values of a command list from (item id, command) pairs,
    signed as a long array attribute carries them."""
    values = []
    for item_id, command in pairs:
        for value, what in ((item_id, "item id"), (command, "command")):
            raw = struct.unpack(">i", _u32(value, what))[0]
            values.append(raw)
    return values


def select_record(fields):
    """The tree select event's record as (id, 1, reason), from the event's
    decoded fields or raw bytes of three big-endian 32-bit values."""
    if isinstance(fields, (bytes, bytearray)):
        if len(fields) != 12:
            raise CodecError("a tree event record has 12 bytes, not %d" % len(fields))
        return struct.unpack(">iii", bytes(fields))
    return tuple(fields)
