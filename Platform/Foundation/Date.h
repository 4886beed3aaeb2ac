#pragma once

#include <compare>
#include <string>

namespace foundation {

// A point in wall-clock time: seconds since 1970-01-01 00:00:00 UTC.
class Date {
public:
    constexpr Date() = default;
    constexpr explicit Date(double secondsSince1970) : seconds_(secondsSince1970) {}

    // The current wall-clock date of the installed Clock.
    static Date now();
    static constexpr Date dateWithTimeIntervalSince1970(double s) { return Date(s); }
    static Date distantFuture();
    static Date distantPast();

    constexpr double timeIntervalSince1970() const { return seconds_; }
    constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
    double timeIntervalSinceNow() const;
    constexpr Date dateByAddingTimeInterval(double s) const { return Date(seconds_ + s); }

    // "2026-12-12 17:29:03 +0000": the standard text form, in UTC.
    std::string description() const;

    constexpr auto operator<=>(const Date&) const = default;
    constexpr bool operator==(const Date&) const = default;

private:
    double seconds_ = 0;
};

} // namespace foundation
