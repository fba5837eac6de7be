"""Frame codec: golden bytes, round trips, injections and refused input."""

import json
import os
import subprocess
import sys
import unittest

import ds_codec
from ds_codec import CodecError, Truncated

HERE = os.path.dirname(os.path.abspath(__file__))


def h(text):
    return bytes.fromhex(text.replace(" ", ""))


# (name, frame, old server, bytes).  The bytes are written out from the
# layouts by hand, not produced by the encoder.
GOLDEN = [
    ("empty reply, 18 bytes", {"kind": 3, "type": 23, "process": 1, "object": 2}, False,
     "9aea 0003 0017 00000001 00000002 00000000"),
    ("reply with abc", {"kind": "reply", "type": "GetObject", "process": 1, "object": 2, "attrs": [["DsNstring", "abc"]]}, False,
     "9aea 0003 0019 00000001 00000002 00000001 000b 61626300"),
    ("null string is a single NUL", {"kind": 3, "type": 25, "process": 1, "object": 2, "attrs": [[11, None]]}, False,
     "9aea 0003 0019 00000001 00000002 00000001 000b 00"),
    ("every data type", {"kind": 3, "type": 25, "process": 7, "object": -1, "attrs": [
        ["DsNx", -2], ["DsNparent", 0x12345678], ["DsNdata", "0102ff"], ["DsNgeometry", [1, -1]],
        ["DsNchildren", [5]], ["DsNpointArray", [1, 2]], ["DsNargList", None]]}, False,
     "9aea 0003 0019 00000007 ffffffff 00000007 0003 fffffffe 0007 12345678 0021 00000003 0102ff"
     " 002e 00000002 0001 ffff 0025 00000001 00000005 0028 00000002 00000001 00000002 0044"),
    ("button press, 26 bytes after marker and kind",
     {"kind": "event", "type": "DsNbuttonPress", "process": 1, "object": 2,
      "fields": {"x": 10, "y": 20, "button": 1, "state": 0, "root_x": 110, "root_y": 220}}, False,
     "9aea 0004 0001 00000001 00000002 000a 0014 00000001 00000000 006e 00dc"),
    ("key press", {"kind": 4, "type": 4, "process": 1, "object": 2, "fields": {"key": 65, "state": 4}}, False,
     "9aea 0004 0004 00000001 00000002 00000041 0004"),
    ("list box select: 16-bit reason", {"kind": 4, "type": 23, "process": 1, "object": 2,
                                        "fields": {"item_id": 9, "selCount": 2, "reason": 3}}, False,
     "9aea 0004 0017 00000001 00000002 00000009 00000002 0003"),
    ("grid event", {"kind": 4, "type": 29, "process": 1, "object": 2,
                    "fields": {"row": 1, "column": 2, "width": 3, "height": 4, "left": 5, "top": 6,
                               "right": 7, "bottom": 8, "selMark": 9, "reason": 10}}, False,
     "9aea 0004 001d 00000001 00000002 00000001 00000002 00000003 00000004 00000005 00000006"
     " 00000007 00000008 0009 000a"),
    ("timer event has no fields", {"kind": 4, "type": 16, "process": 3, "object": 77}, False,
     "9aea 0004 0010 00000003 0000004d"),
    ("check box select writes the header only", {"kind": 4, "type": 22, "process": 1, "object": 2}, False,
     "9aea 0004 0016 00000001 00000002"),
    ("button select with control", {"kind": 4, "type": 17, "process": 1, "object": 2,
                                    "fields": {"button": 1, "state": 2, "control": 3}}, False,
     "9aea 0004 0011 00000001 00000002 0001 0002 0003"),
    ("old server: button select without control", {"kind": 4, "type": 17, "process": 1, "object": 2,
                                                   "fields": {"button": 1, "state": 2}}, True,
     "9aea 0004 0011 00000001 00000002 0001 0002"),
    ("old server: disarm without control", {"kind": 4, "type": 26, "process": 1, "object": 2,
                                            "fields": {"button": 1, "state": 2}}, True,
     "9aea 0004 001a 00000001 00000002 0001 0002"),
    ("menu select", {"kind": 4, "type": 7, "process": 1, "object": 2, "fields": {"button": 5}}, False,
     "9aea 0004 0007 00000001 00000002 0005"),
    ("old server: menu select with state", {"kind": 4, "type": 7, "process": 1, "object": 2,
                                            "fields": {"button": 5, "state": 6}}, True,
     "9aea 0004 0007 00000001 00000002 0005 0006"),
    ("old server: tab select with state", {"kind": 4, "type": 31, "process": 1, "object": 2,
                                           "fields": {"button": 5, "state": 6}}, True,
     "9aea 0004 001f 00000001 00000002 0005 0006"),
    ("synchronise answer", {"kind": 7}, False, "9aea 0007"),
    ("reply error", {"kind": 5, "type": 25, "process": 1, "object": 2}, False,
     "9aea 0005 0019 00000001 00000002 00000000"),
    ("timer signal", {"kind": 6, "type": "DsNtimerSignal", "process": 3, "value": 0}, False,
     "9aea 0006 0008 00000003 00000000"),
    ("multiple fatal error", {"kind": 8, "process": 3, "object": 0}, False,
     "9aea 0008 00000003 00000000"),
    ("extended event", {"kind": 10, "type": "DsNgridEvent", "process": 1, "object": 2, "attrs": [["DsNrow", 4]]}, False,
     "9aea 000a 001d 00000001 00000002 00000001 0011 00000004"),
    ("request header only, count kept", {"kind": 2, "type": "DestroyWindow", "process": 1, "object": 9, "count": 3}, False,
     "9aea 0002 0005 00000001 00000009 00000003"),
    ("request with attributes", {"kind": 1, "type": "CreateObject", "process": 1, "object": 2,
                                 "attrs": [["DsNobjectType", 12], ["DsNtitle", "OK"]]}, False,
     "9aea 0001 0017 00000001 00000002 00000002 0043 0000000c 000f 4f4b00"),
    ("DLL message", {"kind": 9, "type": "RecvDLL", "process": 1, "object": 2, "attrs": []}, False,
     "9aea 0009 0029 00000001 00000002 00000000"),
    ("string bytes above 0x7f", {"kind": 3, "type": 25, "process": 1, "object": 2, "attrs": [[14, "\u00e9\u00ff"]]}, False,
     "9aea 0003 0019 00000001 00000002 00000001 000e e9ff00"),
]

