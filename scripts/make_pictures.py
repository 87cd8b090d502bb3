#!/usr/bin/env python3
"""Draws the pictures of the resource archives: the module's pictures (src/resources/brisel/) and
the pane helpers' common pictures (platform/vantri/resources/).

The pictures are committed; run this script again after changing a drawing, then rebuild (the
build packs the committed files). Only the standard library is used: shapes are rasterised with
4x4 supersampling, PNG is written with zlib, animated GIF with the LZW encoder below.

    python3 scripts/make_pictures.py             # rewrite the pictures
    python3 scripts/make_pictures.py --preview D # also write enlarged previews into folder D
"""

import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MODULE_DIR = os.path.join(ROOT, "src", "resources", "brisel")
COMMON_DIR = os.path.join(ROOT, "platform", "vantri", "resources")

SUB = 4  # supersampling per axis


# ---------------------------------------------------------------------------------------------
# Canvas and shapes. A shape is a predicate inside(x, y) in pixel coordinates (0,0 is the top
# left corner of the top left pixel); painting blends its coverage over what is there.


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(w)] for _ in range(h)]

    def paint(self, inside, colour):
        r, g, b, a = (c / 255.0 for c in colour)
        for y in range(self.h):
            for x in range(self.w):
                hits = 0
                for sy in range(SUB):
                    for sx in range(SUB):
                        if inside(x + (sx + 0.5) / SUB, y + (sy + 0.5) / SUB):
                            hits += 1
                if hits:
                    self._blend(x, y, r, g, b, a * hits / (SUB * SUB))

    def _blend(self, x, y, r, g, b, a):
        dr, dg, db, da = self.px[y][x]
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        mix = lambda s, d: (s * a + d * da * (1 - a)) / oa
        self.px[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), oa)

    def rgba_rows(self):
        rows = []
        for y in range(self.h):
            row = bytearray()
            for r, g, b, a in self.px[y]:
                row += bytes(round(v * 255) for v in (r, g, b, a))
            rows.append(bytes(row))
        return rows


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def round_rect(x0, y0, x1, y1, rad):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + rad), x1 - rad)
        cy = min(max(y, y0 + rad), y1 - rad)
        return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad

    return inside


def circle(cx, cy, rad):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad


def polygon(points):
    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                result = not result
        return result

    return inside


def segment(ax, ay, bx, by, width):
    """A stroke from a to b with round ends."""
    half = width / 2.0

    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= half * half

    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


# ---------------------------------------------------------------------------------------------
# Colours

OUTLINE = (70, 78, 92, 255)
PAPER = (255, 255, 255, 255)
TEXT_GREY = (120, 130, 145, 255)
BLUE = (52, 115, 212, 255)
DARK_BLUE = (30, 70, 150, 255)
HOT = (226, 92, 30, 255)
HOT_DARK = (170, 55, 15, 255)
RED = (210, 40, 40, 255)
DARK_RED = (150, 20, 20, 255)
YELLOW = (250, 200, 40, 255)
AMBER = (170, 120, 0, 255)
GREEN = (50, 150, 70, 255)
WHITE = (255, 255, 255, 255)
BLACK = (40, 40, 40, 255)


# ---------------------------------------------------------------------------------------------
# Drawings


def document(c, x0=2.5, y0=0.5, x1=13.5, y1=15.5, fold=4.0, fill=PAPER):
    """A sheet with a folded top right corner."""
    outer = polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)])
    inner = polygon([(x0 + 1, y0 + 1), (x1 - fold - 0.4, y0 + 1), (x1 - 1, y0 + fold + 0.4), (x1 - 1, y1 - 1),
                     (x0 + 1, y1 - 1)])
    c.paint(outer, OUTLINE)
    c.paint(inner, fill)
    c.paint(polygon([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)]), OUTLINE)


def draw_pane_source():
    c = Canvas(16, 16)
    document(c)
    for i, (y, length) in enumerate([(5, 5), (7.5, 7), (10, 4), (12.5, 6)]):
        indent = 1.5 if i in (1, 2) else 0
        c.paint(rect(4.5 + indent, y, 4.5 + indent + length, y + 1.2), BLUE if i == 0 else TEXT_GREY)
    return c


