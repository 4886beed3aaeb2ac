#include "Platform/Foundation/NumberFormatter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace foundation {

namespace {

// `value` with exactly `digits` fraction digits, in the C locale's digits.
std::string fixedDigits(double value, int digits) {
    std::string number(std::size_t(std::snprintf(nullptr, 0, "%.*f", digits, value)), '\0');
    std::snprintf(number.data(), number.size() + 1, "%.*f", digits, value);
    return number;
}

// "1234567" grouped by threes from the right.
std::string grouped(const std::string& digits, const std::string& separator) {
    std::string result;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) result += separator;
        result += digits[i];
    }
    return result;
}

} // namespace

void NumberFormatter::setMaximumFractionDigits(int digits) { maximumFractionDigits_ = std::clamp(digits, 0, 15); }

std::optional<std::string> NumberFormatter::stringFromNumber(double value) const {
    if (!std::isfinite(value)) return std::nullopt;
    // nearbyint rounds halves to even; + 0.0 turns -0 into 0. A value too
    // large to scale has no fraction to round.
    const double scale = std::pow(10.0, maximumFractionDigits_);
    const double scaled = value * scale;
    const double rounded = std::isfinite(scaled) ? std::nearbyint(scaled) / scale + 0.0 : value;
    const std::string number = fixedDigits(std::fabs(rounded), maximumFractionDigits_);

    const std::size_t point = number.find('.');
    std::string whole = number.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : number.substr(point + 1);
    fraction.erase(fraction.find_last_not_of('0') + 1);

    const Locale::NumberSymbols symbols = this->symbols();
    std::string text = rounded < 0 ? "-" : "";
    text += usesGroupingSeparator_ ? grouped(whole, symbols.groupingSeparator) : whole;
    if (!fraction.empty()) text += symbols.decimalSeparator + fraction;
    return text;
}

} // namespace foundation
