#!/usr/bin/env python3
"""Draws the About dialog's logo (bitmap 12000, on magenta, which the dialog
lets show its face), the warning icon 10006 and the information icon 10005
of the stored-job dialogs (16 and 32 pixels, with transparency) into this
folder as PNG files.

    python3 draw_about.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'testdata', 'resources', 'pictures'))
from draw_pictures import Canvas, write_png, WHITE  # noqa: E402

NAVY = (20, 40, 110)
ORANGE = (235, 120, 20)
YELLOW = (250, 200, 0)
DARK = (40, 30, 0)


def logo():
    """A ring with an "O" of Orvo's orange inside a navy square, 64 x 48."""
    c = Canvas(64, 48)
    c.fill(4, 4, 60, 44, NAVY)
    for y in range(48):
        for x in range(64):
            d = ((x - 32) ** 2 + (y - 24) ** 2) ** 0.5
            if 11 <= d <= 16:
                c.put(x, y, ORANGE)
            elif d < 6:
                c.put(x, y, WHITE)
    raw = b''.join(b'\0' + bytes(v for p in row for v in p) for row in c.px)
    write_png(os.path.join(HERE, 'about_logo.png'), c.w, c.h, 2, raw)


def warning(size):
    """A yellow triangle with a dark border and an exclamation mark."""
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    top, bottom = 1, size - 2
    for y in range(top, bottom + 1):
        half = (y - top) * (size - 2) / (2 * (bottom - top))
        for x in range(size):
            dx = abs(x + 0.5 - size / 2)
            if dx <= half + 0.5:
                edge = dx > half - 1.2 or y >= bottom - (size // 16)
                px[y][x] = DARK + (255,) if edge else YELLOW + (255,)
    w = max(1, size // 8)
    x0 = size // 2 - w // 2
    for y in range(size * 3 // 8, size * 11 // 16):
        for x in range(x0, x0 + w):
            px[y][x] = DARK + (255,)
    for y in range(size * 3 // 4, size * 3 // 4 + w):
        for x in range(x0, x0 + w):
            px[y][x] = DARK + (255,)
    raw = b''.join(b'\0' + bytes(v for p in row for v in p) for row in px)
    write_png(os.path.join(HERE, 'warning_%d.png' % size), size, size, 6, raw)


def information(size):
    """A navy disc with a white "i"."""
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    r = size / 2 - 0.5
    for y in range(size):
        for x in range(size):
            if ((x + 0.5 - size / 2) ** 2 + (y + 0.5 - size / 2) ** 2) ** 0.5 <= r:
                px[y][x] = NAVY + (255,)
    w = max(2, size // 8)
    x0 = size // 2 - w // 2
    for y in range(size * 7 // 16, size * 13 // 16):
        for x in range(x0, x0 + w):
            px[y][x] = WHITE + (255,)
    for y in range(size * 3 // 16, size * 3 // 16 + w):
        for x in range(x0, x0 + w):
            px[y][x] = WHITE + (255,)
    raw = b''.join(b'\0' + bytes(v for p in row for v in p) for row in px)
    write_png(os.path.join(HERE, 'information_%d.png' % size), size, size, 6, raw)


if __name__ == '__main__':
    logo()
    warning(16)
    warning(32)
    information(16)
    information(32)
