/*
 * Turns a trigger date into a short age text, using one formatter shared by all calls.
 */
#include "Classes/Diagnostics/OVLastTriggeredString.h"

#include "Platform/Foundation/DateComponentsFormatter.h"

std::string OVLastTriggeredStringForDate(const std::optional<foundation::Date>& date, bool /*detailed*/) {
    if (!date) return "\u2013";
    using Formatter = foundation::DateComponentsFormatter;
    static const Formatter formatter(Formatter::Day | Formatter::Hour | Formatter::Minute, 2);
    // Negated because a past date has a negative interval: 90 seconds ago gives 90, and a future
    // date falls below 60.
    const double elapsed = -date->timeIntervalSinceNow();
    const std::string duration = elapsed < 60 ? "<1 min" : formatter.stringFromTimeInterval(elapsed).value_or("<1 min");
    return duration + " ago";
}
