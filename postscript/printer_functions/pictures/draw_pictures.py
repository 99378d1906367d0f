#!/usr/bin/env python3
"""Draws the pictures of the PostScript driver's document tabs into this
folder as PNG files and prints the "bitmaps" list of tamsfr_strings.json that
names them. Magenta is the colour the tabs let the dialog show through.

    python3 draw_pictures.py > bitmaps.json
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'testdata', 'resources', 'pictures'))
from draw_pictures import (Canvas, write_png, MAGENTA, WHITE, BLACK, GREY, LIGHT,  # noqa: E402
                           SHADOW, BLUE, RED, GREEN, STEEL)

CYAN = (0, 170, 220)
YELLOW = (240, 200, 0)
PICTURES = []


def save(bid, name, c):
    raw = b''.join(b'\0' + bytes(v for p in row for v in p) for row in c.px)
    write_png(os.path.join(HERE, name + '.png'), c.w, c.h, 2, raw)
    PICTURES.append({"id": bid, "file": "pictures/" + name + ".png"})


def save_paletted(bid, name, c):
    """As save, with a colour table of 256 entries: the displays of 256
    colours show it through its own palette."""
    colours = sorted({p for row in c.px for p in row})
    palette = colours + [BLACK] * (256 - len(colours))
    index = {p: i for i, p in enumerate(colours)}
    raw = b''.join(b'\0' + bytes(index[p] for p in row) for row in c.px)
    write_png(os.path.join(HERE, name + '.png'), c.w, c.h, 3, raw, palette)
    PICTURES.append({"id": bid, "file": "pictures/" + name + ".png"})


def sheet_box(land, size=48):
    """The sheet's box centred on a square picture: portrait 26x36, landscape 36x26."""
    w, h = (36, 26) if land else (26, 36)
    x0, y0 = (size - w) // 2, (size - h) // 2
    return x0, y0, x0 + w, y0 + h


def sheet(c, box, shadow=True):
    x0, y0, x1, y1 = box
    if shadow:
        c.fill(x0 + 2, y0 + 2, x1 + 2, y1 + 2, SHADOW)
    c.fill(x0, y0, x1, y1, WHITE)
    c.frame(x0, y0, x1, y1, BLACK)
    # Text lines show which way the sheet reads.
    for y in range(y0 + 5, y1 - 4, 4):
        c.fill(x0 + 4, y, x1 - 4, y + 1, LIGHT)


# Duplex: one sheet, or a sheet with its back turned on the long or short edge.
def duplex(kind, land):
    c = Canvas(48, 48)
    x0, y0, x1, y1 = sheet_box(land)
    if kind == 'none':
        sheet(c, (x0, y0, x1, y1))
        c.text(x0 + 4, y0 + 4, '1', BLACK, 2)
        return c
    back = (x0 + 5, y0 - 5, x1 + 5, y1 - 5)
    sheet(c, back, False)
    c.text(back[2] - 12, back[1] + 4, '2', BLUE, 2, turned=(kind == 'tumble'))
    sheet(c, (x0 - 3, y0 + 3, x1 - 3, y1 + 3))
    c.text(x0 + 1, y0 + 7, '1', BLACK, 2)
    return c


def colour_mode(colour):
    c = Canvas(48, 48)
    sheet(c, sheet_box(False))
    inks = [CYAN, (220, 0, 140), YELLOW] if colour else [GREY, SHADOW, LIGHT]
    for i, ink in enumerate(inks):
        c.fill(16 + i * 6, 16, 22 + i * 6, 32, ink)
    return c


