#!/usr/bin/env python3
"""Writes the main window's action images (a strip of 16x16 glyphs, 24-bit BMP, magenta FF00FF is
transparent) and the program's icon into resources/app/. Run once; the files are kept in the
repository. The order of the strip is the order of the image indexes in app/window/MainForm_w32.cpp."""
import os
import struct

from bmpfile import write_bmp24

OUT = os.path.join(os.path.dirname(__file__), '..', 'resources', 'app')

PALETTE = {
    '.': (0xFF, 0x00, 0xFF), 'k': (0, 0, 0), 'w': (0xFF, 0xFF, 0xFF), 'G': (0x80, 0x80, 0x80),
    'g': (0xC0, 0xC0, 0xC0), 'b': (0x00, 0x00, 0x80), 'B': (0x30, 0x60, 0xD0), 'c': (0x60, 0xA0, 0xE0),
    'y': (0xF0, 0xD0, 0x40), 'Y': (0xC0, 0x90, 0x10), 'r': (0xC0, 0x10, 0x10), 'R': (0xF0, 0x50, 0x40),
    'e': (0x10, 0x90, 0x20), 'E': (0x50, 0xC0, 0x50), 'm': (0x80, 0x20, 0x80),
}

STRIP = [
    ('new', [
        '................', '..kkkkkkkk......', '..kwwwwwwkk.....', '..kwwwwwwkwk....',
        '..kwwwwwwkkkk...', '..kwwwwwwwwwk...', '..kwwwwwwwwwk...', '..kwwwwwwwwwk...',
        '..kwwwwwwwwwk...', '..kwwwwwwwwwk...', '..kwwwwwwwwwk...', '..kwwwwwwwwwk...',
        '..kwwwwwwwwwk...', '..kwwwwwwwwwk...', '..kkkkkkkkkkk...', '................']),
    ('open', [
        '................', '................', '................', '.kkkk...........',
        'kyyyyk..........', 'kyyyyykkkkkkk...', 'kyyyyyyyyyyyk...', 'kyyykkkkkkkkkkk.',
        'kyykYYYYYYYYYYk.', 'kykYYYYYYYYYYk..', 'kykYYYYYYYYYYk..', 'kkYYYYYYYYYYk...',
        'kkYYYYYYYYYYk...', 'kkkkkkkkkkkk....', '................', '................']),
    ('save', [
        '................', '.kkkkkkkkkkkkk..', '.kBkwwwwwwwwkBk.', '.kBkwwwwwwwwkBk.',
        '.kBkwwwwwwwwkBk.', '.kBkwwwwwwwwkBk.', '.kBBkkkkkkkkBBk.', '.kBBBBBBBBBBBBk.',
        '.kBBkkkkkkkkBBk.', '.kBBkggggkggBBk.', '.kBBkggggkggBBk.', '.kBBkggggkggBBk.',
        '.kBBkggggkggBBk.', '..kkkkkkkkkkkkk.', '................', '................']),
    ('done', [
        '................', '................', '.............ee.', '............eEe.',
        '...........eEe..', '..........eEe...', '.ee......eEe....', '.eEe....eEe.....',
        '..eEe..eEe......', '...eEeeEe.......', '....eEEe........', '.....ee.........',
        '................', '................', '................', '................']),
    ('cancel', [
        '................', '................', '..rr.......rr...', '..rRr.....rRr...',
        '...rRr...rRr....', '....rRr.rRr.....', '.....rRrRr......', '......rRr.......',
        '.....rRrRr......', '....rRr.rRr.....', '...rRr...rRr....', '..rRr.....rRr...',
        '..rr.......rr...', '................', '................', '................']),
    ('newselector', [
        '................', '................', '..b..........b..', '.b....BBBB....b.',
        'b.....B..B.....b', '.b....BBBB....b.', '..b..........b..', '................',
        '..........y.....', '.......y..y..y..', '........y.y.y...', '.........yyy....',
        '......yyyyyyyyy.', '.........yyy....', '........y.y.y...', '.......y..y..y..']),
    ('wordwrap', [
        '................', '................', '.kkkkkkkkkkkk...', '................',
        '.kkkkkkkkkkkkkk.', '..............k.', '.kkkkkkkk.....k.', '..............k.',
        '.kkkkkkkkk.b..k.', '..........bb..k.', '.........bbbbbk.', '..........bb....',
        '.kkkkkkk...b....', '................', '................', '................']),
    ('inspector', [
        '................', '.kkkkkkkkkkkkkk.', '.kbbbbbbbbbbbbk.', '.kkkkkkkkkkkkkk.',
        '.kwwwwkwwwwwwwk.', '.kGGGGkwwwwwwwk.', '.kkkkkkkkkkkkkk.', '.kwwwwkwwwwwwwk.',
        '.kGGGGkwrrrwwwk.', '.kkkkkkkkkkkkkk.', '.kwwwwkwwwwwwwk.', '.kGGGGkwwBBBwwk.',
        '.kkkkkkkkkkkkkk.', '.kwwwwkwwwwwwwk.', '.kkkkkkkkkkkkkk.', '................']),
    ('preview', [
        '................', '................', '.kkkkkkkkkkkkkk.', '.kBBBBBBBBBBBBk.',
        '.kkkkkkkkkkkkkk.', '.kwwwwwwwwwwwwk.', '.kwrrrrrwwwwwwk.', '.kwwwwwwwwwwwwk.',
        '.kwcccwwkkkkkwk.', '.kwcEcwwwwwwwwk.', '.kwcccwwkkkkwwk.', '.kwwwwwwwwwwwwk.',
        '.kwwwwwwwwwwwwk.', '.kkkkkkkkkkkkkk.', '................', '................']),
    ('order', [
        '................', '................', 'kk..............', '.k..............',
        '.kkkkkkkkkkkkkk.', '.kYYYYYYYYYYYk..', '..kYYYYYYYYYYk..', '..kYYYYYYYYYk...',
        '...kkkkkkkkkk...', '...k............', '...kkkkkkkkkk...', '................',
        '...kk.....kk....', '...kk.....kk....', '................', '................']),
    ('help', [
        '................', '.....bbbbbb.....', '....bBBBBBBb....', '...bBBwwwwBBb...',
        '...bBwBBBBwBb...', '...bBBBBBBwBb...', '...bBBBBBwBBb...', '...bBBBBwBBBb...',
        '...bBBBwBBBBb...', '...bBBBwBBBBb...', '....bBBBBBBb....', '.....bBwBBb.....',
        '......bBBb......', '.......bb.......', '................', '................']),
    ('cut', [
        '................', '...k.....k......', '...k.....k......', '...k.....k......',
        '...kk...kk......', '....k...k.......', '....kk.kk.......', '.....k.k........',
        '......k.........', '.....b.b........', '...bbb.bbb......', '..b..b.b..b.....',
        '..b..b.b..b.....', '..b..b.b..b.....', '...bb...bb......', '................']),
    ('copy', [
        '................', '.kkkkkk.........', '.kwwwwkk........', '.kwkkwkwk.......',
        '.kwwwwkkkkkk....', '.kwkkkkwwwwkk...', '.kwwwkwkkwwkwk..', '.kwkkkwwwwwkkkk.',
        '.kwwwkwkkkkwwwk.', '.kkkkkwwwwwwwwk.', '.....kwkkkkkkwk.', '.....kwwwwwwwwk.',
        '.....kwkkkkkkwk.', '.....kwwwwwwwwk.', '.....kkkkkkkkkk.', '................']),
    ('paste', [
        '................', '.....kkkk.......', '.kkkkyyyykkkk...', 'kYYkyyyyyykYYk..',
        'kYkkkkkkkkkkYk..', 'kYYYYYYYYYYYYk..', 'kYYYYYkkkkkkkk..', 'kYYYYYkwwwwwkwk.',
        'kYYYYYkwkkkwkkk.', 'kYYYYYkwwwwwwwk.', 'kYYYYYkwkkkkkwk.', 'kYYYYYkwwwwwwwk.',
        'kYYYYYkwkkkkkwk.', '.kkkkkkwwwwwwwk.', '......kkkkkkkkk.', '................']),
    ('undo', [
        '................', '................', '................', '....b...........',
        '...bb...........', '..bBbbbbbbb.....', '.bBBBBBBBBBb....', '..bBbbbbbbBBb...',
        '...bb.....bBb...', '....b......bb...', '...........bb...', '..........bb....',
        '........bbb.....', '................', '................', '................']),
    ('redo', [
        '................', '................', '................', '...........b....',
        '...........bb...', '.....bbbbbbbBb..', '....bBBBBBBBBBb.', '...bBBbbbbbbBb..',
        '...bBb.....bb...', '...bb......b....', '...bb...........', '....bb..........',
        '.....bbb........', '................', '................', '................']),
    ('categorize', [
        '................', '.kkkkkk.........', '.k.kk.k.........', '.kkkkkk.GGGGGGG.',
        '................', '...kkk..........', '...k.k..GGGGGG..', '...kkk..........',
        '...kkk..GGGGGGG.', '................', '.kkkkkk.........', '.k.kk.k.........',
        '.kkkkkk.GGGGGGG.', '................', '...kkk..GGGGG...', '................']),
    ('rulepreview', [
        '................', '................', '................', '.kkkkkkkkkkkkkk.',
        '.kwwwwwwwwwwwwk.', '.kwBBBBBwwwwwwk.', '.kwBBBBBwwwwwwk.', '.kwwwwwwwwwwwwk.',
        '.kwrrrrrrrrrwwk.', '.kwwwwwwwwwwwwk.', '.kwGGGGGGGwwwwk.', '.kwwwwwwwwwwwwk.',
        '.kkkkkkkkkkkkkk.', '................', '................', '................']),
]


