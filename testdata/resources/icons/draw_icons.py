#!/usr/bin/env python3
"""Draws the icons of the PCL driver's pages into this folder, each at 16 and
32 pixels on a transparent ground, and prints the "icons" list of the resource
source (vorlres.json) that names them.

    python3 draw_icons.py > icons.json
"""
import json
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)
GREY = (150, 150, 150, 255)
BLUE = (0, 64, 200, 255)

ICONS = []


class Canvas:
    """A 32 x 32 drawing; the 16-pixel icon is drawn from the same calls
    with every coordinate halved."""

    def __init__(self, size):
        self.size = size
        self.k = size / 32.0
        self.px = [[CLEAR] * size for _ in range(size)]

    def fill(self, x0, y0, x1, y1, c):
        k = self.k
        for y in range(int(y0 * k), max(int(y1 * k), int(y0 * k) + 1)):
            for x in range(int(x0 * k), max(int(x1 * k), int(x0 * k) + 1)):
                if 0 <= x < self.size and 0 <= y < self.size:
                    self.px[y][x] = c

    def frame(self, x0, y0, x1, y1, c):
        t = 1 / self.k  # one pixel at either size
        self.fill(x0, y0, x1, y0 + t, c)
        self.fill(x0, y1 - t, x1, y1, c)
        self.fill(x0, y0, x0 + t, y1, c)
        self.fill(x1 - t, y0, x1, y1, c)

    def png(self, path):
        raw = b''.join(b'\0' + bytes(v for p in row for v in p) for row in self.px)
        out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.size, self.size, 8, 6, 0, 0, 0))
        out += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
        with open(path, 'wb') as f:
            f.write(out)


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)


def icon(iid, name, draw):
    files = []
    for size in (16, 32):
        cv = Canvas(size)
        draw(cv)
        cv.png(os.path.join(HERE, "%s_%d.png" % (name, size)))
        files.append("icons/%s_%d.png" % (name, size))
    ICONS.append({"id": iid, "files": files})


def sheet(cv, orientation):
    """A sheet in its orientation with a few lines of text; its corners."""
    x0, y0, x1, y1 = (7, 2, 25, 30) if orientation == 1 else (2, 7, 30, 25)
    cv.fill(x0, y0, x1, y1, WHITE)
    cv.frame(x0, y0, x1, y1, BLACK)
    for y in range(y0 + 8, y1 - 6, 4):
        cv.fill(x0 + 7, y, x1 - 7, y + 2, GREY)
    return x0, y0, x1, y1


def margin_edge(orientation, edge):
    """The sheet with the margin of one edge (left, top, right, bottom) marked."""
    def draw(cv):
        x0, y0, x1, y1 = sheet(cv, orientation)
        band = 5
        if edge == 'left':
            cv.fill(x0, y0, x0 + band, y1, BLUE)
        elif edge == 'top':
            cv.fill(x0, y0, x1, y0 + band, BLUE)
        elif edge == 'right':
            cv.fill(x1 - band, y0, x1, y1, BLUE)
        else:
            cv.fill(x0, y1 - band, x1, y1, BLUE)
        cv.frame(x0, y0, x1, y1, BLACK)
    return draw


def page_position(orientation, position, turned):
    """The sheet with a smaller page standing at a corner (0 top left, 1 top
    right, 2 bottom right, 3 bottom left) or in the middle (4); the page's
    heading band at its top, or at its bottom when the page is turned."""
    def draw(cv):
        x0, y0, x1, y1 = (7, 2, 25, 30) if orientation == 1 else (2, 7, 30, 25)
        cv.fill(x0, y0, x1, y1, WHITE)
        w, h = (x1 - x0) // 2 + 1, (y1 - y0) // 2 + 1
        left = x0 + 2 if position in (0, 3) else x1 - 2 - w if position in (1, 2) else (x0 + x1 - w) // 2
        top = y0 + 2 if position in (0, 1) else y1 - 2 - h if position in (2, 3) else (y0 + y1 - h) // 2
        cv.fill(left, top, left + w, top + h, BLUE)
        band = top + h - 3 if turned else top
        cv.fill(left + 1, band, left + w - 1, band + 3, BLACK)
        cv.frame(x0, y0, x1, y1, BLACK)
    return draw


def main():
    # The margins page's edge pictures: (portrait id, landscape id) per edge.
    for edge, (portrait, landscape) in (('left', (876, 900)), ('top', (882, 881)),
                                        ('right', (884, 883)), ('bottom', (880, 879))):
        icon(portrait, "margin_%s_o1" % edge, margin_edge(1, edge))
        icon(landscape, "margin_%s_o2" % edge, margin_edge(2, edge))

    # The position page's sheets: by position, the portrait ids and the
    # landscape ids, each upright and turned.
    for position, ((p_up, p_turned), (l_up, l_turned)) in enumerate((
            ((893, 1003), (891, 892)), ((875, 1001), (897, 898)), ((896, 1004), (894, 895)),
            ((890, 1002), (888, 889)), ((887, 1005), (885, 886)))):
        icon(p_up, "position_%d_o1" % position, page_position(1, position, False))
        icon(p_turned, "position_%d_o1_turned" % position, page_position(1, position, True))
        icon(l_up, "position_%d_o2" % position, page_position(2, position, False))
        icon(l_turned, "position_%d_o2_turned" % position, page_position(2, position, True))

    json.dump(sorted(ICONS, key=lambda i: i["id"]), sys.stdout, indent=None)


if __name__ == "__main__":
    main()
