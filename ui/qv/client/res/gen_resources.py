#!/usr/bin/env python3
"""Writes the client's pictures and icons: the start-up picture (bitmap 137)
and the about picture (bitmap 170) as 8-bit bitmaps with their own palette,
the status bar's busy animation (bitmap 174: three 14 x 14 frames side by
side on white, its transparent colour), and the program icon and the two
notification-area icons. Plain drawings
made here, so the build needs no image files.

    gen_resources.py OUTDIR
"""
import struct
import sys
from pathlib import Path


def bitmap(width, height, pixel, palette):
    """An 8-bit bottom-up BMP file; PIXEL(x, y) gives a palette index."""
    stride = (width + 3) & ~3
    rows = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytes(pixel(x, y) for x in range(width))
        rows += row + b"\0" * (stride - width)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    colours += b"\0" * (4 * (256 - len(palette)))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    offset = 14 + len(info) + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    return header + info + colours + bytes(rows)


def icon(colour):
    """A 32 x 32 icon of one 32-bit image: a filled disc on transparency."""
    size = 32
    pixels = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            inside = (x - 15.5) ** 2 + (y - 15.5) ** 2 <= 14 ** 2
            r, g, b = colour
            pixels += struct.pack("<BBBB", b, g, r, 255 if inside else 0)
    mask = b"\0" * (size * 4)  # 1-bit AND mask, 32 bits a row
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask),
                       0, 0, 0, 0)
    image = info + bytes(pixels) + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32,
                                                           len(image), 6 + 16)
    return directory + image


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    palette = [(192, 192, 192), (0, 64, 128), (255, 255, 255), (0, 128, 192), (32, 32, 32)]

    def startup(x, y):
        if 40 <= y < 90 and 40 <= x < 400:
            return 1
        if y >= 300:
            return 3
        return 0

    def about(x, y):
        if y < 60:
            return 1
        if x < 150:
            return 3
        return 0

    (out / "qv_startup.bmp").write_bytes(bitmap(440, 320, startup, palette))
    (out / "qv_about.bmp").write_bytes(bitmap(440, 320, about, palette))
    def busy(x, y):
        # A disc that grows from frame to frame.
        frame, cx = divmod(x, 14)
        radius = 2 + 2 * frame
        return 1 if (cx - 6.5) ** 2 + (y - 6.5) ** 2 <= radius ** 2 else 2

    (out / "qv_busy.bmp").write_bytes(bitmap(42, 14, busy, palette))
    (out / "qv.ico").write_bytes(icon((0, 64, 128)))
    (out / "qv_tray0.ico").write_bytes(icon((0, 128, 0)))
    (out / "qv_tray1.ico").write_bytes(icon((128, 128, 128)))


if __name__ == "__main__":
    main()
