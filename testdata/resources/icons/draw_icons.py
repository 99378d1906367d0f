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


def binding_edge(orientation, edge, turned):
    """A page in its orientation with the bound edge of the sheet marked
    (None, or the sheet's 'left', 'right', 'top' or 'bottom'); the page's
    heading band at its top, or at its bottom when the page is turned. A
    landscape page stands turned by a quarter on the sheet, so the sheet's
    left edge is its top."""
    def draw(cv):
        x0, y0, x1, y1 = sheet(cv, orientation)
        band = y1 - 6 if turned else y0 + 3
        cv.fill(x0 + 4, band, x1 - 4, band + 3, BLACK)
        side = edge
        if orientation == 2 and edge:
            side = {'left': 'top', 'top': 'right', 'right': 'bottom', 'bottom': 'left'}[edge]
        if side == 'left':
            cv.fill(x0, y0, x0 + 4, y1, BLUE)
            for y in range(y0 + 3, y1 - 2, 5):
                cv.fill(x0 + 1, y, x0 + 3, y + 2, WHITE)
        elif side == 'right':
            cv.fill(x1 - 4, y0, x1, y1, BLUE)
            for y in range(y0 + 3, y1 - 2, 5):
                cv.fill(x1 - 3, y, x1 - 1, y + 2, WHITE)
        elif side == 'top':
            cv.fill(x0, y0, x1, y0 + 4, BLUE)
            for x in range(x0 + 3, x1 - 2, 5):
                cv.fill(x, y0 + 1, x + 2, y0 + 3, WHITE)
        elif side == 'bottom':
            cv.fill(x0, y1 - 4, x1, y1, BLUE)
            for x in range(x0 + 3, x1 - 2, 5):
                cv.fill(x, y1 - 3, x + 2, y1 - 1, WHITE)
        cv.frame(x0, y0, x1, y1, BLACK)
    return draw


RED = (210, 40, 40, 255)
GREEN = (40, 150, 60, 255)
YELLOW = (230, 200, 0, 255)
LIGHT = (200, 215, 240, 255)


def blank(cv, orientation):
    """A plain sheet in its orientation; its corners."""
    x0, y0, x1, y1 = (7, 2, 25, 30) if orientation == 1 else (2, 7, 30, 25)
    cv.fill(x0, y0, x1, y1, WHITE)
    cv.frame(x0, y0, x1, y1, BLACK)
    return x0, y0, x1, y1


def cells(x0, y0, x1, y1, cols, rows, colour, gap=2):
    """The sheet's inside cut into cols x rows pages, each filled."""
    w, h = (x1 - x0 - gap) / cols, (y1 - y0 - gap) / rows
    for r in range(rows):
        for c in range(cols):
            cx, cy = x0 + gap + c * w, y0 + gap + r * h
            cv_cells.append((cx, cy, cx + w - gap, cy + h - gap, colour))


cv_cells = []


def with_cells(cv):
    for x0, y0, x1, y1, c in cv_cells:
        cv.fill(x0, y0, x1, y1, c)
    cv_cells.clear()


def duplex(orientation, value):
    """One-sided (1), or two-sided bound at the long (2) or short edge (3)."""
    def draw(cv):
        x0, y0, x1, y1 = sheet(cv, orientation)
        long_left = orientation == 1
        if value == 2 and long_left or value == 3 and not long_left:
            cv.fill(x0, y0, x0 + 4, y1, BLUE)
        elif value in (2, 3):
            cv.fill(x0, y0, x1, y0 + 4, BLUE)
        cv.frame(x0, y0, x1, y1, BLACK)
    return draw


def pages_per_sheet(orientation, n):
    """n pages on one side, in a grid that follows the sheet."""
    grids = {1: (1, 1), 2: (1, 2), 4: (2, 2), 8: (2, 4), 16: (4, 4), 32: (4, 8)}
    def draw(cv):
        x0, y0, x1, y1 = blank(cv, orientation)
        cols, rows = grids[n]
        if orientation != 1:
            cols, rows = rows, cols
        cells(x0, y0, x1, y1, cols, rows, GREY if n > 1 else LIGHT)
        with_cells(cv)
    return draw


