#include "Platform/Foundation/LengthFormatter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

namespace foundation {

namespace {

// Trailing zeros of the fraction go, and the point with them.
std::string trimFraction(std::string number) {
    if (number.find('.') == std::string::npos) return number;
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    return number;
}

} // namespace

// Beyond 15 digits a double has no more to show.
void LengthFormatter::setMaximumFractionDigits(int digits) { maximumFractionDigits_ = std::clamp(digits, 0, 15); }

std::optional<std::string> LengthFormatter::stringFromValue(double value, LengthFormatterUnit unit) const {
    if (!std::isfinite(value)) return std::nullopt;
    const double scale = std::pow(10.0, maximumFractionDigits_);
    // nearbyint rounds halves to even; + 0.0 turns -0 into 0. A value too
    // large to scale has no fraction to round.
    const double scaled = value * scale;
    const double rounded = std::isfinite(scaled) ? std::nearbyint(scaled) / scale + 0.0 : value;
    std::string number(std::size_t(std::snprintf(nullptr, 0, "%.*f", maximumFractionDigits_, rounded)), '\0');
    std::snprintf(number.data(), number.size() + 1, "%.*f", maximumFractionDigits_, rounded);
    return trimFraction(std::move(number)) + " " + unitSymbol(unit);
}

std::string LengthFormatter::unitSymbol(LengthFormatterUnit unit) {
    switch (unit) {
    case LengthFormatterUnit::Meter: return "m";
    case LengthFormatterUnit::Foot: return "ft";
    }
    return "";
}

} // namespace foundation