# Frames the encoder writes for robustness tests of the client's reader.
INJECTIONS = [
    ("garbage before the marker", {"kind": 7, "prefix": "00ff9a"}, "00ff9a 9aea 0007"),
    ("truncated frame", {"kind": 2, "type": 5, "process": 1, "object": 2, "truncate": 9}, "9aea 0002 0005 000000"),
    ("negative data length", {"kind": 1, "type": 24, "process": 1, "object": 2,
                              "attrs": [["DsNdata", "", {"count": -5}]]},
     "9aea 0001 0018 00000001 00000002 00000001 0021 fffffffb"),
    ("huge array count", {"kind": 1, "type": 24, "process": 1, "object": 2,
                          "attrs": [["DsNlongArray", [1], {"count": 0x40000001}]]},
     "9aea 0001 0018 00000001 00000002 00000001 002f 40000001 00000001"),
    ("unknown attribute id", {"kind": 1, "type": 24, "process": 1, "object": 2,
                              "attrs": [["raw", "0170 00000001"], ["DsNx", 3]]},
     "9aea 0001 0018 00000001 00000002 00000002 0170 00000001 0003 00000003"),
    ("count above the attributes given", {"kind": 1, "type": 24, "process": 1, "object": 2, "count": 2,
                                          "attrs": [["DsNx", 3]]},
     "9aea 0001 0018 00000001 00000002 00000002 0003 00000003"),
]


