#!/usr/bin/python3
"""Checks that map-icons.ttf has a drawn glyph at every code point of the glyph table.

Reads the TrueType file directly (cmap, loca and glyf tables), independently
of FontForge, and exits with status 1 naming every code point that has no
glyph or an empty one.

Usage: /usr/bin/python3 tools/check_icon_font.py [path/to/map-icons.ttf]
"""

import os
import struct
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from build_icon_font import EXTRA_GLYPHS, OUTPUT, PLACEMARK_GLYPHS, expected_code_points  # noqa: E402


def tables(data):
    count = struct.unpack_from(">H", data, 4)[0]
    found = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        found[tag.decode("latin-1")] = (offset, length)
    return found


def cmap(data, offset):
    """Code point -> glyph index, from the best Unicode subtable (format 4 or 12)."""
    _, count = struct.unpack_from(">HH", data, offset)
    best = None
    for i in range(count):
        platform, encoding, sub = struct.unpack_from(">HHI", data, offset + 4 + 8 * i)
        fmt = struct.unpack_from(">H", data, offset + sub)[0]
        if (platform, encoding) in ((3, 10), (0, 4)) and fmt == 12:
            best = (offset + sub, 12)
        elif (platform, encoding) in ((3, 1), (0, 3)) and fmt == 4 and best is None:
            best = (offset + sub, 4)
    if best is None:
        raise ValueError("no Unicode cmap subtable")
    start, fmt = best
    mapping = {}
    if fmt == 4:
        segs = struct.unpack_from(">H", data, start + 6)[0] // 2
        ends = struct.unpack_from(">%dH" % segs, data, start + 14)
        starts = struct.unpack_from(">%dH" % segs, data, start + 16 + 2 * segs)
        deltas = struct.unpack_from(">%dh" % segs, data, start + 16 + 4 * segs)
        range_at = start + 16 + 6 * segs
        ranges = struct.unpack_from(">%dH" % segs, data, range_at)
        for s in range(segs):
            for code in range(starts[s], ends[s] + 1):
                if code == 0xFFFF:
                    continue
                if ranges[s] == 0:
                    glyph = (code + deltas[s]) & 0xFFFF
                else:
                    at = range_at + 2 * s + ranges[s] + 2 * (code - starts[s])
                    glyph = struct.unpack_from(">H", data, at)[0]
                    if glyph:
                        glyph = (glyph + deltas[s]) & 0xFFFF
                mapping[code] = glyph
    else:
        groups = struct.unpack_from(">I", data, start + 12)[0]
        for g in range(groups):
            first, last, glyph = struct.unpack_from(">III", data, start + 16 + 12 * g)
            for code in range(first, last + 1):
                mapping[code] = glyph + code - first
    return mapping


def glyph_contours(data, found, index):
    """Number of contours of a glyph (0 for an empty one; negative for a composite)."""
    long_offsets = struct.unpack_from(">h", data, found["head"][0] + 50)[0] == 1
    loca = found["loca"][0]
    if long_offsets:
        begin, end = struct.unpack_from(">II", data, loca + 4 * index)
    else:
        begin, end = (2 * v for v in struct.unpack_from(">HH", data, loca + 2 * index))
    if end <= begin:
        return 0
    return struct.unpack_from(">h", data, found["glyf"][0] + begin)[0]


def check(path):
    with open(path, "rb") as source:
        data = source.read()
    found = tables(data)
    for tag in ("cmap", "head", "loca", "glyf", "name"):
        if tag not in found:
            return ["the font has no '%s' table" % tag]
    mapping = cmap(data, found["cmap"][0])
    wanted = {}
    for name, (point, _) in list(PLACEMARK_GLYPHS.items()) + list(EXTRA_GLYPHS.items()):
        wanted.setdefault(point, []).append(name)
    problems = []
    for point in sorted(set(wanted) | expected_code_points()):
        names = ", ".join(wanted.get(point, ["?"]))
        glyph = mapping.get(point, 0)
        if glyph == 0:
            problems.append("U+%04X (%s): no glyph" % (point, names))
        elif glyph_contours(data, found, glyph) == 0:
            problems.append("U+%04X (%s): the glyph is empty" % (point, names))
    if b"m\x00a\x00p\x00-\x00i\x00c\x00o\x00n\x00s" not in data and b"map-icons" not in data:
        problems.append("the font is not named map-icons")
    return problems


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else OUTPUT
    if not os.path.exists(path):
        sys.stderr.write("error: %s does not exist\n" % path)
        sys.exit(1)
    problems = check(path)
    if problems:
        sys.stderr.write("error: %s is incomplete:\n  %s\n" % (path, "\n  ".join(problems)))
        sys.exit(1)
    print("checked %s: %d types, every code point has a drawn glyph"
          % (os.path.basename(path), len(PLACEMARK_GLYPHS)))


if __name__ == "__main__":
    main()
