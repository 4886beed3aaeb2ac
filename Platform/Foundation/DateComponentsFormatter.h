#pragma once

#include <optional>
#include <string>

namespace foundation {

// Writes a time interval in the abbreviated unit style with one unit: the
// largest of days, hours, minutes and seconds that is not zero once the
// interval is cut to whole units ("1d", "2h", "59m", "0s", "-1m").
// Stateless; safe from any number of threads.
class DateComponentsFormatter {
public:
    // nullopt for an interval that is not finite.
    std::optional<std::string> stringFromTimeInterval(double seconds) const;
};

} // namespace foundation
