#pragma once

#include <optional>
#include <string>

namespace foundation {

// Writes a time interval in the abbreviated unit style ("1d 3h", "5m"):
// from the largest allowed unit that is not zero once the interval is cut
// to whole units, at most maximumUnitCount units in a row, the ones that are
// zero left out ("1d 5m" for a day and five minutes with three units). An
// interval shorter than the smallest allowed unit is "0" of that unit; a
// negative one starts with "-". By default every unit from days to seconds
// is allowed and one is written ("1d", "2h", "59m", "0s", "-1m").
// Immutable once made; safe from any number of threads.
class DateComponentsFormatter {
public:
    // The platform's calendar unit bits.
    enum Unit : unsigned { Day = 16, Hour = 32, Minute = 64, Second = 128 };

    DateComponentsFormatter() = default;
    DateComponentsFormatter(unsigned allowedUnits, int maximumUnitCount)
        : allowedUnits_(allowedUnits), maximumUnitCount_(maximumUnitCount) {}

    unsigned allowedUnits() const { return allowedUnits_; }
    int maximumUnitCount() const { return maximumUnitCount_; }

    // nullopt for an interval that is not finite, or without allowed units.
    std::optional<std::string> stringFromTimeInterval(double seconds) const;

private:
    unsigned allowedUnits_ = Day | Hour | Minute | Second;
    int maximumUnitCount_ = 1;
};

} // namespace foundation
