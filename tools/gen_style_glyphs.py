#!/usr/bin/env python3
"""Writes the selector tree's images, the style inspector's editor-button glyphs and the font
picker's group glyph (16x16, 24-bit BMP, silver C0C0C0 is transparent) into resources/app/. The value lists' icons are the completion
list's (tools/gen_insight_icons.py). Run once; the files are kept in the repository."""
import os

from bmpfile import write_bmp24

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
    # The font picker's groups button and menu: two letters, one behind the other, and a brace.
    'font-group': [
        '................', '................', '..BB............', '.B..B...........',
        '.B..B...........', '.BBBB..kk.......', '.B..B.k..k......', '.B..Bk....k.....',
        '.....kkkkkk.....', '....k......k....', '....k......k....', '...kkk....kkk...',
        '................', '.gggggggggggg...', '................', '................',
    ],
}

def write_bmp(path, rows):
    write_bmp24(path, [[PALETTE[ch] for ch in row] for row in rows])


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, rows in GLYPHS.items():
        assert len(rows) == 16 and all(len(r) == 16 for r in rows), name
        write_bmp(os.path.join(OUT, name + '.bmp'), rows)


if __name__ == '__main__':
    main()
