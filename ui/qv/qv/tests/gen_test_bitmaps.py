#!/usr/bin/env python3
"""Writes the bitmaps of the bitmap tests and the resource file naming them:

  140  8-bit, info header, 6 x 4, a 256-entry table (four colours used)
  141  4-bit, core header, 5 x 3, a 16-entry table of triples
  142  24-bit, info header, 4 x 4, no table
  143  8-bit, info header, 2 x 2, a used count of 300 with 300 entries

Pixel (x, y) (rows counted from the top) of 140, 141 and 143 has index
(x + 2 * y) % 4 (% 3 for 141); of 142 the colour (40 * x, 60 * y, 200).

    gen_test_bitmaps.py OUTDIR
"""
import struct
import sys
from pathlib import Path

COLOURS = [(200, 0, 0), (0, 160, 0), (0, 0, 220), (250, 250, 0)]


def rows(width, height, bits, value):
    """Bottom-up rows padded to 4 bytes; VALUE(x, y) is an index (or an
    (r, g, b) for 24 bits)."""
    out = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        if bits == 24:
            for x in range(width):
                r, g, b = value(x, y)
                row += bytes((b, g, r))
        elif bits == 8:
            row += bytes(value(x, y) for x in range(width))
        else:  # 4 bits, high nibble first
            for x in range(0, width, 2):
                hi = value(x, y)
                lo = value(x + 1, y) if x + 1 < width else 0
                row.append(hi << 4 | lo)
        row += b"\0" * ((-len(row)) % 4)
        out += row
    return bytes(out)


def bmp(dib):
    return struct.pack("<2sIHHI", b"BM", 14 + len(dib), 0, 0, 14 + pixel_offset(dib)) + dib


def pixel_offset(dib):
    size = struct.unpack_from("<I", dib)[0]
    if size == 12:
        bits = struct.unpack_from("<H", dib, 10)[0]
        return 12 + (3 << bits if bits <= 8 else 0)
    bits, used = struct.unpack_from("<H", dib, 14)[0], struct.unpack_from("<I", dib, 32)[0]
    table = used * 4 if used else (4 << bits if bits <= 8 else 0)
    return size + (table if bits <= 8 else 0)


def info(width, height, bits, used, table, pixels):
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 0, 0, used, 0)
    return header + table + pixels


def quads(colours, count):
    t = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)
    return t + b"\0" * (4 * count - len(t))


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    index4 = lambda x, y: (x + 2 * y) % 4
    (out / "t140.bmp").write_bytes(bmp(info(6, 4, 8, 0, quads(COLOURS, 256), rows(6, 4, 8, index4))))
    triples = b"".join(struct.pack("<BBB", b, g, r) for (r, g, b) in COLOURS[:3]) + b"\0" * 39
    core = struct.pack("<IHHHH", 12, 5, 3, 1, 4) + triples + rows(5, 3, 4, lambda x, y: (x + 2 * y) % 3)
    (out / "t141.bmp").write_bytes(bmp(core))
    (out / "t142.bmp").write_bytes(bmp(info(4, 4, 24, 0, b"", rows(4, 4, 24, lambda x, y: (40 * x, 60 * y, 200)))))
    many = COLOURS + [(i % 256, 7, 7) for i in range(296)]
    (out / "t143.bmp").write_bytes(bmp(info(2, 2, 8, 300, quads(many, 300), rows(2, 2, 8, index4))))
    rc = "".join(f'{n} BITMAP "{(out / f"t{n}.bmp").as_posix()}"\n' for n in (140, 141, 142, 143))
    (out / "qv_bitmap_test.rc").write_text(rc)


if __name__ == "__main__":
    main()
