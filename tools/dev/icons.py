#!/usr/bin/env python3
"""Draws the programs' icons as PNG files and an .ico each, supersampled, with no drawing library.

    icons.py            both, into installer/icons and launcher/icons (and the pages' public folders)
The installer's is a download arrow on the accent green; the launcher's is its logo (the pages'
icon.svg): a cube on a green-to-teal plate.
"""
import struct
import zlib
from pathlib import Path

SAMPLES = 4  # per pixel and axis


def inside_rounded_square(u, v, radius):
    cu = min(max(u, radius), 1 - radius)
    cv = min(max(v, radius), 1 - radius)
    return (u - cu) ** 2 + (v - cv) ** 2 <= radius**2


def inside_polygon(u, v, points):
    inside = False
    for (u1, v1), (u2, v2) in zip(points, points[1:] + points[:1]):
        if (v1 > v) != (v2 > v) and u < u1 + (v - v1) * (u2 - u1) / (v2 - v1):
            inside = not inside
    return inside


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def installer_colour(u, v):
    """The colour at (u, v), both 0..1 across the icon, or None outside it."""
    background, accent, light = (0x0B, 0x11, 0x0B), (0x86, 0xA8, 0x86), (0xB4, 0xDB, 0xB4)
    if not inside_rounded_square(u, v, 0.22):
        return None
    shaft = 0.44 <= u <= 0.56 and 0.2 <= v <= 0.55
    head = 0.45 <= v <= 0.68 and abs(u - 0.5) <= (0.68 - v) * 1.05
    tray = 0.74 <= v <= 0.82 and 0.24 <= u <= 0.76
    if shaft or head or tray:
        return light
    return mix(background, accent, 0.35 + 0.4 * (1 - v))


# The logo's faces in the 64-unit square of icon.svg, each with the white's opacity over the plate.
CUBE = [
    ([(32, 12), (50, 22.5), (32, 33), (14, 22.5)], 1.0),
    ([(14, 22.5), (32, 33), (32, 53), (14, 42.5)], 0.62),
    ([(50, 22.5), (32, 33), (32, 53), (50, 42.5)], 0.34),
]


def launcher_colour(u, v):
    if not inside_rounded_square(u, v, 15 / 64):
        return None
    plate = mix((0x34, 0xD3, 0x99), (0x0E, 0x74, 0x90), (u + v) / 2)
    for face, opacity in CUBE:
        if inside_polygon(u * 64, v * 64, [(x, y) for x, y in face]):
            return mix(plate, (255, 255, 255), opacity)
    return plate


def pixel(colour_at, x, y, size):
    steps = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
    samples = [colour_at((x + sx) / size, (y + sy) / size) for sx in steps for sy in steps]
    covered = [s for s in samples if s]
    if not covered:
        return (0, 0, 0, 0)
    colour = tuple(round(sum(c[i] for c in covered) / len(covered)) for i in range(3))
    return colour + (255 * len(covered) // len(samples),)


def png(colour_at, size):
    rows = b"".join(
        b"\0" + b"".join(bytes(pixel(colour_at, x, y, size)) for x in range(size)) for y in range(size)
    )

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def ico(images):
    """An .ico of PNG images; a size of 256 is written as 0, as the format wants."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset + len(blobs))
        blobs += data
    return directory + entries + blobs


def write(folder, pages, colour_at, sizes):
    """The PNG files and the .ico of the Windows program into `folder`; the 128-pixel one also into the
    pages' public folder, as the picture the Linux window host gives the program's windows."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    images = [(size, png(colour_at, size)) for size in sizes]
    for size, data in images:
        (folder / f"{size}x{size}.png").write_bytes(data)
    (folder / "icon.ico").write_bytes(ico(images))
    Path(pages).mkdir(parents=True, exist_ok=True)
    (Path(pages) / "window-icon.png").write_bytes(dict(images)[128])


if __name__ == "__main__":
    write("installer/icons", "installer/ui/public", installer_colour, [32, 128])
    write("launcher/icons", "launcher/ui/public", launcher_colour, [16, 32, 48, 128, 256])