def page_order(orientation, path):
    """Four pages on a side and the path the order takes through them: a
    list of (column, row) cells of a 2 x 2 grid."""
    def draw(cv):
        x0, y0, x1, y1 = blank(cv, orientation)
        cells(x0, y0, x1, y1, 2, 2, LIGHT)
        with_cells(cv)
        mid = lambda c, r: (x0 + (x1 - x0) * (1 + 2 * c) / 4, y0 + (y1 - y0) * (1 + 2 * r) / 4)
        points = [mid(c, r) for c, r in path]
        # Each step goes across, then up or down.
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            cv.fill(min(ax, bx) - 1, ay - 1, max(ax, bx) + 1, ay + 1, BLUE)
            cv.fill(bx - 1, min(ay, by) - 1, bx + 1, max(ay, by) + 1, BLUE)
        ex, ey = points[-1]
        cv.fill(ex - 2, ey - 2, ex + 2, ey + 2, RED)
    return draw


def swatches(colours):
    """A sheet with a row of colour squares."""
    def draw(cv):
        x0, y0, x1, y1 = blank(cv, 1)
        w = (x1 - x0 - 4) / len(colours)
        for i, c in enumerate(colours):
            cv.fill(x0 + 2 + i * w, y0 + 10, x0 + 2 + (i + 1) * w, y1 - 10, c)
    return draw


def poster(k):
    """A page cut into k x k tiles."""
    def draw(cv):
        x0, y0, x1, y1 = blank(cv, 1)
        for i in range(1, k):
            cv.fill(x0 + (x1 - x0) * i / k, y0, x0 + (x1 - x0) * i / k + 1, y1, BLUE)
            cv.fill(x0, y0 + (y1 - y0) * i / k, x1, y0 + (y1 - y0) * i / k + 1, BLUE)
    return draw


def marked(orientation, n, colour):
    """A sheet with n marks down its side, for the choices that name a
    finishing place or a variant."""
    def draw(cv):
        x0, y0, x1, y1 = blank(cv, orientation)
        for i in range(n):
            y = y0 + 3 + i * 4
            if y + 2 < y1:
                cv.fill(x1 - 6, y, x1 - 3, y + 2, colour)
    return draw


def option_pictures():
    """The pictures beside the choices of the option lists."""
    for value, (portrait, landscape) in ((1, (2354, 2405)), (2, (2355, 2406)), (3, (2356, 2407))):
        icon(portrait, "duplex_%d_o1" % value, duplex(1, value))
        icon(landscape, "duplex_%d_o2" % value, duplex(2, value))
    icon(2357, "nup_1", pages_per_sheet(1, 1))
    for n, (portrait, landscape) in ((2, (2358, 2359)), (4, (2360, 2361)), (8, (2362, 2363)),
                                     (16, (2364, 2365)), (32, (2366, 2367))):
        icon(portrait, "nup_%d_o1" % n, pages_per_sheet(1, n))
        icon(landscape, "nup_%d_o2" % n, pages_per_sheet(2, n))
    right_left = [(1, 0), (0, 0)]
    left_right = [(0, 0), (1, 0)]
    orders = {2368: (1, right_left), 2369: (1, left_right), 2370: (2, right_left), 2371: (2, left_right),
              2372: (1, [(1, 0), (1, 1), (0, 0), (0, 1)]), 2373: (1, [(1, 0), (0, 0), (1, 1), (0, 1)]),
              2374: (1, [(0, 0), (0, 1), (1, 0), (1, 1)]), 2375: (1, [(0, 0), (1, 0), (0, 1), (1, 1)])}
    for iid, (orientation, path) in orders.items():
        icon(iid, "order_%d" % iid, page_order(orientation, path))
    # The colour modes: automatic (colour and grey), grey, colour.
    icon(2376, "colour_mode_0", swatches([RED, GREY]))
    icon(2377, "colour_mode_1", swatches([BLACK, GREY]))
    icon(2378, "colour_mode_2", swatches([RED, GREEN, BLUE]))
    for iid, k in ((2379, 2), (2380, 3), (2381, 4)):
        icon(iid, "poster_%d" % k, poster(k))
    for iid in range(2382, 2400):
        icon(iid, "choice_%d" % iid, marked(1 if iid % 2 else 2, 1 + (iid - 2382) % 6, BLUE))
    for iid, colours in ((2400, [GREY, GREY]), (2401, [RED, YELLOW]), (2402, [GREEN, BLUE]),
                         (2403, [RED, GREEN, BLUE]), (2404, [YELLOW, BLUE, RED])):
        icon(iid, "engine_%d" % iid, swatches(colours))
    for iid in range(2408, 2425):
        icon(iid, "variant_%d" % iid, marked(2 if iid in (2422, 2423) else 1, 1 + (iid - 2408) % 5, RED))


