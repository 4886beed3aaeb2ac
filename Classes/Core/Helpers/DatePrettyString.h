#pragma once

// How long ago (or ahead) a date is, measured against the clock's now.
// Each unit is the previous one divided and rounded down.

#include "Platform/Foundation/Date.h"

#include <cstdint>
#include <string>

std::int64_t ov_secondsAgo(foundation::Date date);
std::int64_t ov_minutesAgo(foundation::Date date);
std::int64_t ov_hoursAgo(foundation::Date date);
std::int64_t ov_daysAgo(foundation::Date date);
// The largest non-zero unit, abbreviated ("2m", "3h").
std::string ov_toTimeAgoString(foundation::Date date);
// The date in the short date-and-time style.
std::string ov_toDisplayString(foundation::Date date);
