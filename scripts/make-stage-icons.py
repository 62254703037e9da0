#!/usr/bin/env python3
"""Draws the stage icons (preset views, camera and light handles) into
Resources/ as small RGBA PNG files. Run once after changing a drawing; the
pictures are committed."""
import math
import os
import struct
import sys
import zlib

FONT = {  # 5 x 7 capitals
    'F': ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'W': ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'K': ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
}


def png(path, w, h, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * w * 4:(y + 1) * w * 4]) for y in range(h))
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.p = [0] * (w * h * 4)

    def set(self, x, y, rgba):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 4
            self.p[i:i + 4] = list(rgba)

    def rect(self, x0, y0, x1, y1, rgba):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, rgba)

    def disc(self, cx, cy, r, rgba, ring=0):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d <= r and (ring == 0 or d >= r - ring):
                    self.set(x, y, rgba)

    def text(self, letter, x0, y0, scale, rgba):
        for row, bits in enumerate(FONT[letter]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    self.rect(x0 + col * scale, y0 + row * scale, x0 + (col + 1) * scale, y0 + (row + 1) * scale, rgba)


def view_icon(letter):
    c = Canvas(24, 24)
    c.rect(0, 0, 24, 24, (40, 40, 40, 200))
    c.rect(0, 0, 24, 1, (220, 220, 220, 255))
    c.rect(0, 23, 24, 24, (220, 220, 220, 255))
    c.rect(0, 0, 1, 24, (220, 220, 220, 255))
    c.rect(23, 0, 24, 24, (220, 220, 220, 255))
    c.text(letter, 7, 5, 2, (255, 255, 255, 255))
    return c


def main(out):
    views = [("Front", "F"), ("Back", "K"), ("Left", "L"), ("Right", "R"), ("Top", "T"),
             ("Bottom", "B"), ("Work", "W"), ("Default", "D"), ("Sprite", "S")]
    for name, letter in views:
        c = view_icon(letter)
        png(os.path.join(out, "icn_StageView%sOn.png" % name), c.w, c.h, c.p)
    icons = {
        "icn_CameraStage_Eye.png": lambda c: (c.disc(8, 8, 7, (255, 255, 255, 255)), c.disc(8, 8, 3, (30, 30, 30, 255))),
        "icn_CameraStage_Target.png": lambda c: (c.disc(8, 8, 7, (255, 80, 80, 255), ring=2), c.disc(8, 8, 2, (255, 80, 80, 255))),
        "icnKeyFrameInspectorOn.png": lambda c: [c.rect(8 - (7 - abs(y - 8)), y, 8 + (7 - abs(y - 8)) + 1, y + 1, (255, 200, 0, 255)) for y in range(1, 16)],
        # The same diamond's outline only: no key at the play head.
        "icnKeyFrameInspectorOff.png": lambda c: [(c.rect(8 - (7 - abs(y - 8)), y, 8 - (7 - abs(y - 8)) + 1, y + 1, (90, 90, 90, 255)),
                                                   c.rect(8 + (7 - abs(y - 8)), y, 8 + (7 - abs(y - 8)) + 1, y + 1, (90, 90, 90, 255)))
                                                  for y in range(1, 16)],
        "icn_draw_on_3d.png": lambda c: (c.rect(0, 7, 16, 9, (255, 255, 255, 255)), c.rect(7, 0, 9, 16, (255, 255, 255, 255))),
        "icn_spot_white.png": lambda c: c.disc(8, 8, 6, (255, 255, 255, 255)),
        "icn_light_sun.png": lambda c: (c.disc(8, 8, 4, (255, 220, 60, 255)), c.disc(8, 8, 7, (255, 220, 60, 255), ring=1)),
        "icn_light_bulb_big.png": lambda c: (c.disc(8, 6, 5, (255, 240, 150, 255)), c.rect(6, 11, 11, 15, (180, 180, 180, 255))),
        "icn_light_spot.png": lambda c: [c.rect(8 - y // 2, y, 8 + y // 2 + 1, y + 1, (255, 240, 150, 255)) for y in range(2, 15)],
    }
    for name, draw in icons.items():
        c = Canvas(16, 16)
        draw(c)
        png(os.path.join(out, name), c.w, c.h, c.p)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "Resources"))
