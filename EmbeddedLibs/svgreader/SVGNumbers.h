#pragma once

// Numbers as SVG writes them: an optional sign, digits with an optional
// fraction, and an optional exponent ("-5", "+.5", "1e3", "2.5E-2"). The
// reader keeps single precision; a number too large for it reads as an
// infinity of its sign, one too small as zero.

#include <cstddef>
#include <optional>
#include <string_view>

// The number that starts at `position`; on success `position` moves past
// it. nullopt, `position` unchanged, when no number starts there.
std::optional<float> OV_SVGScanNumber(std::string_view text, std::size_t& position);

// The number at the start of an attribute value (leading whitespace
// skipped, anything after the number ignored), 0 when the text does not
// start with one; so "12.5px" reads 12.5 and "50%" reads 50.
double OV_SVGNumberFromString(std::string_view text);

// Space, tab, carriage return, line feed, form feed or vertical tab.
bool OV_SVGIsWhitespace(char c);
