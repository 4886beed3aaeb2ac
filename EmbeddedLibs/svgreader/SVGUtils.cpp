/*
 * Turns attribute text into colours, paths and fractions. A colour text goes by its prefix to one
 * of the private readers or, without a known prefix, to a binary search over two parallel tables
 * of names and values; the result is a small record that a separate step converts to a drawing
 * colour. Malformed colour text is not reported to the caller, while a malformed percentage is
 * logged and answered with a negative number. Point lists are read in a single pass that pairs up
 * numbers. No function keeps state between calls, and the tables are constant.
 */
#include "EmbeddedLibs/svgreader/SVGUtils.h"

#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "EmbeddedLibs/svgreader/SVGNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// OV_ColorValueWithName searches this table by halving, so a name out of byte order could become
// impossible to find. The position found is also the index into gColorValues: "aqua" is at 2, and
// so is its value {0, 255, 255, 255}. Adding a keyword means inserting the name at its sorted
// place, the value at the same index, and raising OV_SVGColorNameCount; a count larger than the
// list would leave null pointers at the end, which the search cannot turn into string views.
const char* const gColorNames[OV_SVGColorNameCount] = {"aliceblue",
                                                       "antiquewhite",
                                                       "aqua",
                                                       "aquamarine",
                                                       "azure",
                                                       "beige",
                                                       "bisque",
                                                       "black",
                                                       "blanchedalmond",
                                                       "blue",
                                                       "blueviolet",
                                                       "brown",
                                                       "burlywood",
                                                       "cadetblue",
                                                       "chartreuse",
                                                       "chocolate",
                                                       "coral",
                                                       "cornflowerblue",
                                                       "cornsilk",
                                                       "crimson",
                                                       "cyan",
                                                       "darkblue",
                                                       "darkcyan",
                                                       "darkgoldenrod",
                                                       "darkgray",
                                                       "darkgreen",
                                                       "darkgrey",
                                                       "darkkhaki",
                                                       "darkmagenta",
                                                       "darkolivegreen",
                                                       "darkorange",
                                                       "darkorchid",
                                                       "darkred",
                                                       "darksalmon",
                                                       "darkseagreen",
                                                       "darkslateblue",
                                                       "darkslategray",
                                                       "darkslategrey",
                                                       "darkturquoise",
                                                       "darkviolet",
                                                       "deeppink",
                                                       "deepskyblue",
                                                       "dimgray",
                                                       "dimgrey",
                                                       "dodgerblue",
                                                       "firebrick",
                                                       "floralwhite",
                                                       "forestgreen",
                                                       "fuchsia",
                                                       "gainsboro",
                                                       "ghostwhite",
                                                       "gold",
                                                       "goldenrod",
                                                       "gray",
                                                       "green",
                                                       "greenyellow",
                                                       "grey",
                                                       "honeydew",
                                                       "hotpink",
                                                       "indianred",
                                                       "indigo",
                                                       "ivory",
                                                       "khaki",
                                                       "lavender",
                                                       "lavenderblush",
                                                       "lawngreen",
                                                       "lemonchiffon",
                                                       "lightblue",
                                                       "lightcoral",
                                                       "lightcyan",
                                                       "lightgoldenrodyellow",
                                                       "lightgray",
                                                       "lightgreen",
                                                       "lightgrey",
                                                       "lightpink",
                                                       "lightsalmon",
                                                       "lightseagreen",
                                                       "lightskyblue",
                                                       "lightslategray",
                                                       "lightslategrey",
                                                       "lightsteelblue",
                                                       "lightyellow",
                                                       "lime",
                                                       "limegreen",
                                                       "linen",
                                                       "magenta",
                                                       "maroon",
                                                       "mediumaquamarine",
                                                       "mediumblue",
                                                       "mediumorchid",
                                                       "mediumpurple",
                                                       "mediumseagreen",
                                                       "mediumslateblue",
                                                       "mediumspringgreen",
                                                       "mediumturquoise",
                                                       "mediumvioletred",
                                                       "midnightblue",
                                                       "mintcream",
                                                       "mistyrose",
                                                       "moccasin",
                                                       "navajowhite",
                                                       "navy",
                                                       "oldlace",
                                                       "olive",
                                                       "olivedrab",
                                                       "orange",
                                                       "orangered",
                                                       "orchid",
                                                       "palegoldenrod",
                                                       "palegreen",
                                                       "paleturquoise",
                                                       "palevioletred",
                                                       "papayawhip",
                                                       "peachpuff",
                                                       "peru",
                                                       "pink",
                                                       "plum",
                                                       "powderblue",
                                                       "purple",
                                                       "red",
                                                       "rosybrown",
                                                       "royalblue",
                                                       "saddlebrown",
                                                       "salmon",
                                                       "sandybrown",
                                                       "seagreen",
                                                       "seashell",
                                                       "sienna",
                                                       "silver",
                                                       "skyblue",
                                                       "slateblue",
                                                       "slategray",
                                                       "slategrey",
                                                       "snow",
                                                       "springgreen",
                                                       "steelblue",
                                                       "tan",
                                                       "teal",
                                                       "thistle",
                                                       "tomato",
                                                       "turquoise",
                                                       "violet",
                                                       "wheat",
                                                       "white",
                                                       "whitesmoke",
                                                       "yellow",
                                                       "yellowgreen"};

