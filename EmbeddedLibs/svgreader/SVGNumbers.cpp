/*
 * Reads numbers in two steps. OV_SVGScanNumber first finds where the number ends by its own rules
 * and then has from_chars convert just that stretch, so forms such as "inf" do not get through.
 * What a double cannot hold is sorted into too large or too small by its power of ten, and the
 * result is narrowed to float. OV_SVGNumberFromString wraps this for attribute values.
 */
#include "EmbeddedLibs/svgreader/SVGNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipDigits(std::string_view text, std::size_t position) {
    while (position < text.size() && isDigit(text[position])) ++position;
    return position;
}

// A value read in double precision, narrowed: beyond the float range it
// becomes an infinity (the conversion itself would be undefined).
// Whether a number that double precision cannot hold is too large (rather
// than too small): the power of ten of its first significant digit.
bool overflows(std::string_view mantissa, std::string_view exponent) {
    // The power belongs to the first nonzero digit: "123.4" gives 2 and "0.001" gives -3.
    long power = 0;
    bool seenPoint = false, seenSignificant = false;
    for (char c : mantissa) {
        if (c == '.') {
            seenPoint = true;
        } else if (!seenSignificant && c != '0') {
            seenSignificant = true;
            if (seenPoint) --power;
        } else if (!seenSignificant && seenPoint) {
            --power;
        } else if (seenSignificant && !seenPoint) {
            ++power;
        }
    }
    if (!seenSignificant) return false;
    long scale = 0;
    std::size_t i = 0;
    bool negative = false;
    if (i < exponent.size() && (exponent[i] == '+' || exponent[i] == '-')) negative = exponent[i++] == '-';
    // Capped, so that a long row of exponent digits cannot overflow the long.
    for (; i < exponent.size(); ++i) scale = std::min(scale * 10 + (exponent[i] - '0'), 100000L);
    // "0.001e400" comes to 397 and is too large; "1e-400" comes to -400 and is too small.
    return power + (negative ? -scale : scale) > 0;
}

float narrowed(double value) {
    // Compared as a double, which holds the largest float exactly, before the cast.
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest) return std::numeric_limits<float>::infinity();
    if (value < -largest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace

bool OV_SVGIsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::optional<float> OV_SVGScanNumber(std::string_view text, std::size_t& position) {
    std::size_t end = position;
    bool negative = false;
    // Only one sign is taken, so "-+5" fails below for want of digits.
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) negative = text[end++] == '-';
    const std::size_t mantissa = end;
    end = skipDigits(text, end);
    bool hasDigits = end > mantissa;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fraction = end + 1;
        const std::size_t fractionEnd = skipDigits(text, fraction);
        // "5." and ".5" are both numbers; a lone "." is not.
        if (fractionEnd > fraction || hasDigits) end = fractionEnd;
        hasDigits = hasDigits || fractionEnd > fraction;
    }
    if (!hasDigits) return std::nullopt;
    const std::size_t mantissaEnd = end;
    // "2em" reads as 2, with the position left at the "e".
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        const std::size_t exponentEnd = skipDigits(text, exponent);
        // "1e" and "1e+" end before the letter.
        if (exponentEnd > exponent) end = exponentEnd;
    }
    double value = 0;
    // from_chars takes no plus sign: start after the sign, apply it after.
    const auto [stop, error] = std::from_chars(text.data() + mantissa, text.data() + end, value);
    // from_chars leaves value alone here and does not say which end of the range was missed.
    if (error == std::errc::result_out_of_range) {
        const auto exponent =
            mantissaEnd < end ? text.substr(mantissaEnd + 1, end - mantissaEnd - 1) : std::string_view();
        value = overflows(text.substr(mantissa, mantissaEnd - mantissa), exponent)
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    } else if (error != std::errc() || stop != text.data() + end) {
        return std::nullopt;
    }
    position = end;
    return narrowed(negative ? -value : value);
}

double OV_SVGNumberFromString(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size() && OV_SVGIsWhitespace(text[position])) ++position;
    // The value has passed through float: "0.1" returns the float nearest to it, widened.
    return OV_SVGScanNumber(text, position).value_or(0.0f);
}
