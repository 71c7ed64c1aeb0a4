"""Monochrome 32 x 32 cursor files (.cur) from text pictures: '#' black, 'o' white, anything else
transparent. Shared by the cursor scripts."""
import struct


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