def write_bmp(path, rows):
    write_bmp24(path, [[PALETTE[ch] for ch in row] for row in rows])


def icon_image(size):
    """A style sheet page with a brace and coloured lines: 32-bit BGRA with its AND mask."""
    def inside(x, y):
        return size // 8 <= x < size - size // 8 and 0 <= y < size
    px = []
    for y in range(size):
        row = []
        for x in range(size):
            m = size // 8
            if not inside(x, y):
                row.append((0, 0, 0, 0))
                continue
            edge = x == m or x == size - m - 1 or y == 0 or y == size - 1
            if edge:
                row.append((0x40, 0x40, 0x40, 255))
            elif y < size // 5:
                row.append((0xD0, 0x60, 0x30, 255))  # blue title band (BGR)
            else:
                line = (y - size // 5) // max(2, size // 8)
                colours = [(0x20, 0x20, 0xC0), (0x20, 0x90, 0x20), (0xC0, 0x40, 0x40), (0x20, 0x80, 0xD0)]
                lx0 = m + 3 + (size // 8 if line % 2 else 0)
                lx1 = size - m - 4 - (size // 6 if line % 3 == 1 else 0)
                on_line = (y - size // 5) % max(2, size // 8) == 1 and lx0 <= x <= lx1
                if on_line:
                    b, g, r = colours[line % 4]
                    row.append((b, g, r, 255))
                else:
                    row.append((0xFF, 0xFF, 0xFF, 255))
        px.append(row)
    xor = bytearray()
    for row in reversed(px):
        for b, g, r, a in row:
            xor += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    andmask = bytearray()
    for row in reversed(px):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        andmask += bits
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    return header + xor + andmask


def write_icon(path, sizes):
    images = [icon_image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(path, 'wb') as f:
        f.write(out)


def main():
    os.makedirs(OUT, exist_ok=True)
    rows = [''] * 16
    for name, glyph in STRIP:
        assert len(glyph) == 16 and all(len(r) == 16 for r in glyph), name
        rows = [a + b for a, b in zip(rows, glyph)]
    write_bmp(os.path.join(OUT, 'main-actions.bmp'), rows)
    write_icon(os.path.join(OUT, 'mvlite2.ico'), [16, 32])


if __name__ == '__main__':
    main()