class GoldenBytesTest(unittest.TestCase):
    def test_encode(self):
        for name, frame, old, hexes in GOLDEN + [(n, f, False, x) for n, f, x in INJECTIONS]:
            with self.subTest(name):
                self.assertEqual(ds_codec.encode_frame(frame, old_server=old).hex(), h(hexes).hex())

    def test_sizes_named_by_the_layouts(self):
        self.assertEqual(len(h(GOLDEN[0][3])), 18)
        self.assertEqual(len(h(GOLDEN[4][3])) - 4, 26)

    def test_decode(self):
        for name, frame, old, hexes in GOLDEN:
            with self.subTest(name):
                got, end = ds_codec.decode_one(h(hexes), old_server=old)
                self.assertEqual(end, len(h(hexes)))
                # Decoded frames carry numbers; encoding them again gives the same bytes.
                self.assertEqual(ds_codec.encode_frame(got, old_server=old), h(hexes))
                for key in ("process", "object", "value", "count"):
                    if key in frame:
                        self.assertEqual(got[key], frame[key] if frame[key] < 0x80000000 else frame[key] - (1 << 32))


class RoundTripTest(unittest.TestCase):
    """Encoding then decoding gives back the canonical frame, for every kind."""

    FRAMES = [
        {"kind": 1, "type": 23, "process": 1, "object": 2, "attrs": [[67, 12], [11, "x" * 5000], [33, ""], [42, []], [47, [-1, 2147483647]]]},
        {"kind": 2, "type": 27, "process": -1, "object": 0, "count": 0},
        {"kind": 3, "type": 25, "process": 1, "object": 2, "attrs": [[i, i] for i in range(1, 8) if ds_codec.vocab().attr_type[i] in (1, 2)]},
        {"kind": 4, "type": 3, "process": 1, "object": 2, "fields": {"x": -1, "y": 32767, "state": -2147483648, "root_x": 0, "root_y": -32768}},
        {"kind": 4, "type": 28, "process": 1, "object": 2, "fields": {"reason": 1, "exitcode": -1}},
        {"kind": 4, "type": 37, "process": 1, "object": 2, "fields": {}},
        {"kind": 5, "type": 0, "process": 1, "object": 2},
        {"kind": 6, "type": 10, "process": 4, "value": -7},
        {"kind": 7},
        {"kind": 8, "process": 3, "object": 0},
        {"kind": 9, "type": 41, "process": 1, "object": 2, "attrs": [[220, "dll"], [221, "f(1)"]]},
        {"kind": 10, "type": 33, "process": 1, "object": 2, "attrs": [[87, 1], [139, [1, 2, 3]], [327, "00ff"]]},
    ]

    def test_round_trip(self):
        for frame in self.FRAMES:
            with self.subTest(kind=frame["kind"], type=frame.get("type")):
                data = ds_codec.encode_frame(frame)
                got, end = ds_codec.decode_one(data)
                self.assertEqual(end, len(data))
                self.assertEqual(ds_codec.canonical(got), ds_codec.canonical(frame))

    def test_names_on_input_and_output(self):
        by_name = {"kind": "ext_event", "type": "DsNtreeSelect", "process": 1, "object": 2,
                   "attrs": [["DsNitemId", 1], ["DsNfieldData", {"text": "ab"}]]}
        data = ds_codec.encode_frame(by_name)
        self.assertEqual(ds_codec.canonical(ds_codec.decode_one(data)[0]),
                         '{"kind":10,"type":33,"process":1,"object":2,"attrs":[[87,1],[327,"6162"]]}')
        named, _ = ds_codec.decode_one(data, names=True)
        self.assertEqual(named["type"], "DsNtreeSelect")
        self.assertEqual(named["attrs"][1][0], "DsNfieldData")

    def test_stream_of_frames(self):
        data = b"".join(ds_codec.encode_frame(f) for f in self.FRAMES)
        got = [f for _, f in ds_codec.decode_stream(data)]
        self.assertEqual([ds_codec.canonical(f) for f in got], [ds_codec.canonical(f) for f in self.FRAMES])