# Staples: short strokes at a corner or along an edge of the sheet.
def staple(where, land, mixed=False):
    c = Canvas(48, 48)
    box = sheet_box(land)
    if mixed:
        small = (box[0], box[1] + (box[3] - box[1]) // 2, box[2], box[3])
        sheet(c, box)
        c.frame(*small, BLUE)
    else:
        sheet(c, box)
    x0, y0, x1, y1 = box
    mx, my = (x0 + x1) // 2, (y0 + y1) // 2
    s = STEEL
    marks = {
        'left': [(x0 + 3, my - 8, x0 + 5, my - 3), (x0 + 3, my + 3, x0 + 5, my + 8)],
        'right': [(x1 - 5, my - 8, x1 - 3, my - 3), (x1 - 5, my + 3, x1 - 3, my + 8)],
        'top': [(mx - 8, y0 + 3, mx - 3, y0 + 5), (mx + 3, y0 + 3, mx + 8, y0 + 5)],
        'bottom': [(mx - 8, y1 - 5, mx - 3, y1 - 3), (mx + 3, y1 - 5, mx + 8, y1 - 3)],
        'upperleft': [(x0 + 3, y0 + 3, x0 + 8, y0 + 5)],
        'upperright': [(x1 - 8, y0 + 3, x1 - 3, y0 + 5)],
        'lowerleft': [(x0 + 3, y1 - 5, x0 + 8, y1 - 3)],
        'lowerright': [(x1 - 8, y1 - 5, x1 - 3, y1 - 3)],
        'saddle': [(mx - 1, my - 10, mx + 1, my - 4), (mx - 1, my + 4, mx + 1, my + 10)],
        'none': [],
    }[where]
    for m in marks:
        c.fill(*m, s)
    if where == 'saddle':
        for y in range(y0 + 1, y1 - 1, 3):
            c.put(mx, y, GREY)
    return c


def punch(edge, land, holes, mixed=False):
    c = Canvas(48, 48)
    box = sheet_box(land)
    sheet(c, box)
    if mixed:
        c.frame(box[0], box[1] + (box[3] - box[1]) // 2, box[2], box[3], BLUE)
    if edge == 'none':
        return c
    x0, y0, x1, y1 = box
    along_y = edge in ('left', 'right')
    lo, hi = (y0 + 5, y1 - 5) if along_y else (x0 + 5, x1 - 5)
    for i in range(holes):
        p = lo + (hi - lo) * i // max(holes - 1, 1)
        if along_y:
            x = x0 + 3 if edge == 'left' else x1 - 6
            c.fill(x, p - 1, x + 3, p + 2, BLACK)
        else:
            y = y0 + 3 if edge == 'top' else y1 - 6
            c.fill(p - 1, y, p + 2, y + 3, BLACK)
    return c


# Folds: dashed lines where the sheet folds, and a mark for inside or outside.
def fold(lines, outside, land=False):
    c = Canvas(48, 48)
    box = sheet_box(land)
    sheet(c, box)
    x0, y0, x1, y1 = box
    for f in lines:
        y = y0 + round((y1 - y0) * f)
        for x in range(x0 + 1, x1 - 1):
            if (x // 2) % 2 == 0:
                c.put(x, y, RED)
    if outside is not None:
        c.fill(x1 + 2, y0, x1 + 5, y0 + 3, BLUE if outside else GREEN)
    return c


def output_mode(step, colour=SHADOW):
    c = Canvas(48, 48)
    sheet(c, sheet_box(False), True)
    x0, y0, x1, y1 = sheet_box(False)
    for y in range(y0 + 3, y1 - 2, step):
        for x in range(x0 + 3, x1 - 2, step):
            c.put(x, y, colour)
    return c


# Layouts: a sheet holding n pages, with or without frames, or a booklet.
def layout(land, grid, frames, booklet=None):
    c = Canvas(64, 64)
    w, h = (48, 34) if land else (34, 48)
    x0, y0 = (64 - w) // 2, (64 - h) // 2
    x1, y1 = x0 + w, y0 + h
    sheet(c, (x0, y0, x1, y1))
    if booklet:
        mx = (x0 + x1) // 2
        c.fill(mx, y0, mx + 1, y1, RED)
        c.fill(x0 + 3, y0 + 3, mx - 3, y1 - 3, LIGHT)
        c.fill(mx + 3, y0 + 3, x1 - 3, y1 - 3, LIGHT)
        if booklet == 'staple':
            c.fill(mx - 1, y0 + 6, mx + 2, y0 + 10, STEEL)
            c.fill(mx - 1, y1 - 10, mx + 2, y1 - 6, STEEL)
        if booklet == 'right':
            c.fill(x1 + 2, y0, x1 + 4, y1, BLUE)
        else:
            c.fill(x0 - 4, y0, x0 - 2, y1, BLUE)
        return c
    cols, rows = grid
    for r in range(rows):
        for q in range(cols):
            px0 = x0 + 2 + (w - 4) * q // cols
            px1 = x0 + 2 + (w - 4) * (q + 1) // cols - 1
            py0 = y0 + 2 + (h - 4) * r // rows
            py1 = y0 + 2 + (h - 4) * (r + 1) // rows - 1
            c.fill(px0 + 1, py0 + 1, px1 - 1, py1 - 1, LIGHT)
            if frames:
                c.frame(px0, py0, px1, py1, BLUE)
    return c


def device(trays):
    c = Canvas(96, 72)
    c.fill(20, 6, 76, 36, LIGHT)
    c.frame(20, 6, 76, 36, BLACK)
    c.fill(26, 10, 70, 14, SHADOW)          # output tray slot
    c.fill(62, 20, 72, 26, GREEN)           # panel
    for t in range(trays + 1):
        y = 36 + t * 9
        c.fill(20, y, 76, y + 9, WHITE if t == 0 else (230, 230, 230))
        c.frame(20, y, 76, y + 9, BLACK)
        c.fill(42, y + 3, 54, y + 5, SHADOW)
    return c


def web_link():
    c = Canvas(16, 16)
    for y in range(16):
        for x in range(16):
            if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 49:
                c.put(x, y, BLUE)
    c.fill(1, 7, 15, 8, WHITE)
    c.fill(7, 1, 8, 15, WHITE)
    c.frame(4, 2, 12, 14, WHITE)
    return c


def main():
    for land in (False, True):
        o = 'land' if land else 'port'
        save(12100 + land, 'duplex_long_' + o, duplex('long', land))
        save(12102 + land, 'duplex_none_' + o, duplex('none', land))
        save(12104 + land, 'duplex_short_' + o, duplex('tumble', land))
    save_paletted(12164, 'colour_mode_colour', colour_mode(True))
    save_paletted(12165, 'colour_mode_grey', colour_mode(False))

    staples = [(12144, 'none', False), (12152, 'left', False), (12153, 'left', True), (12160, 'upperleft', False),
               (12161, 'upperleft', True), (12158, 'top', False), (12159, 'top', True),
               (12162, 'upperright', False), (12163, 'upperright', True), (12156, 'right', False),
               (12157, 'right', True), (12149, 'lowerright', False), (12150, 'lowerright', True),
               (12145, 'bottom', False), (12146, 'bottom', True), (12147, 'lowerleft', False),
               (12148, 'lowerleft', True), (12151, 'saddle', False)]
    for bid, where, land in staples:
        save(bid, 'staple_%s_%s' % (where, 'land' if land else 'port'), staple(where, land))
    save(12154, 'staple_mixed_single', staple('upperleft', False, True))
    save(12155, 'staple_mixed_double', staple('left', False, True))

    save(12116, 'punch_none', punch('none', False, 2))
    punches = {'bottom': 12117, 'left': 12123, 'right': 12132, 'top': 12138}
    for edge, base in punches.items():
        for k, holes in enumerate((2, 3, 4)):
            for land in (False, True):
                bid = base + 2 * k + land
                save(bid, 'punch_%s_%d_%s' % (edge, holes, 'land' if land else 'port'), punch(edge, land, holes))
    for k, holes in enumerate((2, 3, 4)):
        save(12129 + k, 'punch_mixed_%d' % holes, punch('left', False, holes, True))

    save(12106, 'fold_none', fold([], None))
    save(12107, 'fold_bi_inside', fold([0.5], False))
    save(12108, 'fold_bi_multi', fold([0.5], None, True))
    save(12109, 'fold_bi_outside', fold([0.5], True))
    save(12110, 'fold_c_inside', fold([1 / 3, 2 / 3], False))
    save(12111, 'fold_c_outside', fold([1 / 3, 2 / 3], True))
    save(12112, 'fold_z_left', fold([0.25, 0.5], None))
    save(12113, 'fold_z_right', fold([0.5, 0.75], None))
    save(12114, 'fold_zl_inside', fold([0.25, 0.6], False))
    save(12115, 'fold_zl_outside', fold([0.25, 0.6], True))

    save(12218, 'output_standard', output_mode(3))
    save(12219, 'output_quality', output_mode(2, BLACK))
    save(12220, 'output_resolution', output_mode(1))
    save(12221, 'output_speed', output_mode(5))

    grids = {1: (1, 1), 2: (2, 1), 4: (2, 2), 6: (3, 2), 9: (3, 3), 16: (4, 4)}
    grids_port = {1: (1, 1), 2: (1, 2), 4: (2, 2), 6: (2, 3), 9: (3, 3), 16: (4, 4)}
    for land in (False, True):
        save(11400 + land, 'layout_1_%s' % ('land' if land else 'port'), layout(land, (1, 1), False))
        for k, n in enumerate((2, 4, 6, 9, 16)):
            for frames in (False, True):
                # Portrait: 2 pages 11402/11403, 4 pages 11406/11407, ...; landscape one further.
                bid = 11402 + 4 * k + (2 if land else 0) + frames
                g = grids if land else grids_port
                save(bid, 'layout_%d_%s_%s' % (n, 'land' if land else 'port', 'framed' if frames else 'plain'),
                     layout(land, g[n], frames))
        for frames in (False, True):
            save(11438 + 2 * land + frames,
                 "layout_booklet_%s_%s" % ("land" if land else "port", "framed" if frames else "plain"),
                 layout(land, (2, 1), frames))
        for k, kind in enumerate(('left', 'right', 'left_staple', 'right_staple')):
            base = 11422 if not land else 11426
            save(base + k, 'layout_sig_%s_%s' % (kind, 'land' if land else 'port'),
                 layout(land, None, False, 'staple' if 'staple' in kind else kind))
            save(base + 8 + k, 'layout_sigvol_%s_%s' % (kind, 'land' if land else 'port'),
                 layout(land, None, True, 'staple' if 'staple' in kind else kind))

    for trays in range(4):
        save(11002 + trays, 'device_trays_%d' % trays, device(trays))
    save(11000, 'web_link', web_link())
    mixed = Canvas(64, 48)
    sheet(mixed, (6, 6, 40, 42))
    sheet(mixed, (30, 14, 56, 40))
    save(11223, 'mixed_sizes', mixed)

    PICTURES.sort(key=lambda p: p["id"])
    json.dump(PICTURES, sys.stdout, indent=2)
    print()


if __name__ == "__main__":
    main()
