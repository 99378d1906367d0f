#!/usr/bin/env python3
"""Draws the pictures of the PCL driver's pages into this folder as PNG files
and prints the "bitmaps" list of the resource source (vorlres.json) that names
them. Layers are drawn on magenta, the colour the pages never show.

    python3 draw_pictures.py > bitmaps.json

The numbering follows the bases of BitmapId in pclcommon/base/resource_ids.h.
"""
import json
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
MAGENTA = (255, 0, 255)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
GREY = (128, 128, 128)
LIGHT = (200, 200, 200)
SHADOW = (96, 96, 96)
BLUE = (0, 64, 200)
RED = (200, 0, 0)
GREEN = (0, 140, 0)
STEEL = (70, 70, 90)

# Where the sheet lies in the finishing picture, by its direction.
SHEET = {1: (36, 50), 2: (48, 34)}

DIGITS = {
    '0': ["111", "101", "101", "101", "111"], '1': ["010", "110", "010", "010", "111"],
    '2': ["111", "001", "111", "100", "111"], '3': ["111", "001", "111", "001", "111"],
    '4': ["101", "101", "111", "001", "001"], '5': ["111", "100", "111", "001", "111"],
    '6': ["111", "100", "111", "101", "111"], '7': ["111", "001", "010", "010", "010"],
    '8': ["111", "101", "111", "101", "111"], '9': ["111", "101", "111", "001", "111"],
    'A': ["010", "101", "111", "101", "101"], 'W': ["101", "101", "101", "111", "101"],
}


class Canvas:
    def __init__(self, w, h, fill=MAGENTA):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c, t=1):
        self.fill(x0, y0, x1, y0 + t, c)
        self.fill(x0, y1 - t, x1, y1, c)
        self.fill(x0, y0, x0 + t, y1, c)
        self.fill(x1 - t, y0, x1, y1, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def text(self, x, y, s, c, scale=1, turned=False):
        for k, ch in enumerate(s):
            rows = DIGITS[ch]
            for r in range(5):
                for q in range(3):
                    if rows[r][q] == '1':
                        rr, qq = (4 - r, 2 - q) if turned else (r, q)
                        self.fill(x + (4 * k + qq) * scale, y + rr * scale,
                                  x + (4 * k + qq + 1) * scale, y + (rr + 1) * scale, c)

    def png(self, name):
        raw = b''.join(b'\0' + bytes(v for p in row for v in p) for row in self.px)
        write_png(os.path.join(HERE, name), self.w, self.h, 2, raw)


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)


def write_png(path, w, h, colour_type, raw, palette=None):
    out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, colour_type, 0, 0, 0))
    if palette:
        out += chunk(b'PLTE', bytes(v for p in palette for v in p))
    out += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(out)


PICTURES = []


def picture(bid, name, canvas):
    canvas.png(name + '.png')
    PICTURES.append({"id": bid, "file": "pictures/" + name + ".png"})


def sheet_canvas(direction):
    w, h = SHEET[direction]
    return Canvas(w, h)


def direction_of(orientation, pages):
    square = pages in (1, 4, 16)
    if orientation == 1:
        return 1 if square else 2
    return 2 if square else 1


GRIDS = {1: (1, 1), 2: (2, 1), 4: (2, 2), 8: (4, 2), 16: (4, 4), 32: (8, 4)}


def grid_for(pages, direction):
    cols, rows = GRIDS[pages]
    return (cols, rows) if direction == 2 or pages in (1, 4, 16) else (rows, cols)


def cell_order(cols, rows, arrangement):
    """The cells in the order the pages fill them."""
    if arrangement in (0, 1, 3):  # left to right, then down
        return [(c, r) for r in range(rows) for c in range(cols)]
    if arrangement == 2 or arrangement == 5:  # right to left, then down
        return [(cols - 1 - c, r) for r in range(rows) for c in range(cols)]
    if arrangement == 4:  # down, then right
        return [(c, r) for c in range(cols) for r in range(rows)]
    return [(cols - 1 - c, r) for c in range(cols) for r in range(rows)]  # down, then left


