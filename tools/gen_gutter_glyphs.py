#!/usr/bin/env python3
"""Writes the editor's gutter glyphs (resources/editor/gutter.bmp, 24-bit): thirteen 15 x 16 cells on
the button-face grey, which the gutter treats as transparent. Cells 0-9: the numbered bookmarks;
10: an unnumbered mark; 11: an enabled breakpoint; 12: a disabled breakpoint (also the execution
point). Run once; the file is kept in the repository."""
import os
import struct

OUT = os.path.join(os.path.dirname(__file__), '..', 'resources', 'editor', 'gutter.bmp')
W, H, N = 15, 16, 13
FACE = (192, 192, 192)

DIGITS = {
    '0': ['###', '#.#', '#.#', '#.#', '###'], '1': ['.#.', '##.', '.#.', '.#.', '###'],
    '2': ['###', '..#', '###', '#..', '###'], '3': ['###', '..#', '.##', '..#', '###'],
    '4': ['#.#', '#.#', '###', '..#', '..#'], '5': ['###', '#..', '###', '..#', '###'],
    '6': ['###', '#..', '###', '#.#', '###'], '7': ['###', '..#', '.#.', '.#.', '.#.'],
    '8': ['###', '#.#', '###', '#.#', '###'], '9': ['###', '#.#', '###', '..#', '###'],
}


def blank():
    return [[FACE] * W for _ in range(H)]


def tag(cell, digit):
    # A small filed card: dark frame, pale yellow face, the number in navy.
    for y in range(2, 14):
        for x in range(2, 12):
            edge = y in (2, 13) or x in (2, 11)
            cell[y][x] = (64, 64, 64) if edge else (255, 255, 200)
    for x in range(3, 13):
        cell[14][x] = (128, 128, 128)  # shadow
    for y in range(3, 15):
        cell[y][12] = (128, 128, 128)
    if digit is None:
        for y in range(5, 11):
            for x in range(5, 9):
                cell[y][x] = (0, 0, 128)
        return
    for dy, row in enumerate(DIGITS[digit]):
        for dx, ch in enumerate(row):
            if ch == '#':
                for sx in range(1):
                    cell[5 + dy][6 + dx + sx] = (0, 0, 128)


def dot(cell, fill, rim):
    cx, cy, r = 7, 8, 5.5
    for y in range(H):
        for x in range(W):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if d <= r - 1:
                cell[y][x] = fill
            elif d <= r:
                cell[y][x] = rim


cells = []
for d in '0123456789':
    c = blank()
    tag(c, d)
    cells.append(c)
c = blank(); tag(c, None); cells.append(c)
c = blank(); dot(c, (255, 0, 0), (128, 0, 0)); cells.append(c)
c = blank(); dot(c, (0, 128, 0), (0, 64, 0)); cells.append(c)

width = W * N
row_bytes = (width * 3 + 3) & ~3
pixels = bytearray()
for y in reversed(range(H)):
    row = bytearray()
    for c in cells:
        for x in range(W):
            r, g, b = c[y][x]
            row += bytes((b, g, r))
    row += b'\0' * (row_bytes - len(row))
    pixels += row
header = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
info = struct.pack('<IiiHHIIiiII', 40, width, H, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
os.makedirs(os.path.dirname(OUT), exist_ok=True)
with open(OUT, 'wb') as f:
    f.write(header + info + pixels)