class DecodeRefusedTest(unittest.TestCase):
    """Bytes that are no frame: a clear error, never a hang or a huge allocation."""

    CASES = [
        ("header cut short", "9aea 0003 0017 0000", Truncated, "truncated"),
        ("string without its NUL", "9aea 0003 0019 00000001 00000002 00000001 000b 6162", Truncated, "NUL"),
        ("data longer than the bytes", "9aea 0003 0019 00000001 00000002 00000001 0021 00000010 01", Truncated, "truncated"),
        ("huge array count", "9aea 0003 0019 00000001 00000002 00000001 002f 3fffffff 00000001", Truncated, "array"),
        ("huge attribute count", "9aea 0003 0019 00000001 00000002 7fffffff 0003 00000001", Truncated, "attributes announced"),
        ("negative attribute count", "9aea 0003 0019 00000001 00000002 ffffffff", CodecError, "negative"),
        ("unknown attribute id", "9aea 0003 0019 00000001 00000002 00000001 0170 00000000", CodecError, "unknown attribute id 368"),
        ("reply error with attributes", "9aea 0005 0019 00000001 00000002 00000001 0003 00000001", CodecError, "reply error"),
        ("unknown frame kind", "9aea 000b 0000", CodecError, "unknown frame kind 11"),
        ("event cut inside its fields", "9aea 0004 0001 00000001 00000002 000a", Truncated, "truncated"),
    ]

    def test_refused(self):
        for name, hexes, error, text in self.CASES:
            with self.subTest(name):
                with self.assertRaises(error) as cm:
                    ds_codec.decode_one(h(hexes))
                self.assertIn(text, str(cm.exception))

    def test_negative_lengths_count_as_zero(self):
        for aid, hexes, value in (
            (33, "fffffffb", ""),
            (42, "80000000", []),
            (47, "ffffffff", []),
        ):
            with self.subTest(aid=aid):
                data = h("9aea 0003 0019 00000001 00000002 00000001") + aid.to_bytes(2, "big") + h(hexes)
                frame, end = ds_codec.decode_one(data)
                self.assertEqual(frame["attrs"], [[aid, value]])
                self.assertEqual(end, len(data))

    def test_marker_search_slides(self):
        cases = [
            ("9a 9aea 0007", [{"error": "garbage", "hex": "9a"}, {"kind": 7}]),
            ("9a00 9aea 0007", [{"error": "garbage", "hex": "9a00"}, {"kind": 7}]),
            ("ea9a ffea", [{"error": "garbage", "hex": "ea9affea"}]),
            # A broken frame is reported and decoding picks up at the next marker.
            ("9aea 000b 9aea 0007", [{"error": "unknown frame kind 11", "offset": 2}, {"kind": 7}]),
        ]
        for hexes, want in cases:
            with self.subTest(hexes):
                self.assertEqual([f for _, f in ds_codec.decode_stream(h(hexes))], want)


