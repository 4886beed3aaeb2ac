#!/usr/bin/python3
"""Builds the PNG images of the resource bundle from SVG sources.

Sources live in tools/images/. Most are written by this script from the
table below (Material Icons outlines from the Debian package
fonts-material-design-icons-iconfont, Apache-2.0, and an Open Sans
wordmark); the rest are drawn by hand (the names in HAND_DRAWN). Every
image is rendered with rsvg-convert (Debian package librsvg2-bin) at 1x
("Name.png") and 2x ("Name@2x.png") into Resources/OrvaneResources.bundle/.

Sizes are in points; black artwork is meant to be recoloured by the code
that uses it (tinting through the image's alpha).

Usage: /usr/bin/python3 tools/build_images.py
"""

import os
import shutil
import struct
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import resources_lib as lib  # noqa: E402

BRAND = "#2E7CBE"  # the kit's brand colour, red 46, green 124, blue 190
BLACK = "#000000"
WHITE = "#FFFFFF"
GREY = "#8A939C"
SCALES = (1, 2)


def glyph(icon, x, y, size, fill=BLACK):
    """A Material icon's 24 dp square placed at (x, y) with the given side."""
    return ("glyph", icon, x, y, size, fill)


def raw(svg):
    """An SVG element written as is."""
    return ("raw", svg)


def wordmark(text, x, baseline, size, fill):
    """Text set in Open Sans Bold, as outlines."""
    return ("text", text, x, baseline, size, fill)


# Name -> (width, height, layers, use). Layers are drawn in order.
GENERATED = {
    # Start-up checks that this image exists to find the bundle; also a
    # generic placemark picture.
    "PlacemarkIcon": (40, 40, [raw('<circle cx="20" cy="20" r="20" fill="%s"/>' % BRAND),
                               glyph("place", 8, 8, 24, WHITE)],
                      "start-up check of the bundle; generic placemark picture"),
    # Watermark centred at the bottom of the map view.
    "MapWatermark": (None, 22, [glyph("place", 0, 2, 18, GREY),
                                wordmark("orvane", 18, 16.5, 17, GREY)],
                     "map view watermark"),
    # 24 pt template icons of the map controls, sheets and lists.
    "IconX": (24, 24, [glyph("close", 0, 0, 24)], "dismiss button of the advisory notice; floor list button while open"),
    "IconCheckmark": (24, 24, [glyph("check", 0, 0, 24)], "checkmark of the selected floor in the map picker; mark of a recorded walkthrough point"),
    "IconLocation": (24, 24, [glyph("near_me", 0, 0, 24)], "current-location button; 'you are here' mark in the map picker"),
    "IconLevels": (24, 24, [glyph("layers", 0, 0, 24)], "map picker / floor list button"),
    "IconSettings": (24, 24, [glyph("settings", 0, 0, 24)], "log settings button of the log viewer"),
    "IconAccessible": (24, 24, [glyph("accessible", 0, 0, 24)], "accessible-routes button"),
    "IconBack": (24, 24, [glyph("arrow_back_ios_new", 0, 0, 24)], "back button beside the search bar"),
    # Disclosure arrow of the diagnostics rows, 8 x 13 pt.
    "TableArrow": (8, 13, [raw('<path fill="%s" d="M1.4 0L0 1.4L5.1 6.5L0 11.6L1.4 13L7.9 6.5Z"/>' % BLACK)],
                   "disclosure arrow of the diagnostics rows"),
    # The overview button takes its size from this image: a 48 pt map button.
    "IconOverview": (48, 48, [glyph("map", 12, 12, 24)], "overview-map button (48 pt)"),
    # Search result icon of an asset tag, drawn in black on a white disc of radius 15.
    "SearchTagIcon": (20, 20, [glyph("sell", 0, 0, 20)], "search result icon of an asset tag"),
    # Marker of an asset tag without a picture, in a 36 pt square.
    "IconAssetPin": (36, 36, [raw('<path d="M18 34.5C18 34.5 6.5 22.6 6.5 13.5A11.5 11.5 0 0 1 29.5 13.5'
                                  'C29.5 22.6 18 34.5 18 34.5Z" fill="%s" stroke="%s" stroke-width="1.5"/>'
                                  % (BRAND, WHITE)),
                              glyph("sell", 11.5, 7, 13, WHITE)],
                     "map marker of an asset tag without a picture"),
    # Progress HUD status images, drawn in the HUD's indicator colour.
    "HUDSuccess": (48, 48, [glyph("check", 0, 0, 48)], "progress HUD success image"),
    "HUDError": (48, 48, [glyph("close", 0, 0, 48)], "progress HUD error image"),
    # Turn arrows of the direction step cards: white on the dark card.
    "DirectionArrowStraight": (40, 40, [glyph("straight", 0, 0, 40, WHITE)], "step card: straight on"),
    "DirectionArrowLeft": (40, 40, [glyph("turn_left", 0, 0, 40, WHITE)], "step card: turn left"),
    "DirectionArrowRight": (40, 40, [glyph("turn_right", 0, 0, 40, WHITE)], "step card: turn right"),
    "DirectionArrowLeftSoft": (40, 40, [glyph("turn_slight_left", 0, 0, 40, WHITE)], "step card: slight left"),
    "DirectionArrowRightSoft": (40, 40, [glyph("turn_slight_right", 0, 0, 40, WHITE)], "step card: slight right"),
    "DirectionArrowLeftHard": (40, 40, [glyph("turn_sharp_left", 0, 0, 40, WHITE)], "step card: sharp left"),
    "DirectionArrowRightHard": (40, 40, [glyph("turn_sharp_right", 0, 0, 40, WHITE)], "step card: sharp right"),
    "DirectionsArrived": (40, 40, [glyph("sports_score", 0, 0, 40, WHITE)], "step card: arrived"),
}

