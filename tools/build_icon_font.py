#!/usr/bin/python3
"""Builds the placemark icon font "map-icons" of the resource bundle.

Every placemark type of the kit's glyph table gets a pictogram from the
Material Icons font (Debian package fonts-material-design-icons-iconfont,
Apache-2.0) at the type's code point. Types that share a code point share a
glyph. A type whose pictogram is missing from the installed Material font
falls back to the generic pin. Output:
Resources/OrvaneResources.bundle/map-icons.ttf

Usage: /usr/bin/python3 tools/build_icon_font.py
"""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import resources_lib as lib  # noqa: E402

# Placemark type -> (code point, Material icon).
# A Material icon is named as in the font's codepoints list; "a+b" draws the
# two icons side by side at a smaller size (used for the accessible
# restrooms).
PLACEMARK_GLYPHS = {
    # type                   code point  Material icon
    "aed":                  (0x0038, "monitor_heart"),
    "amusement_park":       (0x0037, "attractions"),
    "asset_beacon":         (0xE905, "sell"),
    "atm":                  (0x0036, "local_atm"),
    "attraction":           (0x0029, "star"),
    "baggage":              (0x0066, "luggage"),
    "baggage_carts":        (0x005F, "shopping_cart"),
    "bank":                 (0x0058, "account_balance"),
    "bar":                  (0x0035, "local_bar"),
    "bus":                  (0x0033, "directions_bus"),
    "cafe":                 (0x0051, "restaurant"),
    "cafeteria":            (0x0051, "restaurant"),
    "changing_room":        (0xE904, "dry_cleaning"),
    "changing_station":     (0x0031, "baby_changing_station"),
    "charging_station":     (0x003F, "charging_station"),
    "cashier":              (0x003E, "point_of_sale"),
    "clinic":               (0xE900, "local_hospital"),
    "club":                 (0x0035, "local_bar"),
    "coat_check":           (0x0030, "checkroom"),
    "conference_room":      (0x002F, "meeting_room"),
    "currency_exchange":    (0x0065, "currency_exchange"),
    "customer_service":     (0x005A, "info"),
    "desk":                 (0xE906, "desk"),
    "device_charging":      (0xE907, "power"),
    "elevator":             (0x002E, "elevator"),
    "emergency_dept":       (0x002D, "emergency"),
    "escalator":            (0x002B, "escalator"),
    "exhibit":              (0x0029, "star"),
    "exit":                 (0x002A, "exit_to_app"),
    "first_aid":            (0x0028, "medical_services"),
    "fitness_center":       (0x0027, "fitness_center"),
    "fountain":             (0x0026, "water"),
    "gallery":              (0x0025, "collections"),
    "gaming":               (0x0024, "casino"),
    "garden":               (0xE600, "local_florist"),
    "gate":                 (0x0023, "flight_takeoff"),
    "generic":              (0x0022, "place"),
    "global_entry_office":  (0x0064, "badge"),
    "handicap":             (0x0021, "accessible"),
    "information":          (0x005A, "info"),
    "kiosk":                (0x003D, "touch_app"),
    "lab":                  (0xE901, "science"),
    "laptop_lounge":        (0x0032, "laptop"),
    "location_beacon":      (0xE624, "wifi_tethering"),
    "lost_found":           (0x0063, "manage_search"),
    "lounge":               (0x0059, "weekend"),
    "mailbox":              (0x0062, "markunread_mailbox"),
    "museum":               (0x0058, "account_balance"),
    "nursing_station":      (0x0057, "healing"),
    "operating_room":       (0xE902, "masks"),
    "paging_phone":         (0x0054, "phone"),
    "parking":              (0x0056, "local_parking"),
    "pet_relief":           (0x0067, "pets"),
    "pharmacy":             (0x0055, "local_pharmacy"),
    "phone":                (0x0054, "phone"),
    "play_area":            (0x0053, "toys"),
    "printer":              (0x0052, "print"),
    "proximity_beacon":     (0xE62E, "bluetooth"),
    "registration":         (0x003C, "how_to_reg"),
    "rental_cars":          (0x0061, "car_rental"),
    "restaurant":           (0x0051, "restaurant"),
    "restroom":             (0x004E, "wc"),
    "restroom_ada":         (0x005D, "wc+accessible"),
    "restroom_family":      (0xE903, "family_restroom"),
    "restroom_men":         (0x0050, "man"),
    "restroom_men_ada":     (0x005B, "man+accessible"),
    "restroom_women":       (0x004F, "woman"),
    "restroom_women_ada":   (0x0040, "woman+accessible"),
    "rewards":              (0x003B, "loyalty"),
    "security":             (0x003A, "security"),
    "security_checkpoint":  (0x004D, "policy"),
    "shoe_shine":           (0x0060, "cleaning_services"),
    "shop":                 (0x004C, "shopping_bag"),
    "spa":                  (0x004B, "spa"),
    "stadium":              (0x0022, "place"),
    "stairs":               (0x0049, "stairs"),
    "swimming_pool":        (0x0048, "pool"),
    "tag":                  (0xE905, "sell"),
    "taxi":                 (0x0047, "local_taxi"),
    "theater":              (0x0046, "theater_comedy"),
    "ticketing":            (0x0034, "confirmation_number"),
    "tours":                (0x005E, "tour"),
    "train":                (0x0045, "train"),
    "training":             (0x0044, "school"),
    "valet":                (0x0039, "directions_car"),
    "vending_machines":     (0x0043, "kitchen"),
    "water_fountain":       (0x0042, "water_drop"),
    "wedding":              (0x0041, "favorite"),
}

