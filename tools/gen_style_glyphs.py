#!/usr/bin/env python3
"""Writes the selector tree's images and the style inspector's editor-button glyphs (16x16, 24-bit
BMP, silver C0C0C0 is transparent), and the icons of the value lists (16x16 ICO, '.' transparent)
into resources/app/. Run once; the files are kept in the repository."""
import os
import struct

OUT = os.path.join(os.path.dirname(__file__), '..', 'resources', 'app')

# One letter per pixel: '.' silver (transparent), others from the palette.
PALETTE = {
    '.': (0xC0, 0xC0, 0xC0), 'k': (0, 0, 0), 'b': (0, 0, 0x80), 'B': (0x30, 0x60, 0xD0),
    'g': (0, 0x80, 0), 'r': (0xC0, 0, 0), 'y': (0xE0, 0xC0, 0), 'w': (0xFF, 0xFF, 0xFF),
    'm': (0x80, 0, 0x80), 'G': (0x80, 0x80, 0x80),
}

GLYPHS = {
    # An element: a tag in angle brackets.
    'selector-tag': [
        '................', '................', '................', '................',
        '...b........b...', '..b..........b..', '.b...BBBBBB...b.', 'b....B....B....b',
        '.b...BBBBBB...b.', '..b..........b..', '...b........b...', '................',
        '................', '................', '................', '................',
    ],
    # A class: a point before a name.
    'selector-class': [
        '................', '................', '................', '................',
        '................', '.......gggggg...', '......g.........', '......g.........',
        '......g.........', '..gg..g.........', '..gg...gggggg...', '................',
        '................', '................', '................', '................',
    ],
    # An ID: a hash.
    'selector-id': [
        '................', '................', '.....r....r.....', '.....r....r.....',
        '..rrrrrrrrrrrr..', '....r....r......', '....r....r......', '....r....r......',
        '.rrrrrrrrrrrr...', '...r....r.......', '...r....r.......', '...r....r.......',
        '................', '................', '................', '................',
    ],
    # A group: three stacked bars.
    'selector-group': [
        '................', '................', '..mmmmmmmmmm....', '..mmmmmmmmmm....',
        '................', '....mmmmmmmmmm..', '....mmmmmmmmmm..', '................',
        '..mmmmmmmmmm....', '..mmmmmmmmmm....', '................', '................',
        '................', '................', '................', '................',
    ],
    # The colour editor button: three swatches.
    'proped-color': [
        '................', '................', '................', '................',
        '.kkkk.kkkk.kkkk.', '.krrk.kggk.kBBk.', '.krrk.kggk.kBBk.', '.kkkk.kkkk.kkkk.',
        '................', '................', '................', '................',
        '................', '................', '................', '................',
    ],
    # The font family button: a letter A.
    'proped-fontfamily': [
        '................', '................', '................', '.......kk.......',
        '......k..k......', '......k..k......', '.....k....k.....', '.....kkkkkk.....',
        '....k......k....', '....k......k....', '...kkk....kkk...', '................',
        '................', '................', '................', '................',
    ],
}

# The icons of properties and values in the value lists.
ICONS = {
    'css-property': [
        '................', '................', '..BBBBBBBBBBBB..', '..B..........B..',
        '..B.bbbbbb...B..', '..B..........B..', '..B.bbbbbbbb.B..', '..B..........B..',
        '..B.bbbbb....B..', '..B..........B..', '..B.bbbbbbb..B..', '..B..........B..',
        '..BBBBBBBBBBBB..', '................', '................', '................',
    ],
    'css-value': [
        '................', '................', '................', '.......B........',
        '......BBB.......', '.....BBBBB......', '....BBBBBBB.....', '...BBBBBBBBB....',
        '....BBBBBBB.....', '.....BBBBB......', '......BBB.......', '.......B........',
        '................', '................', '................', '................',
    ],
    'css-font': [
        '................', '................', '................', '......kkkk......',
        '.....kk..kk.....', '.....kk..kk.....', '....kk....kk....', '....kkkkkkkk....',
        '...kk......kk...', '...kk......kk...', '..kkkk....kkkk..', '................',
        '................', '................', '................', '................',
    ],
    'css-font-generic': [
        '................', '................', '................', '......GGGG......',
        '.....GG..GG.....', '.....GG..GG.....', '....GG....GG....', '....GGGGGGGG....',
        '...GG......GG...', '...GG......GG...', '..GGGG....GGGG..', '................',
        '................', '................', '................', '................',
    ],
    'css-font-group': [
        '................', '................', '................', '...kk.....bb....',
        '..k..k...b..b...', '..k..k...b..b...', '.kkkkkk.bbbbbb..', '.k....k.b....b..',
        '.k....k.b....b..', 'kkk..kkkbb..bbb.', '................', '................',
        '................', '................', '................', '................',
    ],
    'css-color': [
        '................', '................', '................', '..kkkkk.kkkkk...',
        '..krrrk.kgggk...', '..krrrk.kgggk...', '..kkkkk.kkkkk...', '................',
        '..kkkkk.kkkkk...', '..kBBBk.kyyyk...', '..kBBBk.kyyyk...', '..kkkkk.kkkkk...',
        '................', '................', '................', '................',
    ],
    'css-inherit': [
        '................', '................', '.......g........', '......ggg.......',
        '.....ggggg......', '....ggggggg.....', '......ggg.......', '......ggg.......',
        '......ggg.......', '......ggg.......', '......ggg.......', '......ggg.......',
        '................', '................', '................', '................',
    ],
}


def write_ico(path, rows):
    """One 16x16 image: 32-bit colour with alpha, and the AND mask ('.' is transparent)."""
    h = len(rows)
    w = len(rows[0])
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        bits = 0
        line = bytearray()
        for x, ch in enumerate(row):
            if ch == '.':
                xor += bytes((0, 0, 0, 0))
                bits |= 0x80 >> (x % 8)
            else:
                r, g, b = PALETTE[ch]
                xor += bytes((b, g, r, 255))
            if x % 8 == 7:
                line.append(bits)
                bits = 0
        line += b'\0' * ((4 - len(line) % 4) % 4)
        mask += line
    info = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + xor + mask
    header = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', w, h, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, 'wb') as f:
        f.write(header + entry + image)


def write_bmp(path, rows):
    h = len(rows)
    w = len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for ch in row:
            r, g, b = PALETTE[ch]
            line += bytes((b, g, r))
        line += b'\0' * (stride - len(line))
        pixels += line
    header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + pixels)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, rows in GLYPHS.items():
        assert len(rows) == 16 and all(len(r) == 16 for r in rows), name
        write_bmp(os.path.join(OUT, name + '.bmp'), rows)
    for name, rows in ICONS.items():
        assert len(rows) == 16 and all(len(r) == 16 for r in rows), name
        write_ico(os.path.join(OUT, name + '.ico'), rows)


if __name__ == '__main__':
    main()
