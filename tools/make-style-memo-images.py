#!/usr/bin/env python3
"""Draws the style-sheet editor's images: the two 9 x 9 fold glyphs of the gutter (a boxed minus for
a rule that can be folded, a boxed plus for a folded one; 24-bit .bmp) and the property-help cursor
(an arrow with a question mark, 32 x 32 monochrome .cur). Run from the source tree to remake them."""
import os

from bmpfile import write_bmp24 as write_bmp
from curfile import write_cur

ROOT = os.path.join(os.path.dirname(__file__), '..', 'resources')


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


write_bmp(os.path.join(ROOT, 'editor', 'collapse-rule.bmp'), glyph(False))
write_bmp(os.path.join(ROOT, 'editor', 'expand-rule.bmp'), glyph(True))
write_cur(os.path.join(ROOT, 'cursors', 'csspropertyhelp.cur'), cursor_rows(), (0, 0))
