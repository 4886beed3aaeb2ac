#pragma once

#include <optional>
#include <string>

namespace foundation {

// Units a length can be written in, in the platform's numbering.
enum class LengthFormatterUnit {
    Meter = 11,
    Foot = 1282,
};

// Writes a length as a plain number (no grouping separators; halves round
// to the even neighbour) and the unit's abbreviation after a space
// ("12 m", "33 ft"). Stateless once configured; safe to share for reading.
class LengthFormatter {
public:
    static constexpr double MetersPerFoot = 0.3048;

    // 0 by default: whole units.
    int maximumFractionDigits() const { return maximumFractionDigits_; }
    // Kept within 0 to 15.
    void setMaximumFractionDigits(int digits);

    // nullopt for a value that is not finite.
    std::optional<std::string> stringFromValue(double value, LengthFormatterUnit unit) const;

    // The unit's abbreviation: "m", "ft".
    static std::string unitSymbol(LengthFormatterUnit unit);

private:
    int maximumFractionDigits_ = 0;
};

} // namespace foundation
