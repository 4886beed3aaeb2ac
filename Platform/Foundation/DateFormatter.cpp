/*
 * Turns a date pattern into a list of fields once, in the constructor, and then walks that list to
 * print or to read. Printing shifts the date by the offset, splits it into a day number and a
 * second of the day, and writes field after field. Reading consumes the text from left to right
 * into a Parsed record, and only when all fields have matched does it check the day, resolve the
 * hour and build the date. Template lookup asks ICU for a locale's pattern and uses the
 * constructor to test whether it can be handled.
 */
#include "Platform/Foundation/DateFormatter.h"

#include "Platform/Foundation/Exception.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace foundation {

namespace {

constexpr std::int64_t secondsPerDay = 86400;
// Dates beyond this are refused before they are cast, which keeps the cast from double to int64 in
// range.
constexpr double kLargestSeconds = 3.2e13; // about a million years

const char* const monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char* const weekdayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Rounds down where plain division rounds toward zero. One second before 1970 is -1, and -1 /
// 86400 would give day 0; this gives day -1, leaving second 86399 of that day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date, and back
// (the era-based method: 400-year cycles of 146097 days starting in March).
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // lets one month formula serve every year. For 1970-01-01 the year becomes 1969, the era 4,
    // the year of the era 369 and the day of the year 306; the sum is 719468, which the last line
    // brings to 0.
    year -= month <= 2;
    std::int64_t era = floorDiv(year, 400);
    std::int64_t yearOfEra = year - era * 400;
    std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct Civil {
    std::int64_t year;
    int month;
    int day;
};

// The inverse of daysFromCivil: it uses the same shift and the same years starting in March, so
// the constants of the two must change together.
Civil civilFromDays(std::int64_t days) {
    days += 719468;
    std::int64_t era = floorDiv(days, 146097);
    std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. The last term is 1 only on the final day of
    // an era, number 146096: without it the division would give year 400 instead of 399.
    std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months are counted from March as 0. Day 306 gives 1532 / 153 = 10, which is January, and the
    // next line gives day 306 - 306 + 1 = 1.
    std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

bool isLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The month must be 1 to 12, since it indexes the table directly.
int daysInMonth(std::int64_t year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The width counts digits and not the sign, so -5 at width 4 is "-0005". A longer number is never
// cut.
std::string padded(std::int64_t value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool matchesIgnoringCase(std::string_view text, std::size_t pos, std::string_view word) {
    // Needs pos to be at most text.size(): the subtraction is unsigned and would wrap around
    // otherwise. The readers keep to this by advancing only past characters they have matched.
    if (text.size() - pos < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lower(text[pos + i]) != lower(word[i])) return false;
    }
    return true;
}

// Index of the name (full, else three-letter abbreviation) at `pos`,
// advancing past it; -1 when none matches.
int readName(std::string_view text, std::size_t& pos, const char* const* names, int count) {
    // Full names are tried before abbreviations; the other way round, "March" would match as "Mar"
    // and leave "ch" to fail the next field.
    for (int abbreviated = 0; abbreviated < 2; ++abbreviated) {
        for (int i = 0; i < count; ++i) {
            std::string_view name = names[i];
            if (abbreviated) name = name.substr(0, 3);
            if (matchesIgnoringCase(text, pos, name)) {
                pos += name.size();
                return i;
            }
        }
    }
    return -1;
}

// Reads between `minDigits` and `maxDigits` digits.
std::optional<std::int64_t> readNumber(std::string_view text, std::size_t& pos, int minDigits, int maxDigits) {
    std::int64_t value = 0;
    int digits = 0;
    // Stops at maxDigits even when more digits follow, leaving them to the next field. On failure
    // pos may already have moved, which does no harm because a failed field ends the whole read.
    while (digits < maxDigits && pos < text.size() && isDigit(text[pos])) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits < minDigits) return std::nullopt;
    return value;
}

// "+hh:mm", "+hhmm" (or "+hh" when `hoursAlone`), or "Z" when `allowZ`.
std::optional<int> readOffset(std::string_view text, std::size_t& pos, bool allowZ, bool hoursAlone) {
    if (pos >= text.size()) return std::nullopt;
    if (text[pos] == 'Z') {
        if (!allowZ) return std::nullopt;
        ++pos;
        return 0;
    }
    if (text[pos] != '+' && text[pos] != '-') return std::nullopt;
    int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    auto hours = readNumber(text, pos, 2, 2);
    if (!hours || *hours > 23) return std::nullopt;
    std::optional<std::int64_t> minutes;
    // Once a colon is there, two minute digits must follow, even where hours may stand alone.
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        minutes = readNumber(text, pos, 2, 2);
        if (!minutes) return std::nullopt;
    } else if (pos < text.size() && isDigit(text[pos])) {
        minutes = readNumber(text, pos, 2, 2);
        if (!minutes) return std::nullopt;
    } else if (!hoursAlone) {
        return std::nullopt;
    }
    if (minutes.value_or(0) > 59) return std::nullopt;
    // The sign applies to hours and minutes together: "-0530" is -(18000 + 1800) = -19800.
    return sign * static_cast<int>(*hours * 3600 + minutes.value_or(0) * 60);
}

std::string formatOffset(int offset, bool colon, bool minutesOptional) {
    // Works on the absolute value so that hours and minutes both come out positive: -19800 is 330
    // minutes, written "-" "05" "30". Seconds within the offset are dropped.
    int minutes = (offset < 0 ? -offset : offset) / 60;
    std::string text = offset < 0 ? "-" : "+";
    text += padded(minutes / 60, 2);
    if (minutesOptional && minutes % 60 == 0) return text;
    if (colon) text += ':';
    return text + padded(minutes % 60, 2);
}

// The full year that two digits stand for: the one within 80 years before
// and 20 years after the current year.
std::int64_t yearFromTwoDigits(std::int64_t twoDigits) {
    double now = Date::now().timeIntervalSince1970();
    std::int64_t currentYear = civilFromDays(floorDiv(static_cast<std::int64_t>(std::floor(now)), secondsPerDay)).year;
    std::int64_t start = currentYear - 80;
    // Starts from the century of the window's first year and moves up one century if the result
    // lies before the window. With 2025 as the current year the window starts at 1945: 50 gives
    // 1950, while 30 gives 1930 and so becomes 2030.
    std::int64_t year = start - (start % 100 + 100) % 100 + twoDigits;
    return year < start ? year + 100 : year;
}

} // namespace

