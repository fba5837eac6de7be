"""The character-window requests as bytes on the wire, and the text helper's
escapes, codes and refusals."""

import unittest

import ds_codec
import ds_cwin as cw

P, W = 7, 10


def wire(frame):
    return ds_codec.encode_frame(frame).hex()


def header(type_, count):
    return "9aea0001%04x%08x%08x%08x" % (type_, P, W, count)


class Requests(unittest.TestCase):
    def test_layouts(self):
        # (frame, its bytes after the header, message type, attribute count)
        cases = [
            (cw.create_cwindow(P, W, 1, 20, 60, row=1, column=2, foreground=7),
             "000700000001" "001300000014" "00140000003c" "001100000001" "001200000002"
             "000100000007", 2, 6),
            (cw.create_cwindow(P, W, 1, 5, 5, context=9),
             "000700000001" "001300000005" "001400000005" "001100000000" "001200000000"
             "002400000002" "000c00000009", 2, 7),
            (cw.change_cwindow(P, W, cw.MODIFY_CELLS, row=3, column=4, columns=5, mode=3,
                               attribute=cw.attribute_word(cw.REVERSE)),
             "002400000014" "001100000003" "001200000004" "001400000005" "001f00000400"
             "002600000003", 14, 6),
            (cw.get_cwindow(P, W, cw.ASK_SIZE), "00240000001e", 18, 1),
            (cw.print_string(P, W, 2, 3, "Hi", cw.attribute_word(4, 1)),
             "000300000003" "000400000002" "000b486900" "001f00000401", 13, 4),
            (cw.print_primitive(P, W, b"a\x1b2"), "0021" "00000003" "611b32", 15, 1),
            (cw.box(P, W, 1, 2, 10, 4, 11),
             "002400000005" "001f0000000b" "000300000001" "000400000002" "00050000000a"
             "000600000004", 7, 6),
            (cw.border(P, W, 0x70), "002400000014" "001f00000001" "001800007000", 7, 3),
            (cw.border(P, W, 0x70, draw=False), "002400000014" "001f00000000" "001800007000", 7, 3),
        ]
        for frame, body, type_, count in cases:
            with self.subTest(frame=frame):
                self.assertEqual(wire(frame), header(type_, count) + body)


class Text(unittest.TestCase):
    def test_pieces(self):
        cases = [
            (cw.goto(0, 0), b"\x1b\x09\x01\x1b\x0b\x01"),
            (cw.goto(4, 9), b"\x1b\x09\x0a\x1b\x0b\x05"),
            (cw.to_column(0), b"\x1b\x14\x21\x22"),
            # 64 x H + L = 2146 + 30 = 2176 = 64 x 34: L would be 0.
            (cw.to_column(30), b"\x1b\x14\x21\x40"),
            (cw.foreground(7), b"\x1b\x37"),
            (cw.colour(1), b"\x1b\x39"),
            (cw.nibble(15), b"\x9a"),
            (cw.line(cw.TOP_LEFT, cw.HLINE, cw.CROSS), b"\x80\x88\x8a"),
            (cw.text("Name:", cw.TAB, b"\x8b", "\xe9"), b"Name:\x09\x8b\xe9"),
            (cw.esc(22, 1, 2, 34, 0x41, 0x42), b"\x1b\x16\x01\x02\x22\x41\x42"),
        ]
        for got, want in cases:
            with self.subTest(want=want):
                self.assertEqual(got, want)
        for column in (0, 1, 30, 63, 64, 200, 999):
            high, low = cw.to_column(column)[2:]
            self.assertTrue(high and low)
            self.assertEqual(64 * high + low - 2146, column)

    def test_refused(self):
        cases = [
            lambda: cw.goto(-1, 0),      # would be the escape's "no address" 0
            lambda: cw.goto(0, 255),     # past a byte
            lambda: cw.foreground(8),
            lambda: cw.colour(8),
            lambda: cw.nibble(16),
            lambda: cw.line(0x8B),       # an attribute code, not a line
            lambda: cw.esc(256),
            lambda: cw.text("\u0100"),
            lambda: cw.attribute_word(256),
            lambda: cw.attribute_word(0, 16),
            lambda: cw.border(P, W, -1),
        ]
        for i, make in enumerate(cases):
            with self.subTest(case=i), self.assertRaises(ds_codec.CodecError):
                make()


if __name__ == "__main__":
    unittest.main()