def draw_pane_assembly():
    """A chip: the machine view of the code."""
    c = Canvas(16, 16)
    for i in range(4):
        y = 3.5 + i * 2.7
        c.paint(rect(0.5, y, 3, y + 1.3), OUTLINE)
        c.paint(rect(13, y, 15.5, y + 1.3), OUTLINE)
    c.paint(round_rect(2.5, 1.5, 13.5, 14.5, 1.5), OUTLINE)
    c.paint(round_rect(3.5, 2.5, 12.5, 13.5, 1.0), (90, 100, 118, 255))
    for i, length in enumerate([6, 4, 5]):
        c.paint(rect(5, 5 + i * 2.5, 5 + length, 6.2 + i * 2.5), (150, 220, 160, 255))
    return c


def error_disc(c, cx, cy, rad):
    c.paint(circle(cx, cy, rad), DARK_RED)
    c.paint(circle(cx, cy, rad - 1), RED)
    d = rad * 0.42
    c.paint(segment(cx - d, cy - d, cx + d, cy + d, 2.0), WHITE)
    c.paint(segment(cx - d, cy + d, cx + d, cy - d, 2.0), WHITE)


def draw_pane_error():
    c = Canvas(16, 16)
    document(c, fill=(245, 245, 245, 255))
    error_disc(c, 10.5, 10.5, 5.3)
    return c


def arrow(c, up, top_bar, bottom_bar):
    """A hotspot move: a flame-coloured arrow, with a stop bar for the extreme moves."""
    if up:
        head = [(8, 2.5 if top_bar else 1.0), (14, 8.5), (10.2, 8.5), (10.2, 15), (5.8, 15), (5.8, 8.5), (2, 8.5)]
    else:
        head = [(8, 13.5 if bottom_bar else 15.0), (14, 7.5), (10.2, 7.5), (10.2, 1), (5.8, 1), (5.8, 7.5), (2, 7.5)]
    shape = polygon(head)
    c.paint(shape, HOT_DARK)
    inner = [(x + (8 - x) * 0.22, y + (8 - y) * 0.12) for x, y in head]
    c.paint(polygon(inner), HOT)
    if top_bar:
        c.paint(round_rect(1.5, 0.3, 14.5, 2.2, 0.6), OUTLINE)
    if bottom_bar:
        c.paint(round_rect(1.5, 13.8, 14.5, 15.7, 0.6), OUTLINE)


def draw_hotspot(kind):
    c = Canvas(16, 16)
    if kind == "largest":
        arrow(c, True, True, False)
    elif kind == "prev":
        arrow(c, True, False, False)
    elif kind == "next":
        arrow(c, False, False, False)
    else:
        arrow(c, False, False, True)
    return c


def draw_open_source_editor():
    c = Canvas(16, 16)
    document(c, x0=0.5, y0=0.5, x1=11.5, y1=15.5, fold=3.5)
    for i, length in enumerate([4, 5, 3, 5]):
        c.paint(rect(2.5, 5 + i * 2.4, 2.5 + length, 6.1 + i * 2.4), TEXT_GREY)
    # A pencil across the sheet, pointing down to the left.
    body = polygon([(15.6, 4.2), (11.8, 0.4), (4.6, 7.6), (8.4, 11.4)])
    c.paint(body, HOT_DARK)
    c.paint(polygon([(14.6, 4.2), (11.8, 1.4), (5.6, 7.6), (8.4, 10.4)]), YELLOW)
    c.paint(polygon([(4.6, 7.6), (8.4, 11.4), (3.0, 13.0)]), (235, 200, 150, 255))
    c.paint(polygon([(3.6, 11.2), (4.8, 12.4), (3.0, 13.0)]), BLACK)
    c.paint(polygon([(15.6, 4.2), (11.8, 0.4), (11.0, 1.2), (14.8, 5.0)]), (230, 120, 140, 255))
    return c


def draw_mark_target():
    """The target row mark: a bold arrow pointing right at the row."""
    c = Canvas(16, 16)
    shape = polygon([(1, 5.2), (8, 5.2), (8, 1.8), (15, 8), (8, 14.2), (8, 10.8), (1, 10.8)])
    c.paint(shape, DARK_BLUE)
    c.paint(polygon([(2, 6.2), (9, 6.2), (9, 4.1), (13.5, 8), (9, 11.9), (9, 9.8), (2, 9.8)]), BLUE)
    return c


