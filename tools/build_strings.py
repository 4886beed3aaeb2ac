#!/usr/bin/python3
"""Writes the English string table of the resource bundle.

The kit looks its user-visible texts up in the bundle with the English text
as the key (default table "Localizable"), so the English table maps every
text to itself; other languages are added as further "<language>.lproj"
folders with the same keys. Output:
Resources/OrvaneResources.bundle/en.lproj/Localizable.strings (UTF-8)

The written file is parsed back and compared with the table below.

Usage: python3 tools/build_strings.py
"""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import resources_lib as lib  # noqa: E402

# (section, [(English text, where it is shown)]).
STRINGS = [
    ("Error descriptions, codes 1xxx to 7xxx", [
        ("Directions are calculating", "error 1001"),
        ("Directions request cancelled", "error 1002"),
        ("Missing prefix on friends invitation", "error 2001"),
        ("Missing friend location", "error 2002"),
        ("This app is not authorized to use Location Services. Please enable Location Services in the Settings app.",
         "error 3001"),
        ("This app is restricted from using Location Services. Your current location cannot be accessed until this "
         "restriction is lifted.", "error 3002"),
        ("No location providers are available for this location/device.", "error 3003"),
        ("Location timeout", "error 3004"),
        ("Your current location could not be determined at this time.", "error 3005"),
        ("Map loading failed", "error 4001"),
        ("Incomplete data", "error 5001"),
        ("Route not found", "error 6001"),
        ("Device's bluetooth is turned off", "error 7001"),
    ]),
    ("Error descriptions that components give the fixed codes", [
        ("Directions calculation already in progress.", "error 1001 of the directions calculation"),
        ("No source provided for route.", "error 1002 when the user cancels the choice of a start point"),
        ("This friend is not sharing their location.",
         "error 2002 of the map screen when directions are asked to a friend who does not share"),
        ("This app uses Bluetooth to determine your location. Please turn on Bluetooth in the Settings app.",
         "error 7001 of the beacon recorder"),
        ("This map can't be loaded because it's missing or invalid.", "error 8001 of the map content view"),
    ]),
    ("Shared texts", [
        ("OK", "alert button"),
        ("Cancel", "action sheet button"),
        ("Settings", "location alert button that opens the system settings"),
        ("Current Location", "title of the user location marker"),
        ("Unnamed Building", "building without a name, followed by its identifier"),
        ("No Associated Building", "floors that belong to no building"),
        ("Directions", "directions button; title of the map screen in directions mode"),
        ("Search", "title of the search screen; placeholder of the search bars"),
    ]),
    ("Directions", [
        ("%@ meter", "remaining distance of a step, one metre or less"),
        ("%@ meters", "remaining distance of a step"),
        ("%@ foot", "remaining distance of a step, one foot or less"),
        ("%@ feet", "remaining distance of a step"),
        ("Loading Directions", "progress overlay while directions load"),
        ("Tap to Cancel", "action text of the progress overlay"),
        ("Overview", "directions sheet button"),
        ("Resume", "directions sheet button after Overview"),
        ("End Route", "directions sheet button"),
    ]),
    ("Friends and asset tags", [
        ("Location not available", "friend status"),
        ("Now", "friend status"),
        ("1 minute ago", "friend status"),
        ("%ld minutes ago", "friend status with the number of minutes"),
        ("%ldm ago", "short friend status with the number of minutes"),
        ("LAST HEARD", "caption in the friend sheet"),
        ("Label", "tag sheet row (shown in upper case)"),
        ("Last Heard", "tag sheet row (shown in upper case)"),
        ("External ID", "tag sheet row (shown in upper case)"),
    ]),
    ("Map view and map controls", [
        ("No Location", "title of the location alert"),
        ("Reorient yourself to the directions line", "advisory notice when the user walks off the route"),
        ("Overview map", "accessibility label of the overview button"),
        ("Toggle accessible routes", "accessibility label of the accessible-routes button"),
        ("Take Shortest Route", "accessible-routes action sheet"),
        ("Take Accessible Route", "accessible-routes action sheet"),
        ("Map Levels", "accessibility label of the floor button"),
        ("Current location", "accessibility label of the location button"),
    ]),
    ("Map picker", [
        ("Search Buildings", "search bar placeholder over the building list"),
        ("Search Floors", "search bar placeholder over the floor list"),
        ("Unable to Load", "map picker error message"),
        ("You are here", "accessibility text of the floor where the user is"),
        ("1 Friend", "floor row detail"),
        ("%lu Friends", "floor row detail with the number of friends"),
    ]),
    ("Map screen", [
        ("Maps", "title of the map screen"),
        ("Loading Error", "title of the loading error alert"),
        ("Loading...", "title while directions load"),
        ("No route", "title when directions found no route"),
        ("%li of %li", "title in directions mode: step number of step count"),
        ("Loading Placemark...", "map message while a placemark is pending"),
        ("Loading Tag...", "map message while a tag is pending"),
        ("Unable to find Tag", "title of the tag time-out alert"),
        ("The tag could not be located in this location.", "message of the tag time-out alert"),
    ]),
    ("Search", [
        ("Choose starting location", "search bar placeholder when choosing a start point"),
        ("For Example:", "search help, followed by examples in double quotes"),
        ('For Example: "Main Entrance", "Help Desk"', "search help without examples of the location"),
        ("RECENT", "header of the recent searches"),
        ("No results for '%@' on %@.", "no results on the current floor: query and floor"),
        ("View", "category row subtitle: View <count> On <building - floor>"),
        ("On", "category row subtitle: View <count> On <building - floor>"),
    ]),
    ("UI controls library", [
        ("Close", "accessibility label of the sheet close button"),
        ("Retry", "retry button of a table that failed to load"),
        ("No results for '%@'", "empty search results with the query"),
    ]),
]

