/*
 * Joins the formatted number and its unit symbol with a space; a number that cannot be formatted
 * gives no text at all.
 */
#include "Platform/Foundation/LengthFormatter.h"

namespace foundation {

std::optional<std::string> LengthFormatter::stringFromValue(double value, LengthFormatterUnit unit) const {
    const auto number = numberFormatter_.stringFromNumber(value);
    if (!number) return std::nullopt;
    return *number + " " + unitSymbol(unit);
}

std::string LengthFormatter::unitSymbol(LengthFormatterUnit unit) {
    switch (unit) {
    case LengthFormatterUnit::Meter: return "m";
    case LengthFormatterUnit::Foot: return "ft";
    }
    // Reached only by values cast from outside the enumerators.
    return "";
}

} // namespace foundation