// Collects what the fields say until the whole text is read. The initial values are the defaults
// for fields the pattern lacks, and an empty offset means the formatter's own. Hour and day period
// are kept apart because either can come first in the pattern.
struct DateFormatter::Parsed {
    std::int64_t year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int hour12 = -1; // from h or K, resolved with the day period
    bool hourOfDaySet = false;
    bool pm = false;
    int minute = 0;
    int second = 0;
    double fraction = 0;
    std::optional<int> offset;
};

namespace {

// The locale data's name of a POSIX locale name: "de_DE.UTF-8@euro" is
// "de_DE"; names without a language are "en_US".
std::string localeDataName(std::string_view localeName) {
    std::string name(localeName.substr(0, localeName.find_first_of(".@")));
    for (char& c : name)
        if (c == '-') c = '_';
    if (name.empty() || name == "C" || name == "POSIX") return "en_US";
    return name;
}

// The locale's best pattern for the template's letters; nullopt where the
// locale data has none.
std::optional<std::string> bestPattern(std::string_view dateTemplate, const std::string& locale) {
    // Only letters go to the generator as the skeleton; it supplies the order and the separators
    // itself.
    std::string skeleton;
    for (const char c : dateTemplate)
        if (std::isalpha(static_cast<unsigned char>(c))) skeleton += c;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.c_str()), status));
    if (U_FAILURE(status) || !generator) return std::nullopt;
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    if (U_FAILURE(status) || pattern.isEmpty()) return std::nullopt;
    std::string text;
    pattern.toUTF8String(text);
    return text;
}

