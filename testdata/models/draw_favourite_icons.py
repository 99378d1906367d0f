#!/usr/bin/env python3
"""Draws the favourites' icons of the sample model (the pictures of the
preset list's options) and the manual feed's feed-edge icons as 16 x 16
packed DIBs, 16 colours with a mask, and prints them as the model source's
"blobs" entries:

    python3 draw_favourite_icons.py > blobs.json

Each icon is drawn on a grid of characters, one a pixel; "." is clear.
"""
import json
import struct

# The colour table: character -> (red, green, blue).
COLOURS = {
    "k": (0, 0, 0),
    "w": (255, 255, 255),
    "g": (150, 150, 150),
    "b": (0, 64, 200),
    "y": (240, 180, 0),
    "r": (200, 40, 40),
}
TABLE = list(COLOURS)

ICONS = {
    # The printer's own settings: a plain sheet of text.
    "icon-favourite-standard": [
        "..kkkkkkkkkk....",
        "..kwwwwwwwwk....",
        "..kwggggggwk....",
        "..kwwwwwwwwk....",
        "..kwggggggwk....",
        "..kwwwwwwwwk....",
        "..kwggggwwwk....",
        "..kwwwwwwwwk....",
        "..kwggggggwk....",
        "..kwwwwwwwwk....",
        "..kwggggggwk....",
        "..kwwwwwwwwk....",
        "..kwgggwwwwk....",
        "..kwwwwwwwwk....",
        "..kkkkkkkkkk....",
        "................",
    ],
    # The settings of the last OK: the sheet with a red turn-back arrow.
    "icon-favourite-last": [
        "kkkkkkkkkk......",
        "kwwwwwwwwk......",
        "kwggggggwk......",
        "kwwwwwwwwk......",
        "kwggggggwk......",
        "kwwwwwwwwk......",
        "kwggggwwwk.rrr..",
        "kwwwwwwwwkr...r.",
        "kwggggggwk....r.",
        "kwwwwwwwwk....r.",
        "kwggggggwkr..r..",
        "kwwwwwwwwkrrr...",
        "kwgggwwwwkrr....",
        "kwwwwwwwwkr.....",
        "kkkkkkkkkk......",
        "................",
    ],
    # Draft: two small pages side by side on one sheet, in grey.
    "icon-favourite-draft": [
        "kkkkkkkkkkkkkkkk",
        "kwwwwwwwwwwwwwwk",
        "kwkkkkkwwkkkkkwk",
        "kwkwwwkwwkwwwkwk",
        "kwkgggkwwkgggkwk",
        "kwkwwwkwwkwwwkwk",
        "kwkgggkwwkgggkwk",
        "kwkwwwkwwkwwwkwk",
        "kwkggwkwwkggwkwk",
        "kwkwwwkwwkwwwkwk",
        "kwkgggkwwkgggkwk",
        "kwkwwwkwwkwwwkwk",
        "kwkkkkkwwkkkkkwk",
        "kwwwwwwwwwwwwwwk",
        "kkkkkkkkkkkkkkkk",
        "................",
    ],
    # Booklet: an open booklet with a blue spine.
    "icon-favourite-booklet": [
        "................",
        "kkk.........kkk.",
        "kwwkkk...kkkwwk.",
        "kwgwwwkbkwwwgwk.",
        "kwwggwkbkwggwwk.",
        "kwgwwwkbkwwwgwk.",
        "kwwggwkbkwggwwk.",
        "kwgwwwkbkwwwgwk.",
        "kwwggwkbkwggwwk.",
        "kwgwwwkbkwwwgwk.",
        "kwwwwwkbkwwwwwk.",
        "kkkwwwkbkwwwkkk.",
        "...kkkkbkkkk....",
        ".......b........",
        "................",
        "................",
    ],
    # The user's own favourites: a yellow star.
    "icon-favourite-user": [
        ".......k........",
        "......kyk.......",
        "......kyk.......",
        ".....kyyyk......",
        "kkkkkkyyykkkkkk.",
        ".kyyyyyyyyyyyk..",
        "..kyyyyyyyyyk...",
        "...kyyyyyyyk....",
        "....kyyyyyk.....",
        "...kyyyyyyyk....",
        "...kyyykyyyk....",
        "..kyyyk.kyyyk...",
        "..kyyk...kyyk...",
        ".kyk.......kyk..",
        ".kk.........kk..",
        "................",
    ],
    # The manual feed's edges: the sheet goes in the way the blue arrow
    # points, its long edge first (lying) or its short edge first (standing).
    "icon-feed-long": [
        ".......bb.......",
        "......bbbb......",
        ".....bbbbbb.....",
        ".......bb.......",
        ".......bb.......",
        "................",
        "kkkkkkkkkkkkkkkk",
        "kwwwwwwwwwwwwwwk",
        "kwggggggggggggwk",
        "kwwwwwwwwwwwwwwk",
        "kwggggggggggwwwk",
        "kwwwwwwwwwwwwwwk",
        "kwggggggggggggwk",
        "kwwwwwwwwwwwwwwk",
        "kkkkkkkkkkkkkkkk",
        "................",
    ],
    "icon-feed-short": [
        ".......bb.......",
        "......bbbb......",
        ".....bbbbbb.....",
        ".......bb.......",
        "....kkkkkkkk....",
        "....kwwwwwwk....",
        "....kwggggwk....",
        "....kwwwwwwk....",
        "....kwggggwk....",
        "....kwwwwwwk....",
        "....kwgggwwk....",
        "....kwwwwwwk....",
        "....kwggggwk....",
        "....kwwwwwwk....",
        "....kwwwwwwk....",
        "....kkkkkkkk....",
    ],
}


def dib(rows):
    assert len(rows) == 16 and all(len(r) == 16 for r in rows)
    header = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 4, 0, 0, 0, 0, 16, 0)
    table = b"".join(struct.pack("BBBB", *reversed(COLOURS[c]), 0) for c in TABLE)
    table += b"\0" * (64 - len(table))
    colour = b""
    mask = b""
    for row in reversed(rows):  # bottom-up
        indexes = [0 if c == "." else TABLE.index(c) for c in row]
        colour += bytes((indexes[i] << 4) | indexes[i + 1] for i in range(0, 16, 2))
        bits = 0
        for c in row:
            bits = (bits << 1) | (1 if c == "." else 0)
        mask += struct.pack(">H", bits) + b"\0\0"
    return header + table + colour + mask


def hex_rows(data):
    return [" ".join("%02X" % b for b in data[i:i + 32]) for i in range(0, len(data), 32)]


def main():
    entries = []
    for label, rows in ICONS.items():
        lines = ",\n".join("        " + json.dumps(r) for r in hex_rows(dib(rows)))
        entries.append('      {"label": %s, "hex": [\n%s]}' % (json.dumps(label), lines))
    print(",\n".join(entries))


if __name__ == "__main__":
    main()
