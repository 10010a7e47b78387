#!/usr/bin/env python3
"""The symbolic icons take the panel's colour as GNOME and KDE give it.

GTK recolours a symbolic icon by overriding the fill of its rect, circle and path elements (a stroke
keeps its own colour); Plasma by its own colour for the ColorScheme-Text class in the stylesheet named
current-color-scheme. Each icon is rendered (librsvg, GTK's own renderer) after either recolouring to
white, and no pixel of its ink may stay dark. Exits 77 (skipped) without rsvg-convert.

usage: symbolic-icons.py SOURCE_FOLDER
"""
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def pixels(png):
    """RGBA rows of an 8-bit RGBA PNG, as rsvg-convert writes it."""
    data = open(png, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", png
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 6, "not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up = previous[x]
            corner = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    return rows


def gtk(svg):
    # As GTK wraps a symbolic icon: the fill of rect, circle and path, whatever they say.
    rule = "<style>rect,circle,path { fill: #ffffff !important; }</style>"
    return re.sub(r"(<svg[^>]*>)", r"\1" + rule, svg, count=1)


def plasma(svg):
    return re.sub(r"(\.ColorScheme-Text\s*\{\s*color:\s*)#[0-9a-fA-F]+", r"\1#ffffff", svg)


def main():
    if shutil.which("rsvg-convert") is None:
        print("skipped: needs rsvg-convert (librsvg2-bin)")
        return 77
    source = sys.argv[1]
    icons = sorted(glob.glob(os.path.join(source, "data/icons/hicolor/*/*/*-symbolic.svg")))
    assert len(icons) >= 4, icons
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for icon in icons:
            svg = open(icon, encoding="utf-8").read()
            for desktop, recolour in (("GNOME", gtk), ("KDE", plasma)):
                changed = os.path.join(work, "icon.svg")
                open(changed, "w", encoding="utf-8").write(recolour(svg))
                png = os.path.join(work, "icon.png")
                subprocess.run(["rsvg-convert", "-w", "64", "-h", "64", changed, "-o", png], check=True)
                ink = dark = 0
                for row in pixels(png):
                    for x in range(0, len(row), 4):
                        r, g, b, a = row[x:x + 4]
                        if a >= 128:
                            ink += 1
                            # Premultiplied edges aside, recoloured ink is white.
                            if min(r, g, b) < 200:
                                dark += 1
                if ink == 0 or dark > 0:
                    failures.append("%s on %s: %d of %d ink pixels stay dark" %
                                    (os.path.basename(icon), desktop, dark, ink))
    for failure in failures:
        print(failure)
    if not failures:
        print("recoloured on GNOME and KDE: " + ", ".join(os.path.basename(i) for i in icons))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
