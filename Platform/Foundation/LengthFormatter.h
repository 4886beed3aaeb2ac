#pragma once

#include "Platform/Foundation/NumberFormatter.h"

#include <optional>
#include <string>

namespace foundation {

// Units a length can be written in, in the platform's numbering.
enum class LengthFormatterUnit {
    Meter = 11,
    Foot = 1282,
};

// Writes a length as its number (see NumberFormatter: rounded, grouped as
// the user's locale groups numbers) and the unit's abbreviation after a
// space ("12 m", "1,250 ft"). Stateless once configured; safe to share for
// reading.
class LengthFormatter {
public:
    static constexpr double MetersPerFoot = 0.3048;

    // How the number is written; whole units by default.
    const NumberFormatter& numberFormatter() const { return numberFormatter_; }
    NumberFormatter& numberFormatter() { return numberFormatter_; }
    int maximumFractionDigits() const { return numberFormatter_.maximumFractionDigits(); }
    // Kept within 0 to 15.
    void setMaximumFractionDigits(int digits) { numberFormatter_.setMaximumFractionDigits(digits); }

    // nullopt for a value that is not finite.
    std::optional<std::string> stringFromValue(double value, LengthFormatterUnit unit) const;

    // The unit's abbreviation: "m", "ft".
    static std::string unitSymbol(LengthFormatterUnit unit);

private:
    NumberFormatter numberFormatter_;
};

} // namespace foundation
