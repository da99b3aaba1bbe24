#!/usr/bin/env python3
# Writes the small TrueType files the font tests and the font fuzz seeds use. Each is a
# handful of hand-made outlines, not a real typeface; run from this folder to remake them.
import math
import struct

def glyph_simple(contours):
    # contours: lists of (x, y, on_curve) points
    pts = [p for c in contours for p in c]
    xs = [p[0] for p in pts]; ys = [p[1] for p in pts]
    out = struct.pack('>hhhhh', len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack('>H', end)
    out += struct.pack('>H', 0)  # no instructions
    out += bytes(1 if p[2] else 0 for p in pts)  # flags: on curve, 16-bit coordinates
    x = y = 0
    xb = b''; yb = b''
    for p in pts:
        xb += struct.pack('>h', p[0] - x); x = p[0]
        yb += struct.pack('>h', p[1] - y); y = p[1]
    return out + xb + yb

def glyph_compound(parts, box=(0, 0, 600, 700)):
    # parts: (glyph index, dx, dy)
    out = struct.pack('>hhhhh', -1, *box)
    for i, (g, dx, dy) in enumerate(parts):
        flags = 0x0001 | 0x0002  # 16-bit arguments that are x/y offsets
        if i + 1 < len(parts):
            flags |= 0x0020  # more parts follow
        out += struct.pack('>HHhh', flags, g, dx, dy)
    return out

def pad4(b):
    return b + b'\0' * (-len(b) % 4)

def font(glyphs, cmap, advances):
    # glyphs: list of glyph data (b'' for an empty glyph); cmap: {code point: glyph index}
    n = len(glyphs)
    glyf = b''; loca = []
    for g in glyphs:
        loca.append(len(glyf)); glyf += pad4(g)
    loca.append(len(glyf))
    loca_b = b''.join(struct.pack('>I', o) for o in loca)
    head = struct.pack('>IIIIHHqqhhhhHHhhh', 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0,
                       1000, 0, 0, 0, -200, 1000, 800, 0, 8, 2, 1, 0)
    hhea = struct.pack('>IhhhHhhhhhhhhhhhH', 0x00010000, 800, -200, 0, 1000, 0, 0, 1000, 1,
                       0, 0, 0, 0, 0, 0, 0, n)
    hmtx = b''.join(struct.pack('>Hh', a, 0) for a in advances)
    maxp = struct.pack('>IHHHHHHHHHHHHHH', 0x00010000, n, 32767, 4096, 32767, 4096, 2, 0, 0,
                       0, 0, 0, 0, 16, 8)
    # cmap format 4 with one segment per code point and the closing 0xFFFF segment
    segs = sorted(cmap.items()) + [(0xFFFF, 0)]
    segx2 = 2 * len(segs)
    sub = struct.pack('>HHHHHHH', 4, 0, 0, segx2, 0, 0, 0)
    sub += b''.join(struct.pack('>H', c) for c, _ in segs) + b'\0\0'
    sub += b''.join(struct.pack('>H', c) for c, _ in segs)
    sub += b''.join(struct.pack('>H', (g - c) & 0xFFFF if c != 0xFFFF else 1) for c, g in segs)
    sub += b''.join(struct.pack('>H', 0) for _ in segs)
    sub = sub[:2] + struct.pack('>H', len(sub)) + sub[4:]
    cmap_b = struct.pack('>HHHHI', 0, 1, 3, 1, 12) + sub
    tables = {b'cmap': cmap_b, b'glyf': glyf, b'head': head, b'hhea': hhea, b'hmtx': hmtx,
              b'loca': loca_b, b'maxp': maxp}
    tags = sorted(tables)
    out = struct.pack('>IHHHH', 0x00010000, len(tags), 64, 2, len(tags) * 16 - 64)
    off = 12 + 16 * len(tags)
    body = b''
    for t in tags:
        data = tables[t]
        out += struct.pack('>4sIII', t, 0, off + len(body), len(data))
        body += pad4(data)
    return out + body

square = [(50, 0, 1), (550, 0, 1), (550, 700, 1), (50, 700, 1)]
tri = [(50, 0, 1), (300, 700, 1), (550, 0, 1)]
hook = [(250, -200, 1), (350, -200, 1), (350, -20, 1), (250, -20, 1)]
ring = [[(100, 100, 1), (500, 100, 1), (500, 600, 1), (100, 600, 1)],
        [(200, 200, 1), (200, 500, 1), (400, 500, 1), (400, 200, 1)]]

# small.ttf: '?', 'A', 'O', 'S' and Ş (S with a hook below, as a compound glyph).
small = [b'', glyph_simple([tri]), glyph_simple(ring), glyph_simple([square]),
         glyph_simple([hook]), glyph_compound([(3, 0, 0), (4, 0, 0)]), glyph_simple([tri])]
open('small.ttf', 'wb').write(font(small, {0x41: 1, 0x4F: 2, 0x53: 3, 0x15E: 5, 0x3F: 6},
                                       [500, 600, 600, 600, 600, 600, 600]))

# damaged/zero-width-glyph.ttf: 'I' is a vertical line of no width and 700 units of height.
line = [(300, 0, 1), (300, 700, 1), (300, 350, 1)]
zw = [b'', glyph_simple([line]), glyph_simple([tri])]
open('damaged/zero-width-glyph.ttf', 'wb').write(font(zw, {0x49: 1, 0x3F: 2}, [500, 600, 600]))

# damaged/compound-fanout-empty-k8.ttf: 'A' nests eight levels of eight parts each over an empty
# glyph, so no outline point ever stops the expansion (8^8 part loads).
fan = [b'', b'']
for level in range(8):
    fan.append(glyph_compound([(len(fan) - 1, 0, 0)] * 8))
fan.append(glyph_simple([tri]))
open('damaged/compound-fanout-empty-k8.ttf', 'wb').write(
    font(fan, {0x41: len(fan) - 2, 0x3F: len(fan) - 1}, [600] * len(fan)))

# damaged/compound-loop.ttf: 'A' is made of 'B', and 'B' of 'A'.
loop = [b'', glyph_compound([(2, 0, 0)]), glyph_compound([(1, 10, 0)]), glyph_simple([tri])]
open('damaged/compound-loop.ttf', 'wb').write(font(loop, {0x41: 1, 0x42: 2, 0x3F: 3}, [600] * 4))

# damaged/overlapping-contours.ttf: every character the game asks for is one glyph of 100
# sixteen-pointed stars across the whole letter box; FreeType alone takes seconds to
# rasterize them all.
stars = []
for i in range(100):
    stars.append([(int(500 + 480 * math.cos(2 * math.pi * k * 7 / 16 + i * 0.01)),
                   int(350 + 480 * math.sin(2 * math.pi * k * 7 / 16 + i * 0.01)), 1)
                  for k in range(16)])
game = list(range(32, 127)) + [0xC7, 0xE7, 0x11E, 0x11F, 0x130, 0x131, 0xD6, 0xF6, 0x15E,
                               0x15F, 0xDC, 0xFC, 0x2022, 0x2192]
open('damaged/overlapping-contours.ttf', 'wb').write(
    font([b'', glyph_simple(stars)], {c: 1 for c in game}, [600, 600]))
