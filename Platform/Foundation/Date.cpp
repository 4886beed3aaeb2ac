#include "Platform/Foundation/Date.h"

#include "Platform/Foundation/Clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace foundation {

Date Date::now() { return Clock::current()->now(); }

// The platform's sentinels: 63113904000 s (2000 years) either side of its
// 2001-01-01 reference date.
Date Date::distantFuture() { return Date(64092211200.0); }

Date Date::distantPast() { return Date(-62135769600.0); }

double Date::timeIntervalSinceNow() const { return timeIntervalSince(now()); }

std::string Date::description() const {
    // Beyond about ±3e16 s the year no longer fits gmtime's int.
    constexpr double limit = 1e16;
    double whole = std::floor(seconds_);
    if (!std::isfinite(whole) || std::fabs(whole) > limit) return "(invalid date)";
    std::time_t time = static_cast<std::time_t>(whole);
    std::tm parts{};
    if (gmtime_r(&time, &parts) == nullptr) return "(invalid date)";
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d +0000",
                  static_cast<long long>(parts.tm_year) + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                  parts.tm_min, parts.tm_sec);
    return text;
}

} // namespace foundation