def draw_mark_error():
    c = Canvas(16, 16)
    error_disc(c, 8, 8, 7.4)
    return c


def warning_triangle(size):
    c = Canvas(size, size)
    s = size / 16.0
    c.paint(polygon([(8 * s, 0.6 * s), (15.6 * s, 14.8 * s), (0.4 * s, 14.8 * s)]), AMBER)
    c.paint(polygon([(8 * s, 2.6 * s), (14.0 * s, 13.8 * s), (2.0 * s, 13.8 * s)]), YELLOW)
    c.paint(segment(8 * s, 5.8 * s, 8 * s, 9.4 * s, 1.9 * s), BLACK)
    c.paint(circle(8 * s, 11.9 * s, 1.05 * s), BLACK)
    return c


def draw_doi(size):
    """The data-of-interest mark: a target disc with a bright centre."""
    c = Canvas(size, size)
    m = size / 2.0
    c.paint(circle(m, m, m - 0.2), DARK_BLUE)
    c.paint(circle(m, m, m - 1.2), WHITE)
    c.paint(circle(m, m, (m - 1.2) * 0.68), BLUE)
    c.paint(circle(m, m, (m - 1.2) * 0.30), WHITE)
    return c


def draw_copy_to_clipboard():
    """Two sheets, the front one offset: a copy."""
    c = Canvas(16, 16)
    document(c, x0=0.5, y0=0.5, x1=10.5, y1=11.5, fold=3.0, fill=(235, 240, 248, 255))
    document(c, x0=5.5, y0=4.5, x1=15.5, y1=15.5, fold=3.0)
    for i, length in enumerate([5, 3, 4]):
        c.paint(rect(7.5, 8 + i * 2.2, 7.5 + length, 9 + i * 2.2), TEXT_GREY)
    return c


def spinner_frames(size, count=8):
    """A ring of dots; each frame moves the dark head one step clockwise."""
    frames = []
    m = size / 2.0
    ring = size * 0.34
    dot = max(1.2, size * 0.105)
    shades = [(40, 70, 140), (70, 100, 170), (110, 135, 190), (150, 165, 205), (180, 190, 215), (195, 200, 220),
              (205, 210, 225), (210, 214, 228)]
    for f in range(count):
        c = Canvas(size, size)
        for i in range(count):
            angle = 2 * math.pi * i / count - math.pi / 2
            age = (f - i) % count
            colour = shades[age] + (255,)
            c.paint(circle(m + ring * math.cos(angle), m + ring * math.sin(angle), dot * (1.15 if age == 0 else 1.0)),
                    colour)
        frames.append(c)
    return frames


# ---------------------------------------------------------------------------------------------
# Encoders


