#!/usr/bin/env python3
"""Draws the application's own cursors (32 x 32 monochrome .cur files) from the pictures below.
'#' black, 'o' white, anything else transparent. Run from the source tree to remake them."""
import os, struct, sys

# The colour picker's eye dropper: the bulb up right, the tip (the hot spot) at the bottom left.
EYE_DROPPER = """
                  ####
                 #oooo#
                #oooooo#
                #oooooo#
            ## #ooooooo#
           #oo#ooooooo#
           #ooo#ooooo#
            #ooo#ooo#
            ##ooo###
           #o#ooo#o#
          #o# #ooo##
         #o#   #ooo#
        #o#   # #oo#
       #o#   #   ##
      #o#   #
     #o#   #
    #o#   #
   #o#   #
  #o#   #
  #o#  #
 #oo###
 #o##
# #
#
"""

def grid(text):
    rows = text.strip("\n").split("\n")
    return rows + [""] * (32 - len(rows))

def write_cur(path, rows, hot):
    xor = bytearray()
    andm = bytearray()
    for y in range(31, -1, -1):  # bottom-up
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

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "cursors")
rows = grid(EYE_DROPPER)
tip = len(EYE_DROPPER.strip("\n").split("\n")) - 1
write_cur(os.path.join(out, "eyedropper.cur"), rows, (0, tip))
