"""Shared helpers of the scripts that build Resources/OrvaneResources.bundle.

Run with the system Python (/usr/bin/python3), which has the fontforge module
of the Debian package python3-fontforge.
"""

import os
import re
import sys

TOOLS_DIR = os.path.dirname(os.path.abspath(__file__))
REPO_DIR = os.path.dirname(TOOLS_DIR)
# The bundle is written here; ORVANE_BUNDLE_OUT sends it elsewhere (used to
# compare a fresh build with the committed one).
BUNDLE_DIR = os.environ.get("ORVANE_BUNDLE_OUT") or os.path.join(REPO_DIR, "Resources", "OrvaneResources.bundle")
IMAGES_DIR = os.path.join(TOOLS_DIR, "images")

# Debian package fonts-material-design-icons-iconfont (Apache-2.0).
MATERIAL_TTF = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"
MATERIAL_CODEPOINTS = "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"
# Debian packages fonts-open-sans (Apache-2.0) and fonts-inconsolata (OFL 1.0).
OPEN_SANS_DIR = "/usr/share/fonts/truetype/open-sans"
INCONSOLATA_OTF = "/usr/share/fonts/truetype/inconsolata/Inconsolata.otf"

# Material Icons draw on a 24 x 24 dp grid; in the font file that grid is
# 512 units high with the baseline at its bottom.
MATERIAL_GRID = 512.0

# A fixed time stamp, so that a rebuild gives the same font bytes.
os.environ.setdefault("SOURCE_DATE_EPOCH", "1704067200")  # 2024-01-01


def shown(path):
    """A path for messages: relative to the repository when inside it."""
    relative = os.path.relpath(path, REPO_DIR)
    return path if relative.startswith("..") else relative


def fail(message):
    sys.stderr.write("error: " + message + "\n")
    sys.exit(1)


class _QuietStderr:
    """Silences file descriptor 2: FontForge reports harmless oddities of the
    source fonts (and its program root) there, which would hide real errors."""

    def __enter__(self):
        sys.stderr.flush()
        self.saved = os.dup(2)
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 2)
        os.close(devnull)

    def __exit__(self, *exc):
        os.dup2(self.saved, 2)
        os.close(self.saved)
        return False


def import_fontforge():
    try:
        with _QuietStderr():
            import fontforge  # noqa: F401
    except ImportError:
        fail("the Python module fontforge is missing; install the Debian package "
             "python3-fontforge and run this script with /usr/bin/python3")
    return fontforge


def open_font(path):
    fontforge = import_fontforge()
    if not os.path.exists(path):
        fail(path + " is missing; install the Debian package that provides it "
             "(see the top of tools/build_resources.sh)")
    with _QuietStderr():
        return fontforge.open(path)


def material_codepoints():
    """Material icon name -> code point, from the package's SCSS map."""
    if not os.path.exists(MATERIAL_CODEPOINTS):
        fail(MATERIAL_CODEPOINTS + " is missing; install fonts-material-design-icons-iconfont")
    table = {}
    pattern = re.compile(r'^\s*"([^"]+)":\s*([0-9a-fA-F]+),?\s*$')
    with open(MATERIAL_CODEPOINTS, encoding="utf-8") as source:
        for line in source:
            match = pattern.match(line)
            if match:
                table[match.group(1)] = int(match.group(2), 16)
    if len(table) < 1000:
        fail("could not read the Material icon names from " + MATERIAL_CODEPOINTS)
    return table


def _num(value):
    text = "%.2f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def _contour_path(contour, transform):
    points = [(p.x, p.y, p.on_curve) for p in contour]
    if not points:
        return ""
    out = []

    def xy(point):
        x, y = transform(point[0], point[1])
        return _num(x) + " " + _num(y)

    if not contour.is_quadratic:
        # Cubic outline: on-curve points with two control points between.
        start = next(i for i, p in enumerate(points) if p[2])
        seq = points[start:] + points[:start] + [points[start]]
        out.append("M" + xy(seq[0]))
        controls = []
        for point in seq[1:]:
            if point[2]:
                if len(controls) == 2:
                    out.append("C" + xy(controls[0]) + " " + xy(controls[1]) + " " + xy(point))
                else:
                    out.append("L" + xy(point))
                controls = []
            else:
                controls.append(point)
        out.append("Z")
        return "".join(out)

    start = next((i for i, p in enumerate(points) if p[2]), None)
    if start is None:
        # Only control points: the first on-curve point is implied halfway
        # between the last and the first.
        first, last = points[0], points[-1]
        points = [((first[0] + last[0]) / 2, (first[1] + last[1]) / 2, True)] + points
        start = 0
    seq = points[start:] + points[:start]
    out.append("M" + xy(seq[0]))
    control = None
    for point in seq[1:] + [seq[0]]:
        if point[2]:
            if control is not None:
                out.append("Q" + xy(control) + " " + xy(point))
                control = None
            else:
                out.append("L" + xy(point))
        else:
            if control is not None:
                mid = ((control[0] + point[0]) / 2, (control[1] + point[1]) / 2, True)
                out.append("Q" + xy(control) + " " + xy(mid))
            control = point
    out.append("Z")
    return "".join(out)


def glyph_svg_path(glyph, transform):
    """SVG path data of a glyph's outline; transform maps font (x, y) to SVG (x, y)."""
    return "".join(_contour_path(c, transform) for c in glyph.foreground)


def material_svg_path(glyph, x, y, size):
    """Path data of a Material icon drawn in the square (x, y, size, size) of an SVG."""
    scale = size / MATERIAL_GRID
    return glyph_svg_path(glyph, lambda gx, gy: (x + gx * scale, y + (MATERIAL_GRID - gy) * scale))
