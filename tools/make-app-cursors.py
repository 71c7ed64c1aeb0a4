#!/usr/bin/env python3
"""Draws the application's own cursors (32 x 32 monochrome .cur files) from the pictures below.
'#' black, 'o' white, anything else transparent. Run from the source tree to remake them."""
import os, sys

from curfile import grid, write_cur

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

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "cursors")
rows = grid(EYE_DROPPER)
tip = len(EYE_DROPPER.strip("\n").split("\n")) - 1
write_cur(os.path.join(out, "eyedropper.cur"), rows, (0, tip))
