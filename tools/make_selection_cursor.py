#!/usr/bin/python3
"""Renders the bar ruler's selection cursor: a 32 x 32 PNG of a box with arrows
pointing left and right, in black with a white rim so that it shows on any
background. The cursor's hot spot is its centre (16, 16).

Usage: tools/make_selection_cursor.py [OUTPUT]  (default resources/icons/selection_cursor.png)

The output is the same bytes on every run: standard library only, fixed zlib level."""

import struct
import sys
import zlib
from pathlib import Path

SIZE = 32
CENTRE = 16


def ink_pixels():
    """The black pixels: the box, two shafts and two arrow heads."""
    ink = set()

    # The box: a 1-pixel outline from (11, 9) to (20, 22).
    for x in range(11, 21):
        ink.add((x, 9))
        ink.add((x, 22))
    for y in range(9, 23):
        ink.add((11, y))
        ink.add((20, y))

    # Shafts two pixels thick on rows 15 and 16, from each arrow head to the box.
    for x in list(range(5, 11)) + list(range(21, 27)):
        ink.add((x, CENTRE - 1))
        ink.add((x, CENTRE))

    # Arrow heads: columns that widen by a pixel on each side towards the box.
    for step in range(5):
        for y in range(CENTRE - 1 - step, CENTRE + 1 + step):
            ink.add((1 + step, y))
            ink.add((30 - step, y))
    return ink


def rim_pixels(ink):
    """The white pixels: every pixel next to the ink (diagonals too) that is not ink."""
    rim = set()
    for (x, y) in ink:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                p = (x + dx, y + dy)
                if p not in ink and 0 <= p[0] < SIZE and 0 <= p[1] < SIZE:
                    rim.add(p)
    return rim


def png_bytes(pixels):
    """A PNG file of SIZE x SIZE RGBA pixels given as a dict (x, y) -> (r, g, b, a)."""
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # no filter
        for x in range(SIZE):
            rows.extend(pixels.get((x, y), (0, 0, 0, 0)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def main():
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources/icons/selection_cursor.png"
    ink = ink_pixels()
    pixels = {p: (255, 255, 255, 255) for p in rim_pixels(ink)}
    pixels.update({p: (0, 0, 0, 255) for p in ink})
    output.write_bytes(png_bytes(pixels))
    print(f"Wrote {output}")


if __name__ == "__main__":
    main()
