/*
 * Parses hex text into a colour, compares colours within a tolerance and prints them.
 */
#include "Platform/Graphics/Color.h"

#include "Platform/Graphics/Point.h"

#include <cmath>

namespace graphics {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<Color> Color::fromHex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    // Also keeps the loop below within digits, which holds eight.
    if (text.size() != 3 && text.size() != 6 && text.size() != 8) return std::nullopt;
    int digits[8];
    for (std::size_t i = 0; i < text.size(); ++i) {
        digits[i] = hexDigit(text[i]);
        if (digits[i] < 0) return std::nullopt;
    }
    // One digit over 15 equals that digit doubled over 255: 8 / 15 = 0x88 / 255.
    if (text.size() == 3) return rgba(digits[0] / 15.0, digits[1] / 15.0, digits[2] / 15.0);
    auto channel = [&](int i) { return (digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0; };
    return rgba(channel(0), channel(1), channel(2), text.size() == 8 ? channel(3) : 1.0);
}

bool Color::operator==(const Color& other) const {
    // Equality is not transitive: 0 equals 0.0015 and 0.0015 equals 0.003, but 0 and 0.003 are
    // more than 1/512 (about 0.00195) apart.
    constexpr double tolerance = 1.0 / 512;
    auto mine = components(), theirs = other.components();
    for (std::size_t i = 0; i < mine.size(); ++i) {
        // Negated so that a NaN component makes colours unequal, even a colour to itself.
        if (!(std::fabs(mine[i] - theirs[i]) <= tolerance)) return false;
    }
    return true;
}

std::string Color::description() const {
    return "rgba(" + formatCoordinate(r) + ", " + formatCoordinate(g) + ", " + formatCoordinate(b) + ", " +
           formatCoordinate(a) + ")";
}

} // namespace graphics