# The UI controls library keeps its own copy of the glyph table, in which
# "asset_beacon" sits at U+0070 and "plug" takes the place of
# "device_charging" (same code point). The font serves both tables.
EXTRA_GLYPHS = {
    "asset_beacon (controls library)": (0x0070, "sell"),
    "plug (controls library)":         (0xE907, "power"),
}

GENERIC_ICON = "place"

# Font layout: 1000 units per em, ascent 800, descent 200. A Material icon's
# 24 dp square fills the em from the descender line to the ascender line.
EM = 1000
ASCENT = 800
DESCENT = 200

OUTPUT = os.path.join(lib.BUNDLE_DIR, "map-icons.ttf")

COPYRIGHT = ("map-icons: placemark pictograms of the Orvane kit. Outlines from Material Icons, "
             "Copyright 2018 Google, Inc., licensed under the Apache License, Version 2.0; "
             "selected, scaled, combined and re-encoded for the kit. See LICENSE-MaterialIcons.txt.")


def expected_code_points():
    """The code points every build must cover (the kit's glyph table)."""
    # U+0021 to U+0067 except ",", "J" and "\\", which no type uses.
    points = set(range(0x21, 0x68)) - {0x2C, 0x4A, 0x5C}
    points |= {0xE600, 0xE624, 0xE62E} | set(range(0xE900, 0xE908))
    return points


def glyph_table():
    """Code point -> (Material icon, [type names]); checks the table's consistency."""
    if len(PLACEMARK_GLYPHS) != 88:
        lib.fail("the glyph table has %d types, expected 88" % len(PLACEMARK_GLYPHS))
    table = {}
    for name, (point, icon) in list(PLACEMARK_GLYPHS.items()) + list(EXTRA_GLYPHS.items()):
        if point in table and table[point][0] != icon:
            lib.fail("types at U+%04X have different icons: %s and %s" % (point, table[point][0], icon))
        table.setdefault(point, (icon, []))[1].append(name)
    table_points = {point for point, _ in PLACEMARK_GLYPHS.values()}
    if table_points != expected_code_points():
        odd = table_points ^ expected_code_points()
        lib.fail("the glyph table's code points differ at " + ", ".join("U+%04X" % p for p in sorted(odd)))
    return table