def open_booklet(right, creep):
    """An open booklet from above, its spine (the thick line) on the binding
    side; with creep the inner pages' outer edges stand back in steps, as
    the creep correction keeps them."""
    def draw(cv):
        x0, y0, x1, y1 = 3, 6, 29, 26
        cv.fill(x0, y0, x1, y1, WHITE)
        cv.frame(x0, y0, x1, y1, BLACK)
        spine = x1 - 3 if right else x0
        cv.fill(spine, y0, spine + 3, y1, BLACK)
        mid = (x0 + x1) // 2
        cv.fill(mid, y0, mid + 1, y1, GREY)
        for y in range(y0 + 4, y1 - 3, 4):
            cv.fill(x0 + 5, y, mid - 2, y + 2, GREY)
            cv.fill(mid + 3, y, x1 - 5, y + 2, GREY)
        if creep:
            outer = x0 + 1 if right else x1 - 4
            for step in range(3):
                x = outer + step if right else outer - step
                cv.fill(x, y0 + 3 + 2 * step, x + 1, y1 - 3 - 2 * step, BLUE)
    return draw


def folded_sheets(right, creep):
    """Three sheets folded into each other, seen from the edge: the fold (a
    thick bar) on the binding side, the sheets' open ends reaching to the
    middle; without creep the inner sheets stick out further at the open
    side, with it their ends stand even."""
    def draw(cv):
        fold = 25 if right else 3
        cv.fill(fold, 6, fold + 4, 27, BLACK)
        for n in range(3):
            top, bottom = 8 + 3 * n, 24 - 3 * n
            reach = 12 if creep else 10 + 3 * n
            x0, x1 = (fold - reach, fold) if right else (fold + 4, fold + 4 + reach)
            cv.fill(x0, top, x1, top + 1, BLACK)
            cv.fill(x0, bottom, x1, bottom + 1, BLACK)
        if creep:
            edge = fold - 13 if right else fold + 16
            cv.fill(edge, 7, edge + 1, 26, BLUE)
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

    # The binding page's sheets: by bound edge of the sheet, the portrait
    # ids and the landscape ids, each upright and turned.
    for edge, ((p_up, p_turned), (l_up, l_turned)) in (
            (None, ((358, 1000), (363, 368))), ('left', ((359, 999), (364, 369))),
            ('right', ((360, 997), (365, 370))), ('top', ((361, 996), (366, 372))),
            ('bottom', ((362, 998), (367, 371)))):
        name = edge or 'none'
        icon(p_up, "binding_%s_o1" % name, binding_edge(1, edge, False))
        icon(p_turned, "binding_%s_o1_turned" % name, binding_edge(1, edge, True))
        icon(l_up, "binding_%s_o2" % name, binding_edge(2, edge, False))
        icon(l_turned, "binding_%s_o2_turned" % name, binding_edge(2, edge, True))

    # The layout dialog's booklet: (creep, right binding) choose the open
    # booklet's id and the folded sheets' id.
    for (creep, right), (booklet, folded) in (((True, True), (802, 803)), ((True, False), (808, 804)),
                                              ((False, True), (801, 805)), ((False, False), (807, 806))):
        suffix = "%s%s" % ("right" if right else "left", "_creep" if creep else "")
        icon(booklet, "booklet_open_" + suffix, open_booklet(right, creep))
        icon(folded, "booklet_folded_" + suffix, folded_sheets(right, creep))

    option_pictures()
    json.dump(sorted(ICONS, key=lambda i: i["id"]), sys.stdout, indent=None)


if __name__ == "__main__":
    main()
