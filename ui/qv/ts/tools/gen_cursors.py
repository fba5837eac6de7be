#!/usr/bin/env python3
"""Writes the client's four cursor resources (32 x 32, monochrome) as .cur
files into the directory given: a magnifier (131), a horizontal double
arrow (133), a vertical double arrow (134) and a pencil (139). The files are
kept in the tree; run this again only to change the pictures."""
import struct
import sys

SIZE = 32


def magnifier(x, y):
    d = (x - 12) ** 2 + (y - 12) ** 2
    return 64 <= d <= 100 or (x == y and 19 <= x <= 28) or (x == y + 1 and 19 <= x <= 28)


def horizontal(x, y):
    if 14 <= y <= 17 and 6 <= x <= 25:
        return True
    for tip, direction in ((2, 1), (29, -1)):
        reach = (x - tip) * direction
        if 0 <= reach <= 8 and abs(y - 15.5) <= reach:
            return True
    return False


def vertical(x, y):
    return horizontal(y, x)


def pencil(x, y):
    return 0 <= x - y <= 4 and 4 <= x <= 28 or (x <= 4 and y <= 4 and x + y >= 2)


PICTURES = {131: (magnifier, 12, 12), 133: (horizontal, 16, 16),
            134: (vertical, 16, 16), 139: (pencil, 0, 0)}


def cursor(shape, hot_x, hot_y):
    rows_xor, rows_and = [], []
    for y in range(SIZE - 1, -1, -1):  # bottom-up
        xor_bits = and_bits = 0
        for x in range(SIZE):
            bit = 1 << (SIZE - 1 - x)
            if not shape(x, y):
                and_bits |= bit  # transparent
        rows_xor.append(struct.pack(">I", xor_bits))
        rows_and.append(struct.pack(">I", and_bits))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    colours = struct.pack("<II", 0x000000, 0xFFFFFF)
    image = header + colours + b"".join(rows_xor) + b"".join(rows_and)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, hot_x, hot_y, len(image), 6 + 16)
    return directory + entry + image


def main():
    out = sys.argv[1]
    for number, (shape, hx, hy) in PICTURES.items():
        with open(f"{out}/cursor{number}.cur", "wb") as f:
            f.write(cursor(shape, hx, hy))


if __name__ == "__main__":
    main()
