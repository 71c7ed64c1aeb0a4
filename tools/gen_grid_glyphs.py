#!/usr/bin/env python3
"""Writes the tree list's indicator glyphs (24-bit BMP, white is transparent), its delete cursor, the
panning pictures and the panning cursors (monochrome 32x32 CUR) into resources/grids/. Run once; the
files are kept in the repository."""
import os
import struct

from bmpfile import write_bmp24

OUT = os.path.join(os.path.dirname(__file__), '..', 'resources', 'grids')

GLYPHS = {
    'arrow': [
        '.........',
        '..#......',
        '..##.....',
        '..###....',
        '..####...',
        '..###....',
        '..##.....',
        '..#......',
        '.........',
    ],
    'edit': [
        '.........',
        '..##.##..',
        '....#....',
        '....#....',
        '....#....',
        '....#....',
        '....#....',
        '..##.##..',
        '.........',
    ],
    'insert': [
        '.........',
        '....#....',
        '.#..#..#.',
        '..#.#.#..',
        '...###...',
        '..#.#.#..',
        '.#..#..#.',
        '....#....',
        '.........',
    ],
    'multidot': [
        '.........',
        '.........',
        '.........',
        '...###...',
        '...###...',
        '...###...',
        '.........',
        '.........',
        '.........',
    ],
    'multiarrow': [
        '.........',
        '.#.......',
        '.##......',
        '.###.....',
        '.####.##.',
        '.###..##.',
        '.##......',
        '.#.......',
        '.........',
    ],
}


def write_bmp(path, rows):
    write_bmp24(path, [[(0, 0, 0) if c == '#' else (255, 255, 255) for c in row] for row in rows])


def cross_shape():
    # A slanted cross: the header will be dropped and hidden.
    size = 32
    shape = [[False] * size for _ in range(size)]
    for i in range(6, 26):
        for d in (-2, -1, 0, 1, 2):
            for x, y in ((i + d, i), (31 - i + d, i)):
                if 0 <= x < size:
                    shape[y][x] = True
    return shape


def arrow_shapes(directions, with_dot):
    """Small filled triangles pointing away from the centre, one per direction (l, u, r, d)."""
    size = 32
    shape = [[False] * size for _ in range(size)]
    c = 16
    for d in directions:
        for k in range(5):  # rows of the triangle, apex outwards
            for j in range(-k, k + 1):
                off = 12 - k
                if d == 'u':
                    x, y = c + j, c - off
                elif d == 'd':
                    x, y = c + j, c + off
                elif d == 'l':
                    x, y = c - off, c + j
                else:
                    x, y = c + off, c + j
                shape[y][x] = True
    if with_dot:
        for y in range(c - 2, c + 3):
            for x in range(c - 2, c + 3):
                shape[y][x] = True
    return shape


def write_cursor(path, shape=None):
    size = 32
    if shape is None:
        shape = cross_shape()
    xor_rows, and_rows = [], []
    for y in range(size):
        xor_bits = and_bits = 0
        for x in range(size):
            if shape[y][x]:
                border = any(0 <= x + dx < size and 0 <= y + dy < size and not shape[y + dy][x + dx]
                             for dx in (-1, 0, 1) for dy in (-1, 0, 1))
                and_bits |= 0  # opaque
                if border:
                    xor_bits |= 0  # black outline
                else:
                    xor_bits |= 1 << (31 - x)  # white inside
            else:
                and_bits |= 1 << (31 - x)  # transparent
        xor_rows.append(struct.pack('>I', xor_bits))
        and_rows.append(struct.pack('>I', and_bits))
    xor = b''.join(reversed(xor_rows))
    mask = b''.join(reversed(and_rows))
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 1, 0, len(xor) + len(mask), 0, 0, 2, 0)
    palette = b'\x00\x00\x00\x00\xff\xff\xff\x00'
    image = header + palette + xor + mask
    directory = struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', size, size, 2, 0, 16, 16,
                                                           len(image), 6 + 16)
    with open(path, 'wb') as f:
        f.write(directory + image)


def write_picture(path, directions):
    """The round panning picture: a grey disc with dark arrows, on white (left out by the region)."""
    size = 28
    c = (size - 1) / 2
    arrows = arrow_shapes(directions, True)
    rows = []
    for y in range(size):
        row = ''
        for x in range(size):
            inside = (x - c) ** 2 + (y - c) ** 2 <= (size / 2) ** 2
            ax, ay = x + 2, y + 2
            if inside and arrows[ay][ax]:
                row += '#'
            elif inside:
                row += 'g'
            else:
                row += '.'
        rows.append(row)
    colours = {'#': (0, 0, 0), 'g': (224, 224, 224), '.': (255, 255, 255)}
    write_bmp24(path, [[colours[ch] for ch in row] for row in rows])


if __name__ == '__main__':
    os.makedirs(OUT, exist_ok=True)
    for name, rows in GLYPHS.items():
        write_bmp(os.path.join(OUT, name + '.bmp'), rows)
    write_cursor(os.path.join(OUT, 'delete.cur'))
    for name, dirs, dot in (('panfull', 'lurd', True), ('panhor', 'lr', True), ('panver', 'ud', True),
                            ('panup', 'u', False), ('panright', 'r', False), ('pandown', 'd', False),
                            ('panleft', 'l', False)):
        write_cursor(os.path.join(OUT, name + '.cur'), arrow_shapes(dirs, dot))
    write_picture(os.path.join(OUT, 'panfull.bmp'), 'lurd')
    write_picture(os.path.join(OUT, 'panhor.bmp'), 'lr')
    write_picture(os.path.join(OUT, 'panver.bmp'), 'ud')