// Parallel to gColorNames, five entries to a row, so the entry in row r and column c (both from 0)
// belongs to name 5 * r + c: "black" is name 7, found in row 1, column 2. Names for the same
// colour repeat the value, as "aqua" at 2 and "cyan" at 20 do. The url member is left out of each
// entry and is therefore empty, which makes these plain colours.
const OV_SVGColor gColorValues[OV_SVGColorNameCount] = {
    {240, 248, 255, 255}, {250, 235, 215, 255}, {0, 255, 255, 255},   {127, 255, 212, 255}, {240, 255, 255, 255},
    {245, 245, 220, 255}, {255, 228, 196, 255}, {0, 0, 0, 255},       {255, 235, 205, 255}, {0, 0, 255, 255},
    {138, 43, 226, 255},  {165, 42, 42, 255},   {222, 184, 135, 255}, {95, 158, 160, 255},  {127, 255, 0, 255},
    {210, 105, 30, 255},  {255, 127, 80, 255},  {100, 149, 237, 255}, {255, 248, 220, 255}, {220, 20, 60, 255},
    {0, 255, 255, 255},   {0, 0, 139, 255},     {0, 139, 139, 255},   {184, 134, 11, 255},  {169, 169, 169, 255},
    {0, 100, 0, 255},     {169, 169, 169, 255}, {189, 183, 107, 255}, {139, 0, 139, 255},   {85, 107, 47, 255},
    {255, 140, 0, 255},   {153, 50, 204, 255},  {139, 0, 0, 255},     {233, 150, 122, 255}, {143, 188, 143, 255},
    {72, 61, 139, 255},   {47, 79, 79, 255},    {47, 79, 79, 255},    {0, 206, 209, 255},   {148, 0, 211, 255},
    {255, 20, 147, 255},  {0, 191, 255, 255},   {105, 105, 105, 255}, {105, 105, 105, 255}, {30, 144, 255, 255},
    {178, 34, 34, 255},   {255, 250, 240, 255}, {34, 139, 34, 255},   {255, 0, 255, 255},   {220, 220, 220, 255},
    {248, 248, 255, 255}, {255, 215, 0, 255},   {218, 165, 32, 255},  {128, 128, 128, 255}, {0, 128, 0, 255},
    {173, 255, 47, 255},  {128, 128, 128, 255}, {240, 255, 240, 255}, {255, 105, 180, 255}, {205, 92, 92, 255},
    {75, 0, 130, 255},    {255, 255, 240, 255}, {240, 230, 140, 255}, {230, 230, 250, 255}, {255, 240, 245, 255},
    {124, 252, 0, 255},   {255, 250, 205, 255}, {173, 216, 230, 255}, {240, 128, 128, 255}, {224, 255, 255, 255},
    {250, 250, 210, 255}, {211, 211, 211, 255}, {144, 238, 144, 255}, {211, 211, 211, 255}, {255, 182, 193, 255},
    {255, 160, 122, 255}, {32, 178, 170, 255},  {135, 206, 250, 255}, {119, 136, 153, 255}, {119, 136, 153, 255},
    {176, 196, 222, 255}, {255, 255, 224, 255}, {0, 255, 0, 255},     {50, 205, 50, 255},   {250, 240, 230, 255},
    {255, 0, 255, 255},   {128, 0, 0, 255},     {102, 205, 170, 255}, {0, 0, 205, 255},     {186, 85, 211, 255},
    {147, 112, 219, 255}, {60, 179, 113, 255},  {123, 104, 238, 255}, {0, 250, 154, 255},   {72, 209, 204, 255},
    {199, 21, 133, 255},  {25, 25, 112, 255},   {245, 255, 250, 255}, {255, 228, 225, 255}, {255, 228, 181, 255},
    {255, 222, 173, 255}, {0, 0, 128, 255},     {253, 245, 230, 255}, {128, 128, 0, 255},   {107, 142, 35, 255},
    {255, 165, 0, 255},   {255, 69, 0, 255},    {218, 112, 214, 255}, {238, 232, 170, 255}, {152, 251, 152, 255},
    {175, 238, 238, 255}, {219, 112, 147, 255}, {255, 239, 213, 255}, {255, 218, 185, 255}, {205, 133, 63, 255},
    {255, 192, 203, 255}, {221, 160, 221, 255}, {176, 224, 230, 255}, {128, 0, 128, 255},   {255, 0, 0, 255},
    {188, 143, 143, 255}, {65, 105, 225, 255},  {139, 69, 19, 255},   {250, 128, 114, 255}, {244, 164, 96, 255},
    {46, 139, 87, 255},   {255, 245, 238, 255}, {160, 82, 45, 255},   {192, 192, 192, 255}, {135, 206, 235, 255},
    {106, 90, 205, 255},  {112, 128, 144, 255}, {112, 128, 144, 255}, {255, 250, 250, 255}, {0, 255, 127, 255},
    {70, 130, 180, 255},  {210, 180, 140, 255}, {0, 128, 128, 255},   {216, 191, 216, 255}, {255, 99, 71, 255},
    {64, 224, 208, 255},  {238, 130, 238, 255}, {245, 222, 179, 255}, {255, 255, 255, 255}, {245, 245, 245, 255},
    {255, 255, 0, 255},   {154, 205, 50, 255}};

