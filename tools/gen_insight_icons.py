#!/usr/bin/env python3
"""Writes the completion list's icons (16x16, 32-bit ICO with a mask) into resources/editor/: one per
kind of entry (property, value, font, generic font family, font group, colour, inherit). Run once; the
files are kept in the repository."""
import os
import struct

OUT = os.path.join(os.path.dirname(__file__), '..', 'resources', 'editor')

PALETTE = {
    'k': (0, 0, 0), 'b': (0x10, 0x30, 0x90), 'B': (0x40, 0x80, 0xE0), 'g': (0x10, 0x80, 0x20),
    'G': (0x80, 0x80, 0x80), 'r': (0xD0, 0x20, 0x20), 'y': (0xF0, 0xC0, 0x10), 'w': (0xFF, 0xFF, 0xFF),
    'm': (0x90, 0x20, 0x90), 'o': (0xF0, 0x80, 0x10), 'c': (0x20, 0xA0, 0xC0),
}

ICONS = {
    # A property: a small blue card with lines.
    'css-property': [
        '................', '................', '..bbbbbbbbbbb...', '..bwwwwwwwwwb...',
        '..bwBBBBwwwwb...', '..bwwwwwwwwwb...', '..bwBBBBBBBwb...', '..bwwwwwwwwwb...',
        '..bwBBBBBwwwb...', '..bwwwwwwwwwb...', '..bwBBBwwwwwb...', '..bwwwwwwwwwb...',
        '..bbbbbbbbbbb...', '................', '................', '................',
    ],
    # A value: a green diamond.
    'css-value': [
        '................', '................', '.......g........', '......ggg.......',
        '.....ggwgg......', '....ggwwwgg.....', '...ggwwwwwgg....', '..ggwwwwwwwgg...',
        '...ggwwwwwgg....', '....ggwwwgg.....', '.....ggwgg......', '......ggg.......',
        '.......g........', '................', '................', '................',
    ],
    # A font: a letter A.
    'css-font': [
        '................', '................', '.......k........', '......kkk.......',
        '......k.k.......', '.....kk.kk......', '.....k...k......', '....kk...kk.....',
        '....kkkkkkk.....', '...kk.....kk....', '...k.......k....', '..kkk.....kkk...',
        '................', '................', '................', '................',
    ],
    # A generic family: the letter in grey.
    'css-font-generic': [
        '................', '................', '.......G........', '......GGG.......',
        '......G.G.......', '.....GG.GG......', '.....G...G......', '....GG...GG.....',
        '....GGGGGGG.....', '...GG.....GG....', '...G.......G....', '..GGG.....GGG...',
        '................', '................', '................', '................',
    ],
    # A font group: two letters.
    'css-font-group': [
        '................', '................', '....k...........', '...kkk......b...',
        '...k.k.....bbb..', '..kk.kk....b.b..', '..k...k...bb.bb.', '.kkkkkkk..b...b.',
        '.k.....k.bbbbbbb', 'kk.....kkb.....b', '........bb.....b', '................',
        '................', '................', '................', '................',
    ],
    # A colour: four coloured squares.
    'css-color': [
        '................', '................', '..kkkkkkkkkkk...', '..krrrrrkyyyyk..',
        '..krrrrrkyyyyk..', '..krrrrrkyyyyk..', '..krrrrrkyyyyk..', '..kkkkkkkkkkkk..',
        '..kBBBBBkggggk..', '..kBBBBBkggggk..', '..kBBBBBkggggk..', '..kBBBBBkggggk..',
        '..kkkkkkkkkkkk..', '................', '................', '................',
    ],
    # Inherit: an arrow down from a parent box.
    'css-inherit': [
        '................', '..mmmmmmmmmm....', '..m........m....', '..mmmmmmmmmm....',
        '.......m........', '.......m........', '.......m........', '.......m........',
        '.....mmmmm......', '......mmm.......', '.......m........', '....mmmmmmmm....',
        '....m......m....', '....mmmmmmmm....', '................', '................',
    ],
}


def write_icon(name, rows):
    size = 16
    pixels = b''
    for row in reversed(rows):
        for ch in row:
            if ch == '.':
                pixels += bytes((0, 0, 0, 0))
            else:
                r, g, b = PALETTE[ch]
                pixels += bytes((b, g, r, 255))
    mask = b''
    for row in reversed(rows):
        bits = 0
        for i, ch in enumerate(row):
            if ch == '.':
                bits |= 1 << (15 - i)
        mask += struct.pack('>H', bits) + b'\0\0'
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    data = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), 22) + image
    with open(os.path.join(OUT, name + '.ico'), 'wb') as f:
        f.write(data)


for name, rows in ICONS.items():
    assert len(rows) == 16 and all(len(r) == 16 for r in rows), name
    write_icon(name, rows)
