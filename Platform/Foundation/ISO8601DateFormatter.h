#pragma once

#include "Platform/Foundation/DateFormatter.h"

namespace foundation {

// The internet date-time form of ISO 8601 (RFC 3339) in UTC:
// "2018-03-01T10:20:30Z", or "2018-03-01T10:20:30.123Z" with fractional
// seconds. Reads "YYYY-MM-DDTHH:MM:SS" followed by "Z", "+HH:MM" or "+HHMM";
// a fraction of a second (any number of digits) is accepted only with
// fractional seconds on, and then also may be left out.
//
// Configure before sharing; const use is safe from any number of threads.
class ISO8601DateFormatter {
public:
    ISO8601DateFormatter();

    bool withFractionalSeconds() const { return withFractionalSeconds_; }
    void setWithFractionalSeconds(bool on) { withFractionalSeconds_ = on; }

    std::string stringFromDate(Date date) const;
    std::optional<Date> dateFromString(std::string_view text) const;

private:
    bool withFractionalSeconds_ = false;
    DateFormatter whole_;
    DateFormatter fractional_;
};

} // namespace foundation