namespace {

// The common fallback. The empty braces take the member defaults of OV_SVGColor: 0, 0, 0, alpha
// 255 and no url, so changing those defaults changes what unreadable text gives.
OV_SVGColor opaqueBlack() { return {}; }

// Gives 0 to 15 in either letter case, so 'c' and 'C' are both 12. Any other character gives -1,
// which no digit can produce, so callers test for a negative result.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two characters read as hexadecimal as far as they are hexadecimal digits.
std::uint8_t hexByte(std::string_view pair) {
    // Each digit moves the earlier one up by a factor of 16: "f0" is 15, then 15 * 16 + 0 = 240.
    // If the first character is not a digit the result stays 0.
    int value = 0;
    for (char c : pair) {
        int digit = hexDigit(c);
        // Stopping, rather than counting the character as zero, keeps what was read so far at its
        // own weight: "7z" is 7, not 112.
        if (digit < 0) break;
        value = value * 16 + digit;
    }
    // Two digits reach at most 15 * 16 + 15 = 255, so the cast loses nothing as long as callers
    // pass no more than two characters.
    return static_cast<std::uint8_t>(value);
}

// One rgb() component: a number, or a percentage of 255; rounded and held
// to the byte's range.
std::uint8_t rgbComponent(std::string_view token) {
    // The number reader receives the token with its percent sign still attached; the sign is
    // looked at separately below.
    double value = OV_SVGNumberFromString(token);
    // The empty test has to come first, because back() on an empty view is undefined. The scaling
    // happens before rounding: "50%" is 50 * 255 / 100 = 127.5, which rounds to 128.
    if (!token.empty() && token.back() == '%') value = value * 255 / 100;
    // The clamp must precede the cast, since converting a double outside the byte's range is
    // undefined. "300" becomes 255 and "-10" becomes 0.
    return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0));
}

