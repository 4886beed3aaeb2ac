#!/usr/bin/python3
"""Puts the text fonts of the UI controls library into the resource bundle.

- Open Sans (Debian package fonts-open-sans, Apache-2.0) in five styles,
  reduced to the Latin characters (Basic Latin, Latin-1, Latin Extended-A and
  common punctuation) with the hinting instructions left out, to keep the
  bundle small. The semibold face is renamed "OpenSans-SemiBold", the name
  the controls library asks for.
- Inconsolata (Debian package fonts-inconsolata, SIL Open Font License 1.0)
  copied unchanged: the licence reserves the font's name for unmodified
  copies, so it is neither subset nor converted. It is an OpenType (CFF)
  font stored under the file name the library looks up; FreeType reads it
  by content. Its PostScript name is "Inconsolata".

Usage: /usr/bin/python3 tools/build_text_fonts.py
"""

import os
import shutil
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import resources_lib as lib  # noqa: E402

# Bundle file (type "ttf") <- source file, PostScript name in the bundle.
OPEN_SANS = [
    ("Open Sans regular", "OpenSans-Regular.ttf", "OpenSans-Regular"),
    ("Open Sans semibold", "OpenSans-Semibold.ttf", "OpenSans-SemiBold"),
    ("Open Sans bold", "OpenSans-Bold.ttf", "OpenSans-Bold"),
    ("Open Sans italic", "OpenSans-Italic.ttf", "OpenSans-Italic"),
    ("Open Sans bolditalic", "OpenSans-BoldItalic.ttf", "OpenSans-BoldItalic"),
]
INCONSOLATA = "Inconsolata regular"

# Characters kept in the Open Sans subsets.
KEEP_RANGES = [
    (0x0020, 0x007E), (0x00A0, 0x017F), (0x0192, 0x0192), (0x0218, 0x021B),
    (0x02C6, 0x02C7), (0x02C9, 0x02C9), (0x02D8, 0x02DD), (0x2013, 0x2014),
    (0x2018, 0x201E), (0x2020, 0x2022), (0x2026, 0x2026), (0x2030, 0x2030),
    (0x2039, 0x203A), (0x2044, 0x2044), (0x20AC, 0x20AC), (0x2122, 0x2122),
    (0x2212, 0x2212),
]

SUBSET_NOTE = (" Subset for the Orvane kit: Latin characters only, hinting instructions "
               "removed; the semibold face's PostScript name is OpenSans-SemiBold.")


def keep(point):
    return any(low <= point <= high for low, high in KEEP_RANGES)


def referenced(glyph, font, seen):
    """Names of the glyphs that a glyph uses as components, recursively."""
    for ref in glyph.references:
        name = ref[0]
        if name not in seen and name in font:
            seen.add(name)
            referenced(font[name], font, seen)
    return seen


def subset_open_sans(target, source, postscript_name):
    font = lib.open_font(os.path.join(lib.OPEN_SANS_DIR, source))
    kept = {".notdef"}
    for glyph in font.glyphs():
        if glyph.unicode >= 0 and keep(glyph.unicode):
            kept.add(glyph.glyphname)
    for name in list(kept):
        if name in font:
            referenced(font[name], font, kept)
    for glyph in list(font.glyphs()):
        if glyph.glyphname not in kept:
            font.removeGlyph(glyph)
    font.fontname = postscript_name
    font.copyright = font.copyright + SUBSET_NOTE
    names = []
    for language, key, value in font.sfnt_names:
        if key == "PostScriptName":
            value = postscript_name
        elif key == "Copyright":
            value = value + SUBSET_NOTE
        names.append((language, key, value))
    font.sfnt_names = tuple(names)
    path = os.path.join(lib.BUNDLE_DIR, target + ".ttf")
    with lib._QuietStderr():
        font.generate(path, flags=("no-FFTM-table", "omit-instructions"))
    font.close()
    print("wrote %s (%d glyphs, %d KiB)" % (lib.shown(path), len(kept),
                                            os.path.getsize(path) // 1024))


def build():
    os.makedirs(lib.BUNDLE_DIR, exist_ok=True)
    for target, source, postscript_name in OPEN_SANS:
        subset_open_sans(target, source, postscript_name)
    if not os.path.exists(lib.INCONSOLATA_OTF):
        lib.fail(lib.INCONSOLATA_OTF + " is missing; install the Debian package fonts-inconsolata")
    path = os.path.join(lib.BUNDLE_DIR, INCONSOLATA + ".ttf")
    shutil.copyfile(lib.INCONSOLATA_OTF, path)
    print("wrote %s (unchanged copy)" % lib.shown(path))


if __name__ == "__main__":
    build()