def cells(direction, cols, rows):
    w, h = SHEET[direction]
    x0, y0, x1, y1 = 3, 3, w - 3, h - 3
    cw, ch = (x1 - x0) / cols, (y1 - y0) / rows
    return lambda c, r: (round(x0 + c * cw), round(y0 + r * ch), round(x0 + (c + 1) * cw), round(y0 + (r + 1) * ch))


def draw_pages(pages, orientation, arrangement, numbers=True):
    direction = direction_of(orientation, pages)
    cols, rows = grid_for(pages, direction)
    cv = sheet_canvas(direction)
    at = cells(direction, cols, rows)
    for n, (c, r) in enumerate(cell_order(cols, rows, arrangement)):
        x0, y0, x1, y1 = at(c, r)
        cv.frame(x0, y0, x1, y1, GREY)
        label = str(n + 1)
        if numbers and pages <= 16:
            tw = 4 * len(label) - 1
            scale = 2 if pages <= 4 else 1
            cv.text((x0 + x1 - tw * scale) // 2, (y0 + y1 - 5 * scale) // 2, label, BLACK, scale)
        elif pages == 32:
            cv.fill((x0 + x1) // 2 - 1, (y0 + y1) // 2 - 1, (x0 + x1) // 2 + 1, (y0 + y1) // 2 + 1, BLACK)
    return cv


def main():
    # The sheet itself.
    for direction, bid in ((1, 7000), (2, 7001)):
        w, h = SHEET[direction]
        cv = Canvas(w + 2, h + 2)
        cv.fill(2, 2, w + 2, h + 2, SHADOW)
        cv.fill(0, 0, w, h, WHITE)
        cv.frame(0, 0, w, h, BLACK)
        picture(bid, "sheet_%s" % ("portrait" if direction == 1 else "landscape"), cv)
    # N-up pages: 7100 + 10 n + 4 (orientation - 1) + arrangement.
    for n, pages in enumerate((1, 2, 4, 8, 16, 32)):
        arrangements = [0] if pages in (1, 32) else ([1, 2] if pages == 2 else [3, 4, 5, 6])
        for o in (1, 2):
            for a, arrangement in enumerate(arrangements):
                picture(7100 + 10 * n + 4 * (o - 1) + a, "nup%d_o%d_a%d" % (pages, o, arrangement),
                        draw_pages(pages, o, arrangement))
    # The order of 32 pages: a line through the first row's cells.
    for o in (1, 2):
        for a, arrangement in enumerate((3, 4, 5, 6)):
            direction = direction_of(o, 32)
            cols, rows = grid_for(32, direction)
            cv = sheet_canvas(direction)
            at = cells(direction, cols, rows)
            order = cell_order(cols, rows, arrangement)[:max(cols, rows)]
            pts = [((at(c, r)[0] + at(c, r)[2]) // 2, (at(c, r)[1] + at(c, r)[3]) // 2) for c, r in order]
            for p, q in zip(pts, pts[1:]):
                cv.line(p[0], p[1], q[0], q[1], RED)
            cv.fill(pts[0][0] - 1, pts[0][1] - 1, pts[0][0] + 2, pts[0][1] + 2, RED)
            picture(7160 + 4 * (o - 1) + a, "nup32_order_o%d_a%d" % (o, arrangement), cv)
    # Colour frames of one page and of N-up cells.
    for o in (1, 2):
        d = direction_of(o, 1)
        cv = sheet_canvas(d)
        w, h = SHEET[d]
        cv.frame(2, 2, w - 2, h - 2, BLUE)
        picture(7170 + o - 1, "frame_page_o%d" % o, cv)
    for k, pages in enumerate((2, 4, 8, 16, 32)):
        for o in (1, 2):
            d = direction_of(o, pages)
            cols, rows = grid_for(pages, d)
            cv = sheet_canvas(d)
            at = cells(d, cols, rows)
            for r in range(rows):
                for c in range(cols):
                    cv.frame(*at(c, r), BLUE)
            picture(7180 + 2 * k + o - 1, "frame_nup%d_o%d" % (pages, o), cv)
    # Duplex: a second sheet's edge along the edge the sheet turns on.
    for short in (0, 1):
        for d in (1, 2):
            cv = sheet_canvas(d)
            w, h = SHEET[d]
            long_vertical = (d == 1) == (short == 0)  # the turning edge runs up and down
            if long_vertical:
                for y in range(4, h - 4, 4):
                    cv.fill(w - 4, y, w - 2, y + 2, GREEN)
                cv.text(w - 12, h - 9, "2", GREEN)
            else:
                for x in range(4, w - 4, 4):
                    cv.fill(x, h - 4, x + 2, h - 2, GREEN)
                cv.text(w - 9, h - 12, "2", GREEN)
            picture(7200 + 2 * short + d - 1, "duplex_s%d_d%d" % (short, d), cv)
    for start in range(4):
        d = 2 if start % 2 else 1
        short = start >= 2
        cv = sheet_canvas(d)
        w, h = SHEET[d]
        if (d == 1) == (not short):
            cv.fill(0, 0, 2, h, GREEN)
        else:
            cv.fill(0, 0, w, 2, GREEN)
        picture(7210 + start, "duplex_edge_%d" % start, cv)
    # Staples: 0 top left, 1 top right, 2 two at left, 3 two at right, 4 two
    # at top, 5 two at bottom, 6 bottom left, 7 bottom right, 8 the middle.
    for a in range(9):
        for d in (1, 2):
            cv = sheet_canvas(d)
            w, h = SHEET[d]

            def staple(x, y, across):
                if across:
                    cv.fill(x, y, x + 6, y + 2, STEEL)
                else:
                    cv.fill(x, y, x + 2, y + 6, STEEL)
            if a == 0:
                cv.line(3, 7, 7, 3, STEEL); cv.line(4, 7, 7, 4, STEEL); cv.line(3, 8, 8, 3, STEEL)
            elif a == 1:
                cv.line(w - 8, 3, w - 4, 7, STEEL); cv.line(w - 8, 4, w - 5, 7, STEEL); cv.line(w - 9, 3, w - 4, 8, STEEL)
            elif a == 2:
                staple(3, h // 4, False); staple(3, 3 * h // 4 - 6, False)
            elif a == 3:
                staple(w - 5, h // 4, False); staple(w - 5, 3 * h // 4 - 6, False)
            elif a == 4:
                staple(w // 4 - 3, 3, True); staple(3 * w // 4 - 3, 3, True)
            elif a == 5:
                staple(w // 4 - 3, h - 5, True); staple(3 * w // 4 - 3, h - 5, True)
            elif a == 6:
                cv.line(3, h - 8, 7, h - 4, STEEL); cv.line(3, h - 9, 8, h - 4, STEEL)
            elif a == 7:
                cv.line(w - 8, h - 4, w - 4, h - 8, STEEL); cv.line(w - 9, h - 4, w - 4, h - 9, STEEL)
            else:
                staple(w // 2 - 1, h // 4, False); staple(w // 2 - 1, 3 * h // 4 - 6, False)
            picture(7220 + 2 * a + d - 1, "staple_%d_d%d" % (a, d), cv)
    # Punch holes at the left edge: 2, 3, 4 holes and 2 at the top.
    for a, holes in enumerate((2, 3, 4, 2)):
        for d in (1, 2):
            cv = sheet_canvas(d)
            w, h = SHEET[d]
            for k in range(holes):
                if a == 3:
                    x = round(w * (k + 1) / (holes + 1))
                    cv.fill(x - 1, 3, x + 2, 6, BLACK)
                else:
                    y = round(h * (k + 1) / (holes + 1))
                    cv.fill(3, y - 1, 6, y + 2, BLACK)
            picture(7240 + 2 * a + d - 1, "punch_%d_d%d" % (a, d), cv)
    # Posters: the sheet cut into tiles, in colour or grey, and the cut lines.
    for colour in (0, 1):
        for o in (1, 2):
            for g, tiles in enumerate((2, 3, 4)):
                d = direction_of(o, 1)
                w, h = SHEET[d]
                cv = Canvas(w + 2, h + 2)
                cv.fill(2, 2, w + 2, h + 2, SHADOW)
                cv.fill(0, 0, w, h, WHITE)
                cv.frame(0, 0, w, h, BLACK)
                cv.text(w // 2 - 3, h // 2 - 5, "A", BLUE if colour else GREY, 2)
                for k in range(1, tiles):
                    for y in range(0, h, 3):
                        cv.put(round(w * k / tiles), y, GREY)
                    for x in range(0, w, 3):
                        cv.put(x, round(h * k / tiles), GREY)
                picture(7250 + 6 * colour + 3 * (o - 1) + g, "poster_c%d_o%d_g%d" % (colour, o, tiles), cv)
    for o in (1, 2):
        for g, tiles in enumerate((2, 3, 4)):
            d = direction_of(o, 1)
            cv = sheet_canvas(d)
            w, h = SHEET[d]
            for k in range(1, tiles):
                x, y = round(w * k / tiles), round(h * k / tiles)
                cv.fill(x, 0, x + 1, 3, RED); cv.fill(x, h - 3, x + 1, h, RED)
                cv.fill(0, y, 3, y + 1, RED); cv.fill(w - 3, y, w, y + 1, RED)
            picture(7270 + 3 * (o - 1) + g, "poster_cuts_o%d_g%d" % (o, tiles), cv)
    # Booklets: portrait pages open on a landscape sheet.
    for o in (1, 2):
        d = 2 if o == 1 else 1
        cv = sheet_canvas(d)
        w, h = SHEET[d]
        cv.frame(0, 0, w, h, SHADOW)
        picture(7280 + o - 1, "booklet_stack_o%d" % o, cv)
        for b in (0, 1):
            cv = sheet_canvas(d)
            cv.fill(2, 2, w - 2, h - 2, WHITE)
            cv.frame(2, 2, w - 2, h - 2, BLACK)
            if d == 2:
                cv.fill(w // 2, 2, w // 2 + 1, h - 2, BLACK)
            else:
                cv.fill(2, h // 2, w - 2, h // 2 + 1, BLACK)
            picture(7282 + 2 * (o - 1) + b, "booklet_spread_o%d_b%d" % (o, b), cv)
            cv = sheet_canvas(d)
            first, second = ("1", "2") if b == 0 else ("2", "1")
            if d == 2:
                cv.text(w // 4 - 3, h // 2 - 5, first, BLACK, 2); cv.text(3 * w // 4 - 3, h // 2 - 5, second, BLACK, 2)
            else:
                cv.text(w // 2 - 3, h // 4 - 5, first, BLACK, 2); cv.text(w // 2 - 3, 3 * h // 4 - 5, second, BLACK, 2)
            picture(7286 + 2 * (o - 1) + b, "booklet_pages_o%d_b%d" % (o, b), cv)
            cv = sheet_canvas(d)
            cv.frame(4, 4, w - 4, h - 4, BLUE)
            picture(7290 + 2 * (o - 1) + b, "booklet_frame_o%d_b%d" % (o, b), cv)
        cv = sheet_canvas(d)
        cv.fill(w - 6, 0, w - 2, h, GREEN)
        picture(7294 + o - 1, "booklet_subsets_o%d" % o, cv)
    cv = sheet_canvas(2)
    cv.text(2, 2, "2", GREEN)
    picture(7296, "booklet_subset_mark", cv)

    # Summary icons, 32 x 32.
    def icon():
        return Canvas(32, 32)

    for o in (1, 2):
        for turned in (0, 1):
            cv = icon()
            x0, y0, x1, y1 = (8, 3, 24, 29) if o == 1 else (3, 8, 29, 24)
            cv.fill(x0, y0, x1, y1, WHITE)
            cv.frame(x0, y0, x1, y1, BLACK)
            cv.text(13, 11, "A", BLACK, 2, turned == 1)
            picture(7300 + 2 * (o - 1) + turned, "icon_orientation_o%d_t%d" % (o, turned), cv)
    for bid, name, collated in ((7714, "icon_uncollated", False), (7715, "icon_collated", True)):
        cv = icon()
        labels = ("1", "2", "1", "2") if collated else ("1", "1", "2", "2")
        for k, label in enumerate(labels):
            x, y = 2 + 7 * k, 2 + 4 * k
            cv.fill(x, y, x + 14, y + 18, WHITE)
            cv.frame(x, y, x + 14, y + 18, BLACK)
            cv.text(x + 5, y + 7, label, BLACK)
        picture(bid, name, cv)

    def cover(cv):
        cv.fill(4, 4, 22, 28, (255, 230, 150)); cv.frame(4, 4, 22, 28, BLACK)

    def tray(cv):
        cv.fill(8, 18, 30, 28, LIGHT); cv.frame(8, 18, 30, 28, BLACK); cv.fill(12, 15, 26, 19, WHITE)
    cv = icon(); cover(cv); picture(7310, "icon_cover_sheet", cv)
    cv = icon(); tray(cv); picture(7311, "icon_second_source", cv)
    cv = icon(); cover(cv); tray(cv); picture(7312, "icon_cover_and_second_source", cv)

    def watermark(cv):
        cv.fill(6, 2, 26, 30, WHITE); cv.frame(6, 2, 26, 30, BLACK); cv.line(9, 26, 23, 6, (160, 160, 255))
        cv.line(10, 26, 24, 6, (160, 160, 255))

    def annotation(cv):
        cv.fill(6, 2, 26, 30, WHITE); cv.frame(6, 2, 26, 30, BLACK); cv.fill(8, 25, 24, 27, RED)
    cv = icon(); watermark(cv); picture(7320, "icon_watermark", cv)
    cv = icon(); annotation(cv); picture(7321, "icon_annotation", cv)
    cv = icon(); annotation(cv); cv.line(9, 24, 23, 6, (160, 160, 255)); picture(7322, "icon_watermark_annotation", cv)
    for o in (1, 2):
        cv = icon()
        x0, y0, x1, y1 = (8, 3, 24, 29) if o == 1 else (3, 8, 29, 24)
        cv.fill(x0, y0, x1, y1, WHITE); cv.frame(x0, y0, x1, y1, BLACK)
        cv.fill(x0 + 2, y0 + 2, x0 + 8, y0 + 4, STEEL)
        picture(7330 + o - 1, "icon_finishing_o%d" % o, cv)
    for a in range(4):
        cv = icon()
        cv.frame(4, 4, 28, 28, BLACK)
        for k in range(a + 1):
            cv.fill(8 + 5 * k, 14, 11 + 5 * k, 17, BLUE)
        picture(7340 + a, "icon_choice_%d" % a, cv)

    # The paper path.
    for k in range(4):
        cv = Canvas(24, 16) if k % 2 == 0 else Canvas(16, 24)
        cv.fill(0, 0, cv.w, cv.h, WHITE); cv.frame(0, 0, cv.w, cv.h, BLACK)
        if k >= 2:
            cv.fill(1, 1, cv.w - 1, 3, GREY)
        picture(7583 + k, "path_sheet_%d" % k, cv)
    for c in range(4):
        cv = Canvas(20, 14)
        cv.frame(0, 0, 20, 14, BLACK); cv.text(8, 5, str(c + 1), BLACK)
        picture(7590 + c, "path_paper_class_%d" % c, cv)
    cv = Canvas(24, 12); cv.fill(0, 0, 24, 12, LIGHT); cv.frame(0, 0, 24, 12, BLACK); picture(7600, "path_output", cv)
    for face in (0, 1):
        cv = Canvas(12, 12); cv.frame(0, 0, 12, 12, BLACK); cv.fill(2, 2 if face else 8, 10, 4 if face else 10, BLACK)
        picture(7610 + face, "path_face_%d" % face, cv)
    for b in range(3):
        cv = Canvas(12, 12); cv.text(4, 3, str(b + 1), BLUE); picture(7620 + b, "path_binding_%d" % b, cv)
    cv = Canvas(30, 20); cv.fill(0, 0, 30, 20, LIGHT); cv.frame(0, 0, 30, 20, BLACK); picture(7705, "path_output_unit", cv)
    for bid, name, horizontal in ((7504, "path_paper_feed", True), (7505, "path_paper_turn", False)):
        cv = Canvas(16, 10)
        cv.line(1, 5, 14, 5, BLACK); cv.line(10, 2, 14, 5, BLACK); cv.line(10, 8, 14, 5, BLACK)
        if not horizontal:
            cv.line(1, 1, 1, 9, BLACK)
        picture(bid, name, cv)
    for bid, name, holes in ((7518, "path_punch_a", 2), (7520, "path_punch_b", 3), (7522, "path_punch_c", 4)):
        cv = Canvas(20, 8)
        for k in range(holes):
            x = 2 + 5 * k
            cv.fill(x, 2, x + 3, 5, BLACK)
        picture(bid, name, cv)

    # The pattern behind the composites, 8 x 8.
    cv = Canvas(8, 8, (236, 236, 228))
    for k in range(8):
        cv.put(k, k, (214, 214, 204))
    picture(374, "background_pattern", cv)

    # The watermark preview's pages.
    for bid, name, w, h in ((530, "page_portrait", 110, 155), (529, "page_landscape", 155, 110)):
        cv = Canvas(w, h, (255, 255, 255))
        cv.frame(0, 0, w, h, BLACK)
        cv.fill(w - 1, 3, w, h, SHADOW)
        picture(bid, name, cv)

    # The single pictures of the first document page: the printer, a stapled
    # corner, a paper tray.
    cv = Canvas(40, 22, MAGENTA)
    cv.fill(4, 4, 36, 18, LIGHT); cv.frame(4, 4, 36, 18, BLACK); cv.fill(10, 2, 30, 5, WHITE); cv.fill(28, 7, 33, 9, GREEN)
    picture(5135, "single_printer", cv)
    cv = Canvas(40, 22, MAGENTA)
    cv.fill(10, 2, 30, 21, WHITE); cv.frame(10, 2, 30, 21, BLACK); cv.line(12, 8, 16, 4, STEEL); cv.line(12, 9, 17, 4, STEEL)
    picture(5136, "single_staple", cv)
    cv = Canvas(40, 22, MAGENTA)
    cv.fill(6, 10, 34, 20, LIGHT); cv.frame(6, 10, 34, 20, BLACK); cv.fill(10, 6, 30, 11, WHITE); cv.frame(10, 6, 30, 11, GREY)
    picture(5137, "single_tray", cv)

    # The colour sample: 16 x 8 cells of 128 colours, a 256-colour picture
    # whose table the colour adjustments change (entries 2-127 hold colours;
    # 0 and 1 are black and white, 128 and up unused).
    palette = [(0, 0, 0), (255, 255, 255)]
    for k in range(126):
        hue = k / 126.0
        r = int(255 * max(0, min(1, abs(hue * 6 - 3) - 1)))
        g = int(255 * max(0, min(1, 2 - abs(hue * 6 - 2))))
        b = int(255 * max(0, min(1, 2 - abs(hue * 6 - 4))))
        palette.append((r, g, b))
    palette += [(0, 0, 0)] * (256 - len(palette))
    w, h = 64, 32
    rows = []
    for y in range(h):
        row = bytearray([0])
        for x in range(w):
            row.append(2 + (y // 4) * 16 + x // 4 if (y // 4) * 16 + x // 4 < 126 else 1)
        rows.append(bytes(row))
    write_png(os.path.join(HERE, "colour_sample.png"), w, h, 3, b''.join(rows), palette)
    PICTURES.append({"id": 373, "file": "pictures/colour_sample.png"})

    # The colour-mode samples of the colour page, 64 x 48: three colour bars
    # in colour, the same bars in grey for black and white, and for
    # automatic colour the left half in colour and the right half in grey;
    # each carries its number, the matching and rendering it stands for.
    grey = {895, 897, 898, 899, 900, 908, 909, 910, 914, 916, 918, 919, 920, 924, 925, 926, 933,
            938, 939, 940, 941, 945, 946, 947, 948, 1013, 1014, 1015}
    mono = {901, 902, 903}
    colour = {896, 905, 906, 907, 911, 912, 913, 915, 917, 921, 922, 923, 930, 931, 932, 935, 936,
              937, 942, 943, 944}
    for bid in sorted(grey | mono | colour):
        cv = Canvas(64, 48, WHITE)
        cv.frame(0, 0, 64, 48, GREY)
        for k, c in enumerate((RED, GREEN, BLUE)):
            for x in range(6, 58):
                g = (c[0] * 30 + c[1] * 59 + c[2] * 11) // 100
                shown = (g, g, g) if bid in mono or (bid in grey and x >= 32) else c
                cv.fill(x, 6 + 10 * k, x + 1, 14 + 10 * k, shown)
        cv.text(6, 38, str(bid), BLACK)
        picture(bid, "colour_mode_sample_%d" % bid, cv)

    json.dump(sorted(PICTURES, key=lambda p: p["id"]), sys.stdout, indent=None)


if __name__ == "__main__":
    main()
