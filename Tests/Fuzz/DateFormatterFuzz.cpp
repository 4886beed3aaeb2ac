// libFuzzer target for reading dates: the input text is read with every
// pattern the kit reads outside text with (and a few that use the other
// pattern letters), and with the ISO 8601 formatter. A date read prints as
// text that reads back as the same date (to the printed precision when the
// pattern has a fraction of a second), and printing whole seconds is stable
// from then on.

#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/ISO8601DateFormatter.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <cmath>
#include <string_view>
#include <vector>

namespace {

using foundation::Date;
using foundation::DateFormatter;
using fuzzing::check;

struct Pattern {
    const char* text;
    int offsetSeconds;
};

const Pattern kPatterns[] = {
    // Read by the kit.
    {"yyyy-MM-dd'T'HH:mm:ss", 0},
    {"yyyy-MM-dd'T'HH:mm:ss.S", 0},
    {"yyyy-MM-dd'T'HH:mm:ssZ", 0},
    {"yyyy-MM-dd'T'HH:mm:ss.SZ", 0},
    {"yyyy-MM-dd'T'HH:mm:ss.SSSS", 0},
    {"h:mm:ss a", 0},
    {"M/d/yy, h:mm a", 0},
    // The other letters and field widths.
    {"EEEE, MMMM d, y K:mm a ZZZZ", 3600},
    {"EEE, dd MMM yyyy kk:mm:ss ZZZZZ", -19800},
    {"yyMMddHHmmssSSS", 0},
    {"y-M-d H:m:s.SS xxx", 7200},
    {"LLL''yy 'at' hh:mm X", 0},
};

const std::vector<DateFormatter>& formatters() {
    static const std::vector<DateFormatter> all = [] {
        std::vector<DateFormatter> list;
        for (const Pattern& pattern : kPatterns) list.emplace_back(pattern.text, pattern.offsetSeconds);
        return list;
    }();
    return all;
}

template <class Formatter>
void checkRoundTrip(const Formatter& formatter, std::string_view text, bool fractional) {
    auto date = formatter.dateFromString(text);
    if (!date) return;
    check(std::isfinite(date->timeIntervalSince1970()), "a date read is finite");
    std::string printed = formatter.stringFromDate(*date);
    if (printed.empty()) return; // too far from 1970 to print
    auto again = formatter.dateFromString(printed);
    check(again.has_value(), "a printed date reads back");
    double difference = std::fabs(again->timeIntervalSince1970() - date->timeIntervalSince1970());
    check(fractional ? difference < 1 : difference == 0, "a printed date reads back as the same date");
    // A fraction is stored in a double's spare bits, which far from 1970 are
    // too few to print it the same twice.
    if (!fractional) check(formatter.stringFromDate(*again) == printed, "printing a date read back is stable");
}

} // namespace

ORVANE_FUZZ_TARGET(DateFormatter) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::size_t i = 0; i < std::size(kPatterns); ++i)
        checkRoundTrip(formatters()[i], text, std::string_view(kPatterns[i].text).find('S') != std::string_view::npos);

    static const foundation::ISO8601DateFormatter whole;
    static const foundation::ISO8601DateFormatter fractional = [] {
        foundation::ISO8601DateFormatter formatter;
        formatter.setWithFractionalSeconds(true);
        return formatter;
    }();
    checkRoundTrip(whole, text, false);
    checkRoundTrip(fractional, text, true);
    return 0;
}
