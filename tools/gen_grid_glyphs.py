#!/usr/bin/env python3
"""Writes the tree list's indicator glyphs (24-bit BMP, white is transparent) and its delete cursor
(monochrome 32x32 CUR) into resources/grids/. Run once; the files are kept in the repository."""
import os
import struct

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
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = b''
    for row in reversed(rows):
        line = b''.join(b'\x00\x00\x00' if c == '#' else b'\xff\xff\xff' for c in row)
        pixels += line + b'\x00' * (stride - len(line))
    header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    data = b'BM' + struct.pack('<IHHI', 14 + len(header) + len(pixels), 0, 0, 14 + len(header))
    with open(path, 'wb') as f:
        f.write(data + header + pixels)


def write_cursor(path):
    # A slanted cross: the header will be dropped and hidden.
    size = 32
    shape = [[False] * size for _ in range(size)]
    for i in range(6, 26):
        for d in (-2, -1, 0, 1, 2):
            for x, y in ((i + d, i), (31 - i + d, i)):
                if 0 <= x < size:
                    shape[y][x] = True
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


if __name__ == '__main__':
    os.makedirs(OUT, exist_ok=True)
    for name, rows in GLYPHS.items():
        write_bmp(os.path.join(OUT, name + '.bmp'), rows)
    write_cursor(os.path.join(OUT, 'delete.cur'))
