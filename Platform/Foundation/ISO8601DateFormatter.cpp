/*
 * Holds two ready patterns that differ only in the fraction of a second: writing picks one by the
 * flag, while reading tries the whole-second pattern first, whatever the flag says.
 */
#include "Platform/Foundation/ISO8601DateFormatter.h"

namespace foundation {

ISO8601DateFormatter::ISO8601DateFormatter()
    : whole_("yyyy-MM-dd'T'HH:mm:ssXXX"), fractional_("yyyy-MM-dd'T'HH:mm:ss.SSSXXX") {}

std::string ISO8601DateFormatter::stringFromDate(Date date) const {
    return (withFractionalSeconds_ ? fractional_ : whole_).stringFromDate(date);
}

std::optional<Date> ISO8601DateFormatter::dateFromString(std::string_view text) const {
    if (auto date = whole_.dateFromString(text)) return date;
    if (withFractionalSeconds_) return fractional_.dateFromString(text);
    return std::nullopt;
}

} // namespace foundation
