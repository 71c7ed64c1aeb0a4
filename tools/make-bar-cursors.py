#!/usr/bin/env python3
"""Draws the bar library's cursors (32 x 32 monochrome .cur files) from the pictures below.
'#' black, 'o' white, anything else transparent. Run from the source tree to remake them."""
import os, sys

from curfile import grid, write_cur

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

def arrow_with(extra):
    rows = ARROW.strip("\n").split("\n")
    rows += [""] * (32 - len(rows))
    for (y, line) in extra:
        base = rows[y].ljust(32)
        rows[y] = "".join(c if c != " " else base[i] for i, c in enumerate(line.ljust(32)))
    return rows

BOX = [(19, "         ##########"), (20, "         #oooooooo#"), (21, "         #oooooooo#"),
       (22, "         #oooooooo#"), (23, "         #oooooooo#"), (24, "         ##########")]
PLUS = [(18, "                   ####"), (19, "                   #oo#"), (20, "                ####oo####"),
        (21, "                #oooooooo#"), (22, "                ####oo####"), (23, "                   #oo#"),
        (24, "                   ####")]

NODROP = """
          ######
        ##oooooo##
       #oo######oo#
      #o##      ##o#
     #o#          #o#
    #o#####        #o#
    #o#oooo#       #o#
   #o#  #ooo#       #o#
   #o#   #ooo#      #o#
   #o#    #ooo#     #o#
   #o#     #ooo#    #o#
   #o#      #ooo#   #o#
   #o#       #ooo#  #o#
    #o#       #oooo#o#
    #o#        #####o#
     #o#          #o#
      #o##      ##o#
       #oo######oo#
        ##oooooo##
          ######
"""

SIZING = """
         #      #
         #o#  #o#
         #o#  #o#
     #   #o#  #o#   #
    #o#  #o#  #o#  #o#
   #oo####o#  #o####oo#
  #ooooooooo  ooooooooo#
   #oo####o#  #o####oo#
    #o#  #o#  #o#  #o#
     #   #o#  #o#   #
         #o#  #o#
         #o#  #o#
         #      #
"""

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "cursors")
write_cur(os.path.join(out, "gxbardrag.cur"), arrow_with(BOX), (0, 0))
write_cur(os.path.join(out, "gxbardragcopy.cur"), arrow_with(BOX + PLUS), (0, 0))
write_cur(os.path.join(out, "gxbardragnodrop.cur"), grid(NODROP), (13, 10))
write_cur(os.path.join(out, "gxbareditsizing.cur"), grid(SIZING), (13, 6))
