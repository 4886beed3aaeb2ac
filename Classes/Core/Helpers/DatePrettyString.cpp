/*
 * Expresses a date as its distance from now, or as short display text. The distance is absolute,
 * so a future date reads like a past one.
 */
#include "Classes/Core/Helpers/DatePrettyString.h"

#include "Classes/Core/Helpers/DateOrvaneHelpers.h"

#include <cmath>

std::int64_t ov_secondsAgo(foundation::Date date) {
    return static_cast<std::int64_t>(std::fabs(date.timeIntervalSinceNow()));
}

// Each unit truncates the smaller one: 7199 seconds give 119 minutes and 1 hour.
std::int64_t ov_minutesAgo(foundation::Date date) { return ov_secondsAgo(date) / 60; }
std::int64_t ov_hoursAgo(foundation::Date date) { return ov_minutesAgo(date) / 60; }
std::int64_t ov_daysAgo(foundation::Date date) { return ov_hoursAgo(date) / 24; }

std::string ov_toTimeAgoString(foundation::Date date) {
    return ov_abbreviatedDateComponentsFormatter()
        .stringFromTimeInterval(static_cast<double>(ov_secondsAgo(date)))
        .value_or("");
}

std::string ov_toDisplayString(foundation::Date date) { return ov_shortFormatDateFormatter().stringFromDate(date); }