// Walks the text once, gathering characters in token until a delimiter says which component they
// were. "rgb(255, 50%, 0)" clears "rgb" at the parenthesis, stores red 255 at the first comma,
// green 128 at the second and blue 0 at the closing parenthesis. The colour starts as opaque black
// and is filled in place, so text that breaks off keeps the components already stored.
OV_SVGColor rgbColor(std::string_view text) {
    OV_SVGColor color;
    std::string token;
    int commas = 0;
    for (char c : text) {
        // Dropped before they reach token, so the comparison with "rgb" and the percent test on
        // the last character see no blanks.
        if (c == '\n' || c == '\t' || c == ' ') continue;
        // Discards the function name; without this the first component would be read from
        // "rgb(255" instead of "255".
        if (c == '(' && token == "rgb") {
            token.clear();
        } else if (c == ',') {
            // The count before the increment tells which component has just ended. Blue has no
            // comma of its own and waits for the closing parenthesis.
            if (commas == 0) color.r = rgbComponent(token);
            if (commas == 1) color.g = rgbComponent(token);
            ++commas;
            token.clear();
        } else if (c == ')' && commas >= 2) {
            // Reached only after two commas. An earlier parenthesis is gathered like any other
            // character, so "rgb(10)" ends with "10)" in token, stores nothing and gives black.
            // Leaving the loop here also ignores whatever follows the parenthesis.
            color.b = rgbComponent(token);
            break;
        } else {
            // Gathers without checking; what counts as a number is decided later, in rgbComponent.
            token.push_back(c);
        }
    }
    return color;
}

// "#rgb" as "#rrggbb".
OV_SVGColor shortHexColor(std::string_view digits) {
    // Doubling a digit multiplies it by 17, which spreads 0 to 15 evenly over 0 to 255: '5'
    // becomes "55", 5 * 16 + 5 = 85, and 'f' becomes 255. A character that is no digit gives 0 for
    // its component alone, so "#5g5" is 85, 0, 85.
    const auto doubled = [&](std::size_t i) {
        // The array has no terminating zero, so the view below is given its length. It lives only
        // for this call, which is enough because hexByte returns a number and keeps no view.
        const char pair[2] = {digits[i], digits[i]};
        return hexByte({pair, 2});
    };
    // Indexes 0 to 2 are read unchecked; OV_SVGColorFromString calls this only with exactly three
    // characters after the "#".
    return OV_SVGColorMake(doubled(0), doubled(1), doubled(2), 255);
}

// Copies the name into the result, so the colour does not depend on the caller's text staying
// alive. "url(#wood)" gives "#wood". "url()" gives an empty name, which OV_CGColorWithSVGColor
// cannot tell from a plain black.
OV_SVGColor urlColor(std::string_view text) {
    OV_SVGColor color;
    // Skips "url(". The caller has already matched these four characters, without which substr
    // could throw on a shorter text.
    std::string_view rest = text.substr(4);
    if (!rest.empty() && rest.back() == ')') color.url = std::string(rest.substr(0, rest.size() - 1));
    return color;
}

} // namespace

// Keeps the low eight bits of each argument and does not clamp: 256 would become 0 and -1 would
// become 255. Callers with values from outside the byte's range have to limit them first, as
// rgbComponent does. The casts are spelled out because brace initialisation rejects an int
// variable for a byte. The url stays empty.
OV_SVGColor OV_SVGColorMake(int r, int g, int b, int a) {
    return {static_cast<std::uint8_t>(r),
            static_cast<std::uint8_t>(g),
            static_cast<std::uint8_t>(b),
            static_cast<std::uint8_t>(a),
            {}};
}

