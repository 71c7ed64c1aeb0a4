#!/usr/bin/env python3
"""Draws the pictures of the welcome, about and options dialogs (24-bit .bmp files and 32 x 32 .ico
files) into resources/dialogs/. Run from the source tree to remake them."""
import os, struct

from bmpfile import write_bmp24

# A 5 x 7 pixel font: enough letters for the pictures' words.
FONT = {
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    'C': ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'F': ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    'H': ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    'I': ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    'K': ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'M': ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    'N': ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'P': ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'V': ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    'W': ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    'Y': ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    '.': ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    '{': ["00110", "01000", "01000", "10000", "01000", "01000", "00110"],
    '}': ["01100", "00010", "00010", "00001", "00010", "00010", "01100"],
    '#': ["01010", "11111", "01010", "01010", "01010", "11111", "01010"],
    '1': ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    ' ': ["00000"] * 7,
}


class Image:
    def __init__(self, w, h, colour):
        self.w, self.h = w, h
        self.px = [[colour] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x, y, w, h, c):
        for j in range(y, y + h):
            for i in range(x, x + w):
                self.set(i, j, c)

    def frame(self, x, y, w, h, c):
        self.rect(x, y, w, 1, c); self.rect(x, y + h - 1, w, 1, c)
        self.rect(x, y, 1, h, c); self.rect(x + w - 1, y, 1, h, c)

    def vgradient(self, x, y, w, h, top, bottom):
        for j in range(h):
            t = j / max(h - 1, 1)
            c = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))
            self.rect(x, y + j, w, 1, c)

    def text(self, x, y, s, c, scale=1):
        for ch in s.upper():
            glyph = FONT[ch]
            for j, row in enumerate(glyph):
                for i, bit in enumerate(row):
                    if bit == '1':
                        self.rect(x + i * scale, y + j * scale, scale, scale, c)
            x += 6 * scale
        return x

    def disc(self, cx, cy, r, c):
        for j in range(-r, r + 1):
            for i in range(-r, r + 1):
                if i * i + j * j <= r * r:
                    self.set(cx + i, cy + j, c)

    def save_bmp(self, path):
        write_bmp24(path, self.px)

    def save_ico(self, path, transparent):
        # One 32 x 32 image of 32 bits with its AND mask; pixels of the transparent colour are left out.
        xor = bytearray()
        for y in range(self.h - 1, -1, -1):
            for c in self.px[y]:
                a = 0 if c == transparent else 255
                xor += bytes((c[2], c[1], c[0], a))
        mask_row = ((self.w + 31) // 32) * 4
        andm = bytearray()
        for y in range(self.h - 1, -1, -1):
            bits = bytearray(mask_row)
            for x, c in enumerate(self.px[y]):
                if c == transparent:
                    bits[x // 8] |= 0x80 >> (x % 8)
            andm += bits
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h * 2, 1, 32, 0, len(xor) + len(andm), 0, 0, 0, 0)
        body = info + xor + andm
        head = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", self.w, self.h, 0, 0, 1, 32, len(body), 22)
        with open(path, "wb") as f:
            f.write(head + body)


WHITE = (255, 255, 255)
NAVY = (24, 48, 112)
BLUE = (40, 96, 200)
ORANGE = (232, 120, 24)
GREEN = (40, 150, 70)
GREY = (120, 120, 120)


def logo(edition, accent):
    img = Image(280, 56, WHITE)
    # A mark of three overlapping style boxes, then the name.
    img.rect(4, 10, 26, 26, BLUE)
    img.rect(14, 20, 26, 26, accent)
    img.rect(18, 24, 18, 18, WHITE)
    x = img.text(50, 10, "MARVANE", NAVY, 4)
    img.text(x + 6, 22, edition, accent, 2)
    img.rect(50, 44, 226, 2, accent)
    return img


def wizard(kind):
    img = Image(150, 200, WHITE)
    img.vgradient(0, 0, 150, 200, (214, 228, 250), (120, 156, 222))
    # A sheet of paper with style rules on it.
    img.rect(22, 26, 108, 140, WHITE)
    img.frame(22, 26, 108, 140, NAVY)
    if kind == "selector":
        img.text(30, 36, "H1 {", BLUE)
        img.rect(38, 50, 60, 3, GREY); img.rect(38, 58, 44, 3, GREY)
        img.text(30, 66, "}", BLUE)
        img.text(30, 84, ".NOTE {", ORANGE)
        img.rect(38, 98, 70, 3, GREY); img.rect(38, 106, 52, 3, GREY)
        img.text(30, 114, "}", ORANGE)
        img.text(30, 132, "#TOP {", GREEN)
        img.rect(38, 146, 58, 3, GREY)
        # A magnifier over the selectors.
        img.disc(104, 70, 18, (60, 60, 60)); img.disc(104, 70, 14, (236, 244, 255))
        for i in range(14):
            img.rect(116 + i, 82 + i, 4, 4, (60, 60, 60))
    else:
        # A new site: pages linked from a home page.
        img.rect(60, 40, 32, 24, BLUE)
        for px in (32, 62, 92):
            img.rect(px + 2, 74, 1, 24, NAVY)
            img.rect(px - 8, 98, 24, 18, ORANGE)
        img.rect(34, 74, 61, 1, NAVY)
        img.rect(44, 128, 64, 3, GREY); img.rect(44, 136, 48, 3, GREY); img.rect(44, 144, 56, 3, GREY)
    return img


def maker():
    img = Image(160, 32, WHITE)
    img.disc(14, 16, 11, NAVY)
    img.disc(14, 16, 5, ORANGE)
    img.text(32, 9, "KELLAMY", NAVY, 2)
    img.text(120, 16, ".COM", ORANGE)
    return img


def host_icon(letter, back, fore):
    t = (255, 0, 255)
    img = Image(32, 32, t)
    img.rect(2, 2, 28, 28, back)
    img.frame(2, 2, 28, 28, tuple(max(c - 60, 0) for c in back))
    img.text(8, 5, letter, fore, 3)
    return img, t


def main():
    out = os.path.join("resources", "dialogs")
    os.makedirs(out, exist_ok=True)
    logo("LITE", ORANGE).save_bmp(os.path.join(out, "mvlogo_lite.bmp"))
    logo("PRO", GREEN).save_bmp(os.path.join(out, "mvlogo_pro.bmp"))
    wizard("selector").save_bmp(os.path.join(out, "wiz_selector.bmp"))
    wizard("site").save_bmp(os.path.join(out, "wiz_new_site.bmp"))
    maker().save_bmp(os.path.join(out, "maker.bmp"))
    for name, letter, back, fore in (("wexlen4", "W", (40, 96, 200), WHITE),
                                     ("frontpage", "F", (30, 130, 120), WHITE),
                                     ("pelmark", "P", (232, 120, 24), WHITE)):
        img, t = host_icon(letter, back, fore)
        img.save_ico(os.path.join(out, name + ".ico"), t)


if __name__ == "__main__":
    main()
