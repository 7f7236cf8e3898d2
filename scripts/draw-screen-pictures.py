#!/usr/bin/env python3
"""Draws the pictures of the device screens: the device picture of the root page (bitmap 269, on
white, which the page draws transparent), its trip lights (icons 211 red and 240 grey, 32 x 32) and
the fault list's row marks (icons 246, a short black bar, and 247, a red disc, 16 x 16).

Every picture is made here from circles, boxes and strokes; nothing is taken from elsewhere.
Run once; the files it writes are kept in the repository.
"""
import os
import struct
import sys

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
RED = (220, 30, 30)
DARK_RED = (140, 10, 10)
GREY = (150, 150, 150)
DARK = (70, 70, 70)
STEEL = (96, 108, 120)
STEEL_LIGHT = (170, 180, 190)
BLUE = (30, 80, 170)
BLUE_LIGHT = (80, 130, 210)
YELLOW = (235, 190, 20)
GREEN = (0, 150, 70)


class Image:
    def __init__(self, width, height, ground):
        self.width = width
        self.height = height
        self.pixels = [[ground] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def box(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1 + 1):
            self.put(x, y0, colour)
            self.put(x, y1, colour)
        for y in range(y0, y1 + 1):
            self.put(x0, y, colour)
            self.put(x1, y, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(self.height):
            for x in range(self.width):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, colour)

    def ring(self, cx, cy, r, width, colour):
        for y in range(self.height):
            for x in range(self.width):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if r - width <= d <= r:
                    self.put(x, y, colour)


def bmp_bytes(img):
    """A bottom-up 24-bit BMP."""
    stride = (img.width * 3 + 3) & ~3
    rows = bytearray()
    for y in reversed(range(img.height)):
        row = bytearray()
        for x in range(img.width):
            r, g, b = img.pixels[y][x]
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows += row
    info = struct.pack("<IiiHHIIiiII", 40, img.width, img.height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return header + info + rows


def ico_bytes(img, transparent):
    """One 32-bit image with its AND mask; pixels of the transparent colour are left out."""
    size = img.width
    xor = bytearray()
    for y in reversed(range(size)):
        for x in range(size):
            colour = img.pixels[y][x]
            if colour == transparent:
                xor += bytes((0, 0, 0, 0))
            else:
                r, g, b = colour
                xor += bytes((b, g, r, 255))
    mask = bytearray()
    stride = ((size + 31) // 32) * 4
    for y in reversed(range(size)):
        bits = bytearray(stride)
        for x in range(size):
            if img.pixels[y][x] == transparent:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    data = header + xor + mask
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), 22)
    return struct.pack("<HHH", 0, 1, 1) + entry + data


# A colour no picture uses, for the icons' transparent ground.
NONE = (1, 2, 3)


def light(body, rim, shine):
    img = Image(32, 32, NONE)
    img.disc(16, 16, 14.5, rim)
    img.disc(16, 16, 12.5, body)
    img.disc(12, 11, 4, shine)
    return img


def fault_bar():
    img = Image(16, 16, NONE)
    img.box(4, 7, 11, 8, BLACK)
    return img


def fault_disc():
    img = Image(16, 16, NONE)
    img.disc(8, 8, 6, RED)
    return img


def positioner():
    """A valve positioner on its actuator yoke: the housing with its display and keys, the gauge
    block, the feedback lever and the yoke with the valve stem below."""
    img = Image(120, 150, WHITE)
    # Yoke and stem.
    img.box(52, 96, 67, 140, STEEL)
    img.box(40, 138, 79, 147, STEEL)
    img.box(58, 100, 61, 146, STEEL_LIGHT)
    # Feedback lever to the stem.
    for i in range(24):
        img.box(60 + i, 92 + i // 3, 61 + i, 93 + i // 3, DARK)
    # Housing.
    img.box(18, 14, 101, 94, BLUE)
    img.frame(18, 14, 101, 94, DARK)
    img.box(22, 18, 97, 22, BLUE_LIGHT)
    # Display and keys.
    img.box(30, 30, 89, 50, (200, 230, 200))
    img.frame(29, 29, 90, 51, DARK)
    for x in (36, 48, 60, 72):
        img.box(x, 38, x + 6, 42, GREEN)
    for x in (36, 54, 72):
        img.disc(x + 5, 64, 5, YELLOW)
        img.ring(x + 5, 64, 5, 1, DARK)
    # Cover screws.
    for x, y in ((23, 19), (96, 19), (23, 89), (96, 89)):
        img.disc(x + 0.5, y + 0.5, 2, STEEL_LIGHT)
    # Gauge block with two gauges on the left.
    img.box(2, 40, 17, 84, STEEL)
    img.frame(2, 40, 17, 84, DARK)
    for y in (50, 72):
        img.disc(10, y, 6, (245, 245, 240))
        img.ring(10, y, 6, 1.5, DARK)
        img.box(10, y - 4, 10, y, RED)
    # Cable gland on the right.
    img.box(102, 60, 112, 70, DARK)
    img.box(112, 62, 117, 68, STEEL)
    return img


def main(root):
    out = os.path.join(root, "gui", "screens", "resources", "pictures")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "269.bmp"), "wb") as f:
        f.write(bmp_bytes(positioner()))
    icons = {
        211: (light(RED, DARK_RED, (255, 150, 150)), NONE),
        240: (light(GREY, DARK, (215, 215, 215)), NONE),
        246: (fault_bar(), NONE),
        247: (fault_disc(), NONE),
    }
    for number, (img, transparent) in icons.items():
        with open(os.path.join(out, "%d.ico" % number), "wb") as f:
            f.write(ico_bytes(img, transparent))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