class EncodeRefusedTest(unittest.TestCase):
    CASES = [
        ("value too wide", {"kind": 3, "type": 25, "attrs": [["DsNx", 1 << 32]]}, "does not fit"),
        ("field too wide", {"kind": 4, "type": 1, "fields": {"x": 65536}}, "does not fit"),
        ("NUL inside a string", {"kind": 3, "type": 25, "attrs": [["DsNname", "a\u0000b"]]}, "NUL"),
        ("character above U+00FF", {"kind": 3, "type": 25, "attrs": [["DsNname", "\u20ac"]]}, "U+00FF"),
        ("unknown attribute name", {"kind": 3, "type": 25, "attrs": [["DsNnoSuch", 1]]}, "unknown attribute"),
        ("attribute id without a data type", {"kind": 3, "type": 25, "attrs": [[368, 1]]}, "raw"),
        ("event field of another type", {"kind": 4, "type": 17, "fields": {"control": 1}, "old_server": True}, "no field control"),
        ("unknown kind", {"kind": "bogus"}, "unknown frame kind"),
        ("kind without a layout", {"kind": 11}, "no layout"),
        ("attributes on a header-only request", {"kind": 2, "type": 5, "attrs": [["DsNx", 1]]}, "no key attrs"),
        ("value for an argument list", {"kind": 3, "type": 25, "attrs": [["DsNargList", [1]]]}, "carries no value"),
        ("boolean for an integer", {"kind": 3, "type": 25, "process": True}, "must be an integer"),
        ("data that is not hex", {"kind": 3, "type": 25, "attrs": [["DsNdata", "xyz"]]}, "not hex"),
        ("misspelt key", {"kind": 3, "type": 25, "atrs": []}, "no key atrs"),
        ("key of another kind", {"kind": 6, "type": 1, "object": 2}, "no key object"),
        ("unknown attribute option", {"kind": 3, "type": 25, "attrs": [["DsNdata", "", {"length": 1}]]}, "options"),
    ]

    def test_refused(self):
        for name, frame, text in self.CASES:
            with self.subTest(name):
                with self.assertRaises(CodecError) as cm:
                    ds_codec.encode_frame(frame)
                self.assertIn(text, str(cm.exception))

    def test_more_than_32_attributes_are_written(self):
        attrs = [["DsNx", i] for i in range(40)]
        data = ds_codec.encode_frame({"kind": 1, "type": 23, "process": 1, "object": 2, "attrs": attrs})
        self.assertEqual(data[14:18], (40).to_bytes(4, "big"))
        self.assertEqual(len(data), 18 + 40 * 6)


class CommandLineTest(unittest.TestCase):
    def run_cli(self, args, stdin):
        return subprocess.run([sys.executable, os.path.join(HERE, "dspeer.py")] + args, input=stdin,
                              capture_output=True, text=True, timeout=60)

    def test_encode_then_decode(self):
        frames = [json.dumps(f) for _, f, old, _ in GOLDEN if not old]
        enc = self.run_cli(["encode"], "\n".join(["# comment", ""] + frames) + "\n")
        self.assertEqual(enc.returncode, 0, enc.stderr)
        self.assertEqual(enc.stdout.splitlines(), [h(x).hex() for _, _, old, x in GOLDEN if not old])
        dec = self.run_cli(["decode"], enc.stdout)
        self.assertEqual(dec.returncode, 0, dec.stderr)
        want = [ds_codec.canonical(ds_codec.decode_one(h(x))[0]) for _, _, old, x in GOLDEN if not old]
        self.assertEqual(dec.stdout.splitlines(), want)

    def test_errors_keep_lines_paired(self):
        enc = self.run_cli(["encode"], '{"kind":7}\n{"kind":"bogus"}\nnot json\n{"kind":7}\n')
        self.assertEqual(enc.returncode, 1)
        self.assertEqual(enc.stdout.splitlines(), ["9aea0007", "error", "error", "9aea0007"])
        self.assertIn("line 2", enc.stderr)
        dec = self.run_cli(["decode"], "9aea0007\nzz\n009aea0007\n")
        self.assertEqual(dec.returncode, 1)
        self.assertEqual(dec.stdout.splitlines(), ['{"kind":7}', '{"error":"not hex"}',
                                                   '{"error":"garbage","hex":"00"}', '{"kind":7}'])

    def test_old_server_switch(self):
        dec = self.run_cli(["decode", "--old-server", "--names"], "9aea000400070000000100000002 0005 0006\n")
        self.assertEqual(dec.returncode, 0, dec.stderr)
        self.assertEqual(json.loads(dec.stdout)["fields"], {"button": 5, "state": 6})
        self.assertEqual(json.loads(dec.stdout)["type"], "DsNmenuSelect")


if __name__ == "__main__":
    unittest.main()
