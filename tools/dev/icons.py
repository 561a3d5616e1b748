#!/usr/bin/env python3
"""Draws the programs' icons as PNG files and an .ico each, supersampled, with no drawing library.

    icons.py                              both, into installer/icons and launcher/icons
    icons.py window-icon FILE             the launcher's window icon as a C++ header, at build time
    icons.py installer-window-icon FILE   the installer's, the same way
The installer's is a download arrow on the accent green; the launcher's is its logo (the pages'
icon.svg): a cube on a green-to-teal plate. The launcher's set: 32x32.png, 128x128.png, 128x128@2x.png,
icon.icns and icon.ico (32 and 128); its windows' icon is 32 by 32 raw RGBA pixels, opaque all over.
The installer's window icon is the 32x32 image of its .ico, as raw RGBA pixels.
"""
import struct
import sys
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


def launcher_colour(u, v, rounded=True):
    if rounded and not inside_rounded_square(u, v, 15 / 64):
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


def rgba(colour_at, size):
    """The pixels row by row from the top, four bytes each."""
    return [b"".join(bytes(pixel(colour_at, x, y, size)) for x in range(size)) for y in range(size)]


def png(colour_at, size):
    rows = b"".join(b"\0" + row for row in rgba(colour_at, size))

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


def icns(images):
    """A macOS icon file of PNG images, by the type codes of their sizes."""
    kinds = {32: b"icp5", 128: b"ic07", 256: b"ic13"}
    entries = b"".join(kinds[size] + struct.pack(">I", 8 + len(data)) + data for size, data in images)
    return b"icns" + struct.pack(">I", 8 + len(entries)) + entries


def write(folder, colour_at, sizes):
    """The PNG files and the .ico of the Windows program into `folder`."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    images = [(size, png(colour_at, size)) for size in sizes]
    for size, data in images:
        (folder / f"{size}x{size}.png").write_bytes(data)
    (folder / "icon.ico").write_bytes(ico(images))


def write_launcher(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    images = {size: png(launcher_colour, size) for size in (32, 128, 256)}
    (folder / "32x32.png").write_bytes(images[32])
    (folder / "128x128.png").write_bytes(images[128])
    (folder / "128x128@2x.png").write_bytes(images[256])
    (folder / "icon.icns").write_bytes(icns(sorted(images.items())))
    (folder / "icon.ico").write_bytes(ico([(32, images[32]), (128, images[128])]))


def write_window_icon(header, name, colour_at):
    """32 by 32 RGBA pixels of `colour_at` as the array `name`."""
    pixels = b"".join(rgba(colour_at, 32))
    lines = [", ".join(str(b) for b in pixels[i : i + 32]) for i in range(0, len(pixels), 32)]
    Path(header).parent.mkdir(parents=True, exist_ok=True)
    Path(header).write_text(
        "#pragma once\n#include <array>\n// Drawn by tools/dev/icons.py: 32 by 32 RGBA pixels, row by row from the top.\n"
        f"inline constexpr std::array<unsigned char, 4096> {name} = {{\n"
        + ",\n".join(lines)
        + "};\n"
    )


if __name__ == "__main__":
    if sys.argv[1:2] == ["window-icon"]:
        # The logo's plate to the corners, so that every pixel is opaque.
        write_window_icon(sys.argv[2], "launcher_window_icon", lambda u, v: launcher_colour(u, v, rounded=False))
    elif sys.argv[1:2] == ["installer-window-icon"]:
        write_window_icon(sys.argv[2], "installer_window_icon", installer_colour)
    else:
        write("installer/icons", installer_colour, [32, 128])
        write_launcher("launcher/icons")