def png_bytes(canvas):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in canvas.rgba_rows())
    header = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def lzw_encode(indices, min_code_size):
    """GIF's variable-width LZW; codes are packed least significant bit first."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out = bytearray()
    bits = nbits = 0

    def emit(code, width):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    width = min_code_size + 1
    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    emit(clear, width)
    current = ()
    for index in indices:
        candidate = current + (index,)
        if candidate in table:
            current = candidate
            continue
        emit(table[current], width)
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
            width = min_code_size + 1
        current = (index,)
    if current:
        emit(table[current], width)
    emit(end, width)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif_bytes(frames, delay_cs):
    """An endlessly looping GIF89a; pixels under half coverage become the transparent colour 0."""
    w, h = frames[0].w, frames[0].h
    palette = [(0, 0, 0)]
    frame_indices = []
    for frame in frames:
        indices = []
        for row in frame.px:
            for r, g, b, a in row:
                if a < 0.5:
                    indices.append(0)
                    continue
                colour = tuple(round(v * 255) for v in (r, g, b))
                if colour not in palette:
                    palette.append(colour)
                indices.append(palette.index(colour))
        frame_indices.append(indices)
    if len(palette) > 256:
        raise ValueError("too many colours for one GIF palette")
    depth = max(1, math.ceil(math.log2(len(palette))))
    palette += [(0, 0, 0)] * ((1 << depth) - len(palette))

    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", w, h, 0x80 | ((depth - 1) << 4) | (depth - 1), 0, 0)
    for colour in palette:
        out += bytes(colour)
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\x00"
    min_code_size = max(2, depth)
    for indices in frame_indices:
        # Disposal 2 (restore to background) so that each frame starts from a clear picture.
        out += b"\x21\xf9\x04" + struct.pack("<BHB", (2 << 2) | 1, delay_cs, 0) + b"\x00"
        out += b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, 0)
        data = lzw_encode(indices, min_code_size)
        out.append(min_code_size)
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            out.append(len(block))
            out += block
        out.append(0)
    out.append(0x3B)
    return bytes(out)


# ---------------------------------------------------------------------------------------------


MODULE_PICTURES = {
    "pane-source.png": draw_pane_source,
    "pane-assembly.png": draw_pane_assembly,
    "pane-error.png": draw_pane_error,
    "hotspot-largest.png": lambda: draw_hotspot("largest"),
    "hotspot-prev.png": lambda: draw_hotspot("prev"),
    "hotspot-next.png": lambda: draw_hotspot("next"),
    "hotspot-smallest.png": lambda: draw_hotspot("smallest"),
    "open-source-editor.png": draw_open_source_editor,
    "mark-target.png": draw_mark_target,
    "mark-error.png": draw_mark_error,
    "mark-warning.png": lambda: warning_triangle(16),
}

COMMON_PICTURES = {
    "bitmap-inplace-warn-24x24.png": lambda: warning_triangle(24),
    "bitmap-doi-11x11.png": lambda: draw_doi(11),
    "bitmap-doi-16x16.png": lambda: draw_doi(16),
    "bitmap-copy-to-clipboard.png": draw_copy_to_clipboard,
}

COMMON_ANIMATIONS = {
    "animation-wait-16x16.gif": lambda: spinner_frames(16),
    "animation-wait-24x24.gif": lambda: spinner_frames(24),
}


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def preview(canvases, path, scale=8):
    """One enlarged strip of pictures on a light chequerboard, for looking at them."""
    gap = 4
    width = sum(c.w * scale + gap for c in canvases) + gap
    height = max(c.h for c in canvases) * scale + 2 * gap
    sheet = Canvas(width, height)
    for y in range(height):
        for x in range(width):
            v = 0.93 if ((x // 8) + (y // 8)) % 2 else 0.82
            sheet.px[y][x] = (v, v, v, 1.0)
    x0 = gap
    for c in canvases:
        for y in range(c.h * scale):
            for x in range(c.w * scale):
                r, g, b, a = c.px[y // scale][x // scale]
                dr, dg, db, _ = sheet.px[gap + y][x0 + x]
                sheet.px[gap + y][x0 + x] = (r * a + dr * (1 - a), g * a + dg * (1 - a), b * a + db * (1 - a), 1.0)
        x0 += c.w * scale + gap
    write(path, png_bytes(sheet))


def main(argv):
    preview_dir = argv[argv.index("--preview") + 1] if "--preview" in argv else None
    os.makedirs(MODULE_DIR, exist_ok=True)
    os.makedirs(COMMON_DIR, exist_ok=True)
    drawn = {}
    for folder, table in ((MODULE_DIR, MODULE_PICTURES), (COMMON_DIR, COMMON_PICTURES)):
        for name, draw in table.items():
            canvas = draw()
            drawn[name] = canvas
            write(os.path.join(folder, name), png_bytes(canvas))
    for name, draw in COMMON_ANIMATIONS.items():
        frames = draw()
        drawn[name] = frames
        write(os.path.join(COMMON_DIR, name), gif_bytes(frames, 10))
    if preview_dir:
        os.makedirs(preview_dir, exist_ok=True)
        preview([drawn[n] for n in MODULE_PICTURES], os.path.join(preview_dir, "module.png"))
        preview([drawn[n] for n in COMMON_PICTURES], os.path.join(preview_dir, "common.png"))
        for name in COMMON_ANIMATIONS:
            preview(drawn[name], os.path.join(preview_dir, name.replace(".gif", ".png")))


if __name__ == "__main__":
    main(sys.argv[1:])