def material_layer(material, codepoints, name):
    """The outline of one Material icon in font units (its 24 dp box = the em box)."""
    lib.import_fontforge()
    import psMat  # module of python3-fontforge
    point = codepoints.get(name)
    if point is None or point not in material or material[point].foreground.isEmpty():
        return None
    layer = material[point].foreground  # a copy
    scale = EM / lib.MATERIAL_GRID
    layer.transform(psMat.compose(psMat.scale(scale), psMat.translate(0, -DESCENT)))
    return layer


def icon_layer(icon, material, codepoints):
    import psMat
    parts = icon.split("+")
    layers = [material_layer(material, codepoints, part) for part in parts]
    if any(layer is None for layer in layers):
        return None
    if len(layers) == 1:
        return layers[0]
    # Side by side: each part at 62 % about the em box's centre, pushed left and right.
    centre_x, centre_y = EM / 2.0, (ASCENT - DESCENT) / 2.0
    shrink = psMat.compose(psMat.translate(-centre_x, -centre_y),
                           psMat.compose(psMat.scale(0.62), psMat.translate(centre_x, centre_y)))
    if len(layers) != 2:
        lib.fail("a combined icon has two parts: " + icon)
    combined = None
    for layer, dx in zip(layers, (-230, 230)):
        layer.transform(psMat.compose(shrink, psMat.translate(dx, 0)))
        combined = layer if combined is None else combined + layer
    return combined


def build():
    fontforge = lib.import_fontforge()
    material = lib.open_font(lib.MATERIAL_TTF)
    codepoints = lib.material_codepoints()
    table = glyph_table()

    font = fontforge.font()
    font.encoding = "UnicodeBmp"
    font.em = EM
    font.ascent = ASCENT
    font.descent = DESCENT
    font.layers["Fore"].is_quadratic = True
    font.fontname = "map-icons"
    font.familyname = "map-icons"
    font.fullname = "map-icons"
    font.weight = "Regular"
    font.version = "1.0"
    font.copyright = COPYRIGHT
    font.sfnt_names = (("English (US)", "SubFamily", "Regular"),
                       ("English (US)", "License", "Apache License, Version 2.0"),
                       ("English (US)", "License URL", "https://www.apache.org/licenses/LICENSE-2.0"),
                       ("English (US)", "UniqueID", "map-icons 1.0"))
    font.os2_vendor = "ORVN"

    notdef = font.createChar(-1, ".notdef")
    notdef.width = EM
    space = font.createChar(0x20, "space")
    space.width = EM

    fallbacks = []
    for point in sorted(table):
        icon, names = table[point]
        layer = icon_layer(icon, material, codepoints)
        if layer is None:
            fallbacks.append("%s (U+%04X, %s)" % (", ".join(names), point, icon))
            layer = icon_layer(GENERIC_ICON, material, codepoints)
            if layer is None:
                lib.fail("the generic pin '%s' is missing from %s" % (GENERIC_ICON, lib.MATERIAL_TTF))
        # Named after its first type; a code point only of the controls
        # library's copy of the table keeps a plain Unicode name.
        glyph_name = names[0] if names[0] in PLACEMARK_GLYPHS else "uni%04X" % point
        glyph = font.createChar(point, glyph_name)
        glyph.foreground = layer
        glyph.width = EM
        glyph.removeOverlap()
        glyph.round()
        glyph.correctDirection()

    for line in fallbacks:
        print("note: no Material icon for %s; drawn as the generic pin" % line)

    os.makedirs(lib.BUNDLE_DIR, exist_ok=True)
    font.generate(OUTPUT, flags=("no-FFTM-table", "omit-instructions"))
    font.close()
    material.close()
    print("wrote %s (%d placemark types at %d code points)" % (lib.shown(OUTPUT), len(PLACEMARK_GLYPHS),
                                                                len(table)))


if __name__ == "__main__":
    build()