OUTPUT = os.path.join(lib.BUNDLE_DIR, "en.lproj", "Localizable.strings")


def quote(text):
    escaped = (text.replace("\\", "\\\\").replace('"', '\\"')
               .replace("\n", "\\n").replace("\t", "\\t").replace("\r", "\\r"))
    return '"' + escaped + '"'


def comment(text):
    return text.replace("*/", "* /")


def render():
    lines = ["/* English texts of the Orvane kit: each key is the English text itself.",
             "   Written by tools/build_strings.py; edit the table there. */", ""]
    for section, entries in STRINGS:
        lines.append("/* ==== %s ==== */" % comment(section))
        lines.append("")
        for key, where in entries:
            lines.append("/* %s */" % comment(where))
            lines.append("%s = %s;" % (quote(key), quote(key)))
            lines.append("")
    return "\n".join(lines)


def parse(text):
    """Reads a .strings text (quoted keys and values, comments) into a list of pairs."""
    pairs = []
    i, n = 0, len(text)

    def skip(i):
        while i < n:
            if text[i].isspace():
                i += 1
            elif text.startswith("/*", i):
                end = text.find("*/", i + 2)
                if end < 0:
                    raise ValueError("unterminated comment")
                i = end + 2
            elif text.startswith("//", i):
                end = text.find("\n", i)
                i = n if end < 0 else end + 1
            else:
                break
        return i

    def string(i):
        if text[i] != '"':
            raise ValueError("expected a quoted string at offset %d" % i)
        i += 1
        out = []
        escapes = {'"': '"', "\\": "\\", "n": "\n", "t": "\t", "r": "\r"}
        while i < n and text[i] != '"':
            if text[i] == "\\":
                if text[i + 1] not in escapes:
                    raise ValueError("unknown escape at offset %d" % i)
                out.append(escapes[text[i + 1]])
                i += 2
            else:
                out.append(text[i])
                i += 1
        if i >= n:
            raise ValueError("unterminated string")
        return "".join(out), i + 1

    i = skip(i)
    while i < n:
        key, i = string(i)
        i = skip(i)
        if text[i] != "=":
            raise ValueError("expected '=' after %r" % key)
        value, i = string(skip(i + 1))
        i = skip(i)
        if text[i] != ";":
            raise ValueError("expected ';' after %r" % value)
        pairs.append((key, value))
        i = skip(i + 1)
    return pairs


def build():
    keys = [key for _, entries in STRINGS for key, _ in entries]
    duplicates = sorted({key for key in keys if keys.count(key) > 1})
    if duplicates:
        lib.fail("texts listed twice: " + ", ".join(duplicates))
    text = render()
    os.makedirs(os.path.dirname(OUTPUT), exist_ok=True)
    with open(OUTPUT, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    with open(OUTPUT, encoding="utf-8") as back:
        pairs = parse(back.read())
    if pairs != [(key, key) for key in keys]:
        lib.fail(OUTPUT + " does not read back as written")
    print("wrote %s (%d texts)" % (lib.shown(OUTPUT), len(pairs)))


if __name__ == "__main__":
    build()
