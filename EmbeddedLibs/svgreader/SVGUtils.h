#pragma once

// Colours and point lists as floor plans write them: the parsed-colour
// record, the colour-text reader with the SVG colour keywords, and the
// reader of the "points" of polylines and polygons.

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Path.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A parsed colour: bytes with alpha 255 opaque, and the name a url(...)
// value gave (empty for a plain colour).
struct OV_SVGColor {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    std::string url;

    bool operator==(const OV_SVGColor&) const = default;
};

// The SVG colour keywords ("aliceblue" to "yellowgreen", both the grey and
// the gray forms) in byte order, and their sRGB values, opaque.
inline constexpr std::size_t OV_SVGColorNameCount = 147;
extern const char* const gColorNames[OV_SVGColorNameCount];
extern const OV_SVGColor gColorValues[OV_SVGColorNameCount];

OV_SVGColor OV_SVGColorMake(int r, int g, int b, int a);

// Reads a colour text, by its start:
// - "rgb(": components separated by commas, blanks anywhere; each a number,
//   or a percentage of 255, rounded and held to 0...255. The first comma
//   ends red, the second green, the closing parenthesis after both blue;
//   components that never come stay 0.
// - "url(": opaque black carrying the name up to the closing parenthesis,
//   which must end the text (without it the name stays empty).
// - "#" and exactly six characters: red, green and blue from two characters
//   each, read as hexadecimal as far as they are hexadecimal digits; "#"
//   and exactly three characters: the same with each character doubled, as
//   CSS reads it (#555 is #555555).
// - anything else: the colour keyword of that exact text.
// Whatever cannot be read gives opaque black. Surrounding blanks are not
// removed.
OV_SVGColor OV_SVGColorFromString(std::string_view text);

// The colour of a keyword (exact, case-sensitive), or opaque black.
OV_SVGColor OV_ColorValueWithName(std::string_view name);

// The colour a layer takes: red, green, blue and alpha over 255. A url
// colour gives none: the layer records take plain colours only, and map
// textures reach the drawing through a layer's style instead.
std::optional<graphics::Color> OV_CGColorWithSVGColor(const OV_SVGColor& color);

// The path through the points of a "points" list: numbers as SVG writes
// them, apart by blanks and commas or by their own signs ("10-5"), taken in
// pairs; the first point moves, every further one draws a line. Reading
// stops at a character that is neither; an odd number left over is
// dropped. `close` closes the path.
graphics::Path OV_SVGCreatePathFromPointsInString(std::string_view text, bool close);

// The fraction a percentage text gives ("50%" 0.5, "12.5%" 0.125); for a
// text that does not end in "%" it logs "Invalid percentage: %s" and
// answers -1.
double OV_SVGPercentageFromString(std::string_view text);