# Name -> (width, height, use) of the hand-drawn sources in tools/images/.
HAND_DRAWN = {
    "ExpandableDropShadow": (48, 48, "shadow of the map buttons and the segmented control (18 pt caps)"),
    "IconClose": (30, 30, "close button of the bottom sheets"),
}

HEADER = ("<!-- Written by tools/build_images.py; edit the table there, not this file.\n"
          "     %s -->\n")


class Outlines:
    """Lazily opened fonts whose outlines the generated images use."""

    def __init__(self):
        self.material = None
        self.codepoints = None
        self.text_font = None

    def material_glyph(self, icon):
        if self.material is None:
            self.material = lib.open_font(lib.MATERIAL_TTF)
            self.codepoints = lib.material_codepoints()
        point = self.codepoints.get(icon)
        if point is None or point not in self.material:
            lib.fail("the Material icon '%s' is not in %s" % (icon, lib.MATERIAL_TTF))
        return self.material[point]

    def text(self):
        if self.text_font is None:
            self.text_font = lib.open_font(os.path.join(lib.OPEN_SANS_DIR, "OpenSans-Bold.ttf"))
        return self.text_font


def text_width(font, text, size):
    return sum(font[ord(ch)].width for ch in text) * size / font.em


def layer_svg(layer, outlines):
    kind = layer[0]
    if kind == "raw":
        return "  " + layer[1]
    if kind == "glyph":
        _, icon, x, y, size, fill = layer
        d = lib.material_svg_path(outlines.material_glyph(icon), x, y, size)
        return '  <path fill="%s" d="%s"/>' % (fill, d)
    if kind == "text":
        _, text, x, baseline, size, fill = layer
        font = outlines.text()
        scale = size / font.em
        paths = []
        pen_x = x
        for ch in text:
            g = font[ord(ch)]
            d = lib.glyph_svg_path(g, lambda gx, gy, ox=pen_x: (ox + gx * scale, baseline - gy * scale))
            paths.append(d)
            pen_x += g.width * scale
        return '  <path fill="%s" d="%s"/>' % (fill, "".join(paths))
    lib.fail("unknown layer kind " + kind)


def layer_right_edge(layer, outlines):
    if layer[0] == "glyph":
        return layer[2] + layer[4]
    if layer[0] == "text":
        return layer[2] + text_width(outlines.text(), layer[1], layer[4])
    return 0


def write_generated_sources(outlines):
    sizes = {}
    for name, (width, height, layers, use) in GENERATED.items():
        if width is None:  # as wide as the artwork, rounded up to a whole point
            width = int(-(-max(layer_right_edge(layer, outlines) for layer in layers) // 1)) + 1
        body = "\n".join(layer_svg(layer, outlines) for layer in layers)
        svg = ('<?xml version="1.0" encoding="UTF-8"?>\n' + HEADER % use +
               '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
               '%s\n</svg>\n' % (width, height, width, height, body))
        with open(os.path.join(lib.IMAGES_DIR, name + ".svg"), "w", encoding="utf-8") as out:
            out.write(svg)
        sizes[name] = (width, height)
    return sizes


def png_size(path):
    with open(path, "rb") as source:
        head = source.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        lib.fail(path + " is not a PNG file")
    return struct.unpack(">II", head[16:24])


def render(name, width, height):
    source = os.path.join(lib.IMAGES_DIR, name + ".svg")
    if not os.path.exists(source):
        lib.fail(source + " is missing")
    for scale in SCALES:
        suffix = "" if scale == 1 else "@%dx" % scale
        target = os.path.join(lib.BUNDLE_DIR, name + suffix + ".png")
        subprocess.run(["rsvg-convert", "--width", str(width * scale), "--height", str(height * scale),
                        "--format", "png", "--output", target, source], check=True)
        if png_size(target) != (width * scale, height * scale):
            lib.fail("%s is %dx%d, expected %dx%d" % (target, *png_size(target), width * scale, height * scale))


def build():
    if shutil.which("rsvg-convert") is None:
        lib.fail("rsvg-convert is missing; install the Debian package librsvg2-bin")
    os.makedirs(lib.BUNDLE_DIR, exist_ok=True)
    outlines = Outlines()
    sizes = write_generated_sources(outlines)
    sizes.update({name: (w, h) for name, (w, h, _) in HAND_DRAWN.items()})
    for name in sorted(sizes):
        render(name, *sizes[name])
    print("wrote %d images at 1x and 2x into %s" % (len(sizes), lib.shown(lib.BUNDLE_DIR)))


if __name__ == "__main__":
    build()