// Chooses the reader from the start of the text; the "#" lengths are examined only once the other
// forms are ruled out. A word that is not in the table, such as "none", takes the keyword route
// and comes back as opaque black, so a caller to whom it means something else must test for it
// beforehand.
OV_SVGColor OV_SVGColorFromString(std::string_view text) {
    if (text.starts_with("rgb(")) return rgbColor(text);
    if (text.starts_with("url(")) return urlColor(text);
    if (!text.starts_with('#')) return OV_ColorValueWithName(text);
    if (text.size() == 4) return shortHexColor(text.substr(1));
    // Lengths include the "#", so six digits make 7. After this test the three substr calls below
    // are within the text.
    if (text.size() != 7) return opaqueBlack();
    // "#ff8000" splits into "ff", "80" and "00", giving 255, 128 and 0. Alpha has no digits in
    // this form and is fixed at opaque.
    return OV_SVGColorMake(hexByte(text.substr(1, 2)), hexByte(text.substr(3, 2)), hexByte(text.substr(5, 2)), 255);
}

OV_SVGColor OV_ColorValueWithName(std::string_view name) {
    const auto* begin = std::begin(gColorNames);
    const auto* end = std::end(gColorNames);
    // Finds the first entry not less than the name. Both sides are compared as string views, which
    // compares the characters; comparing the pointers would say nothing about the order of the
    // names.
    const auto* found = std::lower_bound(
        begin, end, name, [](const char* entry, std::string_view wanted) { return std::string_view(entry) < wanted; });
    // The search returns a neighbour when the name is absent: "blu" lands on "blue", and a name
    // after "yellowgreen" lands on the end. The end test must come first, as the end cannot be
    // dereferenced.
    if (found == end || std::string_view(*found) != name) return opaqueBlack();
    return gColorValues[found - begin];
}

// Callers must handle the empty result, which means "not a plain colour" and is not an error.
std::optional<graphics::Color> OV_CGColorWithSVGColor(const OV_SVGColor& color) {
    if (!color.url.empty()) return std::nullopt;
    // The divisor is a double on purpose: 128 / 255.0 is about 0.502, whereas integer division
    // would turn each byte below 255 into 0.
    return graphics::Color::rgba(color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
}

// Collects the points first and builds the path afterwards. For "0,0 10,5 7" it takes 0 as x,
// completes (0, 0), takes 10, completes (10, 5), and ends with 7 waiting in x, where it is left
// behind.
graphics::Path OV_SVGCreatePathFromPointsInString(std::string_view text, bool close) {
    std::vector<graphics::Point> points;
    // True while x holds the first half of a pair whose y has not been read yet.
    bool hasX = false;
    double x = 0;
    std::size_t position = 0;
    for (;;) {
        while (position < text.size() && (OV_SVGIsWhitespace(text[position]) || text[position] == ',')) ++position;
        // The scan works from position and has to move it past the number it read, or the loop
        // would not advance. Blanks and commas were skipped just before, in any mixture, so ", ,"
        // separates no differently from a single comma.
        const auto number = OV_SVGScanNumber(text, position);
        if (!number) break;
        if (hasX) points.push_back({x, *number});
        else x = *number;
        // Flips after each number, so the roles alternate for the whole list; a missing number in
        // the middle would shift every later pair.
        hasX = !hasX;
    }
    graphics::Path path;
    // With no complete pair the path is returned empty, even when close is set, so closeSubpath is
    // not called on a path without a starting point.
    if (points.empty()) return path;
    path.addLines(points);
    // Has to follow addLines: it closes the subpath just added, joining the last point back to the
    // first.
    if (close) path.closeSubpath();
    return path;
}

double OV_SVGPercentageFromString(std::string_view text) {
    // Tests for empty before looking at the last character, which an empty view does not have.
    if (text.empty() || text.back() != '%') {
        SVGLog::note("Invalid percentage: %@", text);
        return -1;
    }
    // The result is not limited to 0...1: "150%" gives 1.5.
    return OV_SVGNumberFromString(text) / 100;
}
