#!/usr/bin/env python3
"""Draws the installer's icon (a download arrow on the accent green) as PNG files and an .ico."""
import struct
import sys
import zlib
from pathlib import Path

BACKGROUND = (0x0B, 0x11, 0x0B)
ACCENT = (0x86, 0xA8, 0x86)
LIGHT = (0xB4, 0xDB, 0xB4)


def inside_rounded_square(x, y, size, radius):
    cx = min(max(x, radius), size - radius)
    cy = min(max(y, radius), size - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius**2


def inside_arrow(u, v):
    # u, v in 0..1 across the icon: a shaft, a head and a tray below them.
    shaft = 0.44 <= u <= 0.56 and 0.2 <= v <= 0.55
    head = v >= 0.45 and v <= 0.68 and abs(u - 0.5) <= (0.68 - v) * 1.05
    tray = 0.74 <= v <= 0.82 and 0.24 <= u <= 0.76
    return shaft or head or tray


def pixel(x, y, size):
    samples = []
    for sx in (0.25, 0.75):
        for sy in (0.25, 0.75):
            px, py = x + sx, y + sy
            if not inside_rounded_square(px, py, size, size * 0.22):
                samples.append(None)
            elif inside_arrow(px / size, py / size):
                samples.append(LIGHT)
            else:
                t = py / size
                samples.append(tuple(int(b + (a - b) * (0.35 + 0.4 * (1 - t))) for a, b in zip(ACCENT, BACKGROUND)))
    covered = [s for s in samples if s]
    if not covered:
        return (0, 0, 0, 0)
    colour = tuple(sum(c[i] for c in covered) // len(covered) for i in range(3))
    return colour + (255 * len(covered) // len(samples),)


def png(size):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y, size)) for x in range(size)) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def ico(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset + len(blobs))
        blobs += data
    return directory + entries + blobs


def main(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    images = [(32, png(32)), (128, png(128))]
    (folder / "32x32.png").write_bytes(images[0][1])
    (folder / "128x128.png").write_bytes(images[1][1])
    (folder / "icon.ico").write_bytes(ico(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "installer/icons")
