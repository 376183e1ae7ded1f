#!/usr/bin/env python3
"""Draws the program icon, an envelope with a small clock, into zendrik.ico:
every size Windows asks for at 100 % to 200 % scale (16 to 64 pixels as
32-bit bitmaps with alpha, 256 as PNG, as Windows stores it). Run again after
changing the drawing:
    python3 app/res/make_icon.py
"""
import math
import os
import struct
import zlib

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)

PAPER = (250, 250, 245, 255)
EDGE = (60, 70, 110, 255)
FLAP = (200, 205, 225, 255)
FACE = (255, 236, 150, 255)
RIM = (170, 60, 30, 255)
HAND = (30, 30, 30, 255)


def draw(size):
    s = size / 32.0
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def put(x, y, colour):
        if 0 <= x < size and 0 <= y < size:
            px[y][x] = colour

    # Envelope body with a V-shaped flap.
    left, top, right, bottom = round(1 * s), round(5 * s), round(26 * s), round(22 * s)
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            edge = x in (left, right) or y in (top, bottom)
            put(x, y, EDGE if edge else PAPER)
    mid = (left + right) / 2.0
    depth = (bottom - top) * 0.6
    for x in range(left + 1, right):
        t = 1 - abs(x - mid) / (mid - left)
        yline = top + t * depth
        for y in range(top + 1, int(yline)):
            put(x, y, FLAP)
        put(x, int(round(yline)), EDGE)

    # Clock in the lower right corner.
    cx, cy, r = 22.5 * s, 22.5 * s, 8.8 * s
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r:
                put(x, y, RIM if d > r - max(1.0, 1.6 * s) else FACE)
    for angle, length in ((-90, 0.62), (0, 0.5)):  # twelve and three o'clock
        a = math.radians(angle)
        for i in range(int(r * length * 4) + 1):
            t = i / 4.0
            put(int(cx + math.cos(a) * t), int(cy + math.sin(a) * t), HAND)
    return px


def bitmap(size):
    px = draw(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = b''.join(bytes((b, g, r, a)) for row in reversed(px) for (r, g, b, a) in row)
    stride = ((size + 31) // 32) * 4
    mask = b''
    for row in reversed(px):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + colours + mask


def png(size):
    px = draw(size)
    raw = b''.join(b'\0' + bytes(c for pixel in row for c in pixel) for row in px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))

    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def main():
    images = [png(n) if n >= 256 else bitmap(n) for n in SIZES]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip(SIZES, images):
        edge = n % 256  # 0 stands for 256
        out += struct.pack('<BBBBHHII', edge, edge, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'zendrik.ico')
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
