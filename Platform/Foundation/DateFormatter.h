#pragma once

#include "Platform/Foundation/Date.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// Converts dates to and from text with a fixed Unicode date pattern, always
// in the POSIX English locale and the Gregorian calendar, at a fixed offset
// from UTC (0 by default). Nothing is taken from the environment.
//
// Pattern letters:
//   y yy yyyy   year (yy: two digits, read within 80 years before and 20
//               after the current date)
//   M MM        month number; MMM "Jan"; MMMM "January" (L is the same)
//   d dd        day of the month
//   H HH        hour 0-23;  h hh hour 1-12 with  a  "AM"/"PM";
//   K KK        hour 0-11;  k kk hour 1-24
//   m mm, s ss  minute, second
//   S...        fraction of a second: printed with as many digits as S's
//               (cut, not rounded); read with any number of digits
//   E EE EEE    weekday "Mon"; EEEE "Monday" (read and ignored)
//   Z ZZ ZZZ    "+0100";  ZZZZ "GMT+01:00";  ZZZZZ "+01:00", "Z" for UTC
//   X XX XXX    "+01" / "+0100" / "+01:00", "Z" for UTC;  x xx xxx likewise
//               without "Z"
//   '...'       literal text; '' is a quote; other characters are literal
// Any other letter is refused with an NSInvalidArgumentException.
//
// Reading is strict: the whole text must match; a field of two or more
// letters takes exactly that many digits, a one-letter field one or two
// (the year up to nine); values must exist (month 1-12, the day within its
// month, hour 0-23, minute and second 0-59). A zone field reads "Z",
// "+01:00" or "+0100" (X and x also "+01"); without one the text is read
// at the formatter's offset. Missing fields default to 2000-01-01 00:00:00.
//
// A formatter never changes after construction and may be used from any
// number of threads at once.
class DateFormatter {
public:
    explicit DateFormatter(std::string pattern, int timeZoneOffsetSeconds = 0);

    // Shared UTC formatters of the platform's styles for the POSIX locale.
    static const DateFormatter& mediumTime();    // "h:mm:ss a"
    static const DateFormatter& shortDateTime(); // "M/d/yy, h:mm a"

    // The pattern that writes the fields of `dateTemplate` (its letters
    // count, their order and the characters between them do not: "MM/dd/yyyy
    // HH:mm:ss") in the order and with the separators of the locale
    // `localeName` ("de_DE.UTF-8", "fr-CA"), from the Unicode locale data:
    // "MM/dd/yyyy, HH:mm:ss" in English of the United States, which names
    // without a language ("C", "POSIX", "") stand for. Always a pattern this
    // formatter reads: the template itself where the locale data offers none.
    static std::string dateFormatFromTemplate(std::string_view dateTemplate, std::string_view localeName);

    const std::string& dateFormat() const { return pattern_; }
    int timeZoneOffsetSeconds() const { return offset_; }

    // The empty string for dates that are not finite or lie more than a
    // million years from 1970.
    std::string stringFromDate(Date date) const;
    std::optional<Date> dateFromString(std::string_view text) const;

private:
    struct Field {
        char letter = 0; // 0 for literal text
        int count = 0;
        std::string literal;
    };
    struct Parsed;

    bool isNumeric(const Field& field) const;
    bool parseField(std::size_t index, std::string_view text, std::size_t& pos, Parsed& parsed) const;

    std::string pattern_;
    int offset_;
    std::vector<Field> fields_;
};

} // namespace foundation