// Lets the constructor be the judge, so the set of accepted letters is kept in one place. The
// locale data can answer with fields the constructor refuses by throwing.
bool isReadablePattern(const std::string& pattern) {
    try {
        DateFormatter formatter(pattern);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

std::string DateFormatter::dateFormatFromTemplate(std::string_view dateTemplate, std::string_view localeName) {
    // A locale whose pattern is missing or refused falls through to en_US, and only then does the
    // template come back unchanged.
    for (const std::string& locale : {localeDataName(localeName), std::string("en_US")}) {
        const auto pattern = bestPattern(dateTemplate, locale);
        if (pattern && isReadablePattern(*pattern)) return *pattern;
    }
    return std::string(dateTemplate);
}

DateFormatter::DateFormatter(std::string pattern, int timeZoneOffsetSeconds)
    : pattern_(std::move(pattern)), offset_(timeZoneOffsetSeconds) {
    // Neighbouring literal text is joined into one field with letter 0, whether it was quoted or
    // not.
    auto addLiteral = [this](std::string_view text) {
        if (fields_.empty() || fields_.back().letter != 0) fields_.push_back({});
        fields_.back().literal += text;
    };
    // Reads the member, because the parameter has been moved from by now.
    const std::string& p = pattern_;
    for (std::size_t i = 0; i < p.size();) {
        char c = p[i];
        if (c == '\'') {
            if (i + 1 < p.size() && p[i + 1] == '\'') {
                addLiteral("'");
                i += 2;
                continue;
            }
            std::string quoted;
            std::size_t j = i + 1;
            // Inside quotes a doubled quote stands for one quote and a single one ends the text:
            // "h 'o''clock'" becomes the field h and the literal " o'clock".
            for (;; ++j) {
                if (j >= p.size())
                    throw Exception(InvalidArgumentException, "unterminated quote in date format \"" + p + "\"");
                if (p[j] != '\'') {
                    quoted += p[j];
                } else if (j + 1 < p.size() && p[j + 1] == '\'') {
                    quoted += '\'';
                    ++j;
                } else {
                    break;
                }
            }
            addLiteral(quoted);
            i = j + 1;
        } else if (isLetter(c)) {
            // A run of one letter makes one field, and its length selects the form to print and
            // the digits to read.
            std::size_t j = i;
            while (j < p.size() && p[j] == c) ++j;
            int count = static_cast<int>(j - i);
            static constexpr std::string_view supported = "yMLdHhKkmsSaEZXx";
            bool valid = supported.find(c) != std::string_view::npos;
            if ((c == 'M' || c == 'L' || c == 'E') && count > 4) valid = false;
            if ((c == 'd' || c == 'H' || c == 'h' || c == 'K' || c == 'k' || c == 'm' || c == 's') && count > 2)
                valid = false;
            if ((c == 'a' || c == 'X' || c == 'x') && count > 3) valid = false;
            if (c == 'Z' && count > 5) valid = false;
            if (!valid)
                throw Exception(InvalidArgumentException,
                                "unsupported field \"" + p.substr(i, j - i) + "\" in date format \"" + p + "\"");
            // L is stored as M, so printing and reading need only the one case.
            fields_.push_back({c == 'L' ? 'M' : c, count, {}});
            i = j;
        } else {
            // Bytes outside ASCII arrive here one at a time and join the same literal, so a UTF-8
            // separator in a pattern comes out whole.
            addLiteral(std::string_view(&p[i], 1));
            ++i;
        }
    }
}

const DateFormatter& DateFormatter::mediumTime() {
    // Built on the first call; the language makes that initialisation happen once even when
    // several threads arrive together.
    static const DateFormatter formatter("h:mm:ss a");
    return formatter;
}

const DateFormatter& DateFormatter::shortDateTime() {
    static const DateFormatter formatter("M/d/yy, h:mm a");
    return formatter;
}

std::string DateFormatter::stringFromDate(Date date) const {
    // Shifting by the offset first lets all fields be computed as if in UTC; the zone fields print
    // the offset separately.
    double seconds = date.timeIntervalSince1970() + offset_;
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLargestSeconds) return {};
    // Floor, not truncation, keeps the fraction positive before 1970: -0.25 is second -1 plus .75.
    auto whole = static_cast<std::int64_t>(std::floor(seconds));
    // Microseconds, rounded: a stored .123 is 0.12299999... and must still
    // print as 123.
    auto micros = static_cast<std::int64_t>(std::llround((seconds - std::floor(seconds)) * 1e6));
    // A fraction such as .9999997 rounds up to a full second, which has to carry before the day
    // and time are split; otherwise the fraction would print seven digits' worth.
    if (micros == 1000000) {
        ++whole;
        micros = 0;
    }
    std::int64_t days = floorDiv(whole, secondsPerDay);
    int secondOfDay = static_cast<int>(whole - days * secondsPerDay);
    Civil civil = civilFromDays(days);
    int hour = secondOfDay / 3600;

    std::string out;
    for (const Field& f : fields_) {
        switch (f.letter) {
        case 0: out += f.literal; break;
        // The added 100 keeps the two digits from going negative for years before 0: -1 prints as
        // 99.
        case 'y': out += f.count == 2 ? padded((civil.year % 100 + 100) % 100, 2) : padded(civil.year, f.count); break;
        case 'M':
            if (f.count <= 2) out += padded(civil.month, f.count);
            else
                out +=
                    std::string_view(monthNames[civil.month - 1]).substr(0, f.count == 3 ? 3 : std::string_view::npos);
            break;
        case 'd': out += padded(civil.day, f.count); break;
        case 'H': out += padded(hour, f.count); break;
        // Both midnight and noon are 12 here, while K writes them as 0 and k writes midnight as
        // 24.
        case 'h': out += padded(hour % 12 == 0 ? 12 : hour % 12, f.count); break;
        case 'K': out += padded(hour % 12, f.count); break;
        case 'k': out += padded(hour == 0 ? 24 : hour, f.count); break;
        case 'm': out += padded(secondOfDay / 60 % 60, f.count); break;
        case 's': out += padded(secondOfDay % 60, f.count); break;
        case 'S': {
            std::string digits = padded(micros, 6);
            // Cuts or extends the six digits to the field's length: 123000 prints as "1" for S and
            // as "12300000" for eight of them.
            digits.resize(static_cast<std::size_t>(f.count), '0');
            out += digits;
            break;
        }
        case 'a': out += hour < 12 ? "AM" : "PM"; break;
        case 'E': {
            // The remainder lies between -6 and 6, so adding 11 (4 for Thursday plus a full week)
            // keeps the index positive. Day -1 gives 10 % 7 = 3, Wednesday.
            std::string_view name = weekdayNames[(days % 7 + 11) % 7]; // 1970-01-01 was a Thursday
            out += f.count == 4 ? name : name.substr(0, 3);
            break;
        }
        case 'Z':
            if (f.count <= 3) out += formatOffset(offset_, false, false);
            else if (f.count == 4) out += offset_ == 0 ? "GMT" : "GMT" + formatOffset(offset_, true, false);
            else out += offset_ == 0 ? "Z" : formatOffset(offset_, true, false);
            break;
        case 'X':
        case 'x':
            // Only X has the short "Z"; x at offset 0 prints "+00". One letter leaves out the
            // minutes when they are zero, so an offset of 19800 still prints "+0530".
            if (f.letter == 'X' && offset_ == 0) out += 'Z';
            else out += formatOffset(offset_, f.count == 3, f.count == 1);
            break;
        }
    }
    return out;
}

// Tells parseField whether the next field starts with digits. Month names, weekdays, day periods,
// zones and literals do not count, so a number before them may vary in length.
bool DateFormatter::isNumeric(const Field& field) const {
    switch (field.letter) {
    case 'M': return field.count <= 2;
    case 'y':
    case 'd':
    case 'H':
    case 'h':
    case 'K':
    case 'k':
    case 'm':
    case 's':
    case 'S': return true;
    default: return false;
    }
}

bool DateFormatter::parseField(std::size_t index, std::string_view text, std::size_t& pos, Parsed& parsed) const {
    const Field& f = fields_[index];
    // A field followed directly by a number field takes exactly its width.
    bool abutting = index + 1 < fields_.size() && isNumeric(fields_[index + 1]);
    int minDigits = f.count >= 2 || abutting ? f.count : 1;
    int maxDigits = f.count >= 2 || abutting ? f.count : (f.letter == 'y' ? 9 : 2);

    auto number = [&](int low, int high, int& out) {
        auto value = readNumber(text, pos, minDigits, maxDigits);
        if (!value || *value < low || *value > high) return false;
        out = static_cast<int>(*value);
        return true;
    };

    switch (f.letter) {
    case 0:
        // Near the end of the text the piece is shorter than the literal, so the comparison fails
        // without reading past the end.
        if (text.substr(pos, f.literal.size()) != f.literal) return false;
        pos += f.literal.size();
        return true;
    case 'y': {
        auto value = readNumber(text, pos, minDigits, maxDigits);
        if (!value) return false;
        parsed.year = f.count == 2 ? yearFromTwoDigits(*value) : *value;
        return true;
    }
    case 'M':
        if (f.count <= 2) return number(1, 12, parsed.month);
        // readName gives -1 for no match, which becomes month 0 and fails on the next line.
        parsed.month = readName(text, pos, monthNames, 12) + 1;
        return parsed.month > 0;
    case 'd': return number(1, 31, parsed.day);
    case 'H': parsed.hourOfDaySet = true; return number(0, 23, parsed.hour);
    case 'k': {
        parsed.hourOfDaySet = true;
        if (!number(1, 24, parsed.hour)) return false;
        // Hour 24 is midnight at the start of the same day, not of the next one.
        parsed.hour %= 24;
        return true;
    }
    case 'h': {
        if (!number(1, 12, parsed.hour12)) return false;
        // 12 becomes 0, so that adding 12 for PM makes 12 PM noon and 12 AM midnight.
        parsed.hour12 %= 12;
        return true;
    }
    case 'K': return number(0, 11, parsed.hour12);
    case 'm': return number(0, 59, parsed.minute);
    case 's': return number(0, 59, parsed.second);
    case 'S': {
        std::size_t start = pos;
        // Before another number field the digits must match the field's length exactly; elsewhere
        // the whole run of digits is taken.
        int width = abutting ? f.count : INT32_MAX;
        while (pos < text.size() && isDigit(text[pos]) && static_cast<int>(pos - start) < width) ++pos;
        if (pos == start || (abutting && static_cast<int>(pos - start) != width)) return false;
        // Each digit weighs a tenth of the one before: "25" is 2 * 0.1 + 5 * 0.01. Digits left out
        // of the sum have still been consumed.
        double scale = 0.1;
        parsed.fraction = 0;
        // Digits past the ninth are below a date's precision.
        for (std::size_t i = start; i < pos && i < start + 9; ++i, scale /= 10)
            parsed.fraction += (text[i] - '0') * scale;
        return true;
    }
    case 'a':
        if (matchesIgnoringCase(text, pos, "AM")) parsed.pm = false;
        else if (matchesIgnoringCase(text, pos, "PM")) parsed.pm = true;
        else return false;
        pos += 2;
        return true;
    case 'E': return readName(text, pos, weekdayNames, 7) >= 0;
    case 'Z':
        // "GMT" alone means offset 0, and a sign after it must start a full offset. Text without
        // "GMT" falls through to the plain offset forms, so ZZZZ also reads "+01:00" and "Z".
        if (f.count == 4 && text.substr(pos, 3) == "GMT") {
            pos += 3;
            parsed.offset = 0;
            if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
                parsed.offset = readOffset(text, pos, false, false);
            }
            return parsed.offset.has_value();
        }
        parsed.offset = readOffset(text, pos, true, false);
        return parsed.offset.has_value();
    case 'X':
    case 'x': parsed.offset = readOffset(text, pos, f.letter == 'X', f.count == 1); return parsed.offset.has_value();
    }
    return false;
}

std::optional<Date> DateFormatter::dateFromString(std::string_view text) const {
    Parsed parsed;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (!parseField(i, text, pos, parsed)) return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    // Waits until all fields are read, since the year or month may follow the day. Without a year
    // field the default 2000, a leap year, lets February 29 pass.
    if (parsed.day > daysInMonth(parsed.year, parsed.month)) return std::nullopt;
    // An hour of the day wins over a 12-hour one when the pattern has both. Without a day period
    // the hour counts as AM.
    if (!parsed.hourOfDaySet && parsed.hour12 >= 0) parsed.hour = parsed.hour12 + (parsed.pm ? 12 : 0);

    std::int64_t days = daysFromCivil(parsed.year, parsed.month, parsed.day);
    // The fields are local time, so the offset is subtracted to reach UTC: 01:00 at +01:00 is
    // 00:00. An offset in the text replaces the formatter's own.
    std::int64_t seconds = days * secondsPerDay + parsed.hour * 3600 + parsed.minute * 60 + parsed.second -
                           parsed.offset.value_or(offset_);
    return Date(static_cast<double>(seconds) + parsed.fraction);
}

} // namespace foundation
