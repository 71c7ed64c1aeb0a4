#!/usr/bin/env python3
"""Draws the style-sheet editor's images: the two 9 x 9 fold glyphs of the gutter (a boxed minus for
a rule that can be folded, a boxed plus for a folded one; 24-bit .bmp) and the property-help cursor
(an arrow with a question mark, 32 x 32 monochrome .cur). Run from the source tree to remake them."""
import os
import struct

ROOT = os.path.join(os.path.dirname(__file__), '..', 'resources')


def write_bmp(path, rows):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for (r, g, b) in row:
            line += bytes((b, g, r))
        line += b'\0' * (stride - len(line))
        pixels += line
    header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + pixels)


def glyph(plus):
    white, frame, ink = (255, 255, 255), (128, 128, 128), (0, 0, 0)
    rows = [[white] * 9 for _ in range(9)]
    for i in range(9):
        rows[0][i] = rows[8][i] = rows[i][0] = rows[i][8] = frame
    for x in range(2, 7):
        rows[4][x] = ink
    if plus:
        for y in range(2, 7):
            rows[y][4] = ink
    return rows


ARROW = """
#
##
#o#
#oo#
#ooo#
#oooo#
#ooooo#
#oooooo#
#ooooooo#
#oooooooo#
#ooooo#####
#oo#oo#
#o# #oo#
##  #oo#
#    #oo#
     #oo#
      ##
"""

QUESTION = [(1, "            #####"), (2, "           #ooooo#"), (3, "          #oo###oo#"),
            (4, "          #o#   #o#"), (5, "           #    #o#"), (6, "               #oo#"),
            (7, "              #oo#"), (8, "             #oo#"), (9, "             #o#"),
            (10, "             #o#"), (11, "             ###"), (12, "             #o#"),
            (13, "             ###")]


def cursor_rows():
    rows = ARROW.strip("\n").split("\n")
    rows += [""] * (32 - len(rows))
    for (y, line) in QUESTION:
        base = rows[y].ljust(32)
        rows[y] = "".join(c if c != " " else base[i] for i, c in enumerate(line.ljust(32)))
    return rows


def write_cur(path, rows, hot):
    xor = bytearray()
    andm = bytearray()
    for y in range(31, -1, -1):
        line = rows[y].ljust(32)[:32]
        xbits = abits = 0
        for x, c in enumerate(line):
            bit = 1 << (31 - x)
            if c == "o":
                xbits |= bit
            elif c != "#":
                abits |= bit
        xor += struct.pack(">I", xbits)
        andm += struct.pack(">I", abits)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = struct.pack("<II", 0x000000, 0xFFFFFF)
    image = header + palette + bytes(xor) + bytes(andm)
    icondir = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 2, 0, hot[0], hot[1], len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(icondir + entry + image)


write_bmp(os.path.join(ROOT, 'editor', 'collapse-rule.bmp'), glyph(False))
write_bmp(os.path.join(ROOT, 'editor', 'expand-rule.bmp'), glyph(True))
write_cur(os.path.join(ROOT, 'cursors', 'csspropertyhelp.cur'), cursor_rows(), (0, 0))
