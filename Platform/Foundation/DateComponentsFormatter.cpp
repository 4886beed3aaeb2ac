/*
 * Splits a duration into units by dividing from the largest allowed unit down, each step handing
 * its remainder to the next. The sign is set aside first and put back at the end, so flooring cuts
 * negative intervals toward zero too.
 */
#include "Platform/Foundation/DateComponentsFormatter.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace foundation {

namespace {

struct UnitLength {
    DateComponentsFormatter::Unit unit;
    double seconds;
    const char* symbol;
};

// Must stay ordered from largest to smallest: the remainder is handed down in this order, and the
// last allowed entry names the unit of a zero result.
constexpr UnitLength kUnits[] = {{DateComponentsFormatter::Day, 86400, "d"},
                                 {DateComponentsFormatter::Hour, 3600, "h"},
                                 {DateComponentsFormatter::Minute, 60, "m"},
                                 {DateComponentsFormatter::Second, 1, "s"}};

std::string counted(double count, const char* symbol) {
    char number[32];
    std::snprintf(number, sizeof number, "%.0f", count);
    return number + std::string(symbol);
}

} // namespace

std::optional<std::string> DateComponentsFormatter::stringFromTimeInterval(double seconds) const {
    if (!std::isfinite(seconds)) return std::nullopt;
    std::vector<UnitLength> allowed;
    for (const UnitLength& unit : kUnits)
        if (allowedUnits_ & unit.unit) allowed.push_back(unit);
    if (allowed.empty()) return std::nullopt;

    double rest = std::fabs(seconds);
    std::string text;
    int written = 0; // units from the first one that is not zero, zero ones included
    for (const UnitLength& unit : allowed) {
        const double count = std::floor(rest / unit.seconds);
        rest -= count * unit.seconds;
        if (written == 0 && count < 1) continue;
        if (count >= 1) text += (text.empty() ? "" : " ") + counted(count, unit.symbol);
        // With a maximum of 2, 90061 seconds stops at "1d 1h". A maximum of zero or less never
        // equals the count, so it sets no limit.
        if (++written == maximumUnitCount_) break;
    }
    // Returns before the sign is added: -0.5 gives "0s".
    if (text.empty()) return counted(0, allowed.back().symbol);
    return (seconds < 0 ? "-" : "") + text;
}

} // namespace foundation
