/*
 * Provides shared date formatters and uses them to read and write editor timestamps. The pattern
 * formatters are function-local statics, built once on first use and handed out by reference, so
 * callers share one instance and must not expect a private copy. Reading tries several patterns in
 * turn, while writing uses a single one.
 */
#include "Classes/Core/Helpers/DateOrvaneHelpers.h"

const foundation::DateFormatter& ov_timestampDateFormatter() {
    static const foundation::DateFormatter formatter("yyyy-MM-dd'T'HH:mm:ss");
    return formatter;
}

const foundation::DateFormatter& ov_timestampWithMillisecondsDateFormatter() {
    static const foundation::DateFormatter formatter("yyyy-MM-dd'T'HH:mm:ss.S");
    return formatter;
}

const foundation::DateFormatter& ov_longTimestampDateFormatter() {
    static const foundation::DateFormatter formatter("yyyy-MM-dd'T'HH:mm:ssZ");
    return formatter;
}

const foundation::DateFormatter& ov_longTimestampWithMillisecondsDateFormatter() {
    static const foundation::DateFormatter formatter("yyyy-MM-dd'T'HH:mm:ss.SZ");
    return formatter;
}

const foundation::DateFormatter& ov_serverTimestampDateFormatter() {
    static const foundation::DateFormatter formatter("yyyy-MM-dd'T'HH:mm:ss.SSSS");
    return formatter;
}

const foundation::ISO8601DateFormatter& iso8601DateFormatter() {
    static const foundation::ISO8601DateFormatter formatter;
    return formatter;
}

const foundation::DateFormatter& ov_mediumTimeDateFormatter() { return foundation::DateFormatter::mediumTime(); }

const foundation::DateFormatter& ov_shortFormatDateFormatter() { return foundation::DateFormatter::shortDateTime(); }

const foundation::DateComponentsFormatter& ov_abbreviatedDateComponentsFormatter() {
    static const foundation::DateComponentsFormatter formatter;
    return formatter;
}

// Tries the patterns without a fraction before those with one, each without a zone before its
// zoned form. The ISO 8601 formatter is another type, so it cannot join the list and serves as the
// last resort.
std::optional<foundation::Date> ov_dateFromEditorTimestampString(std::string_view text) {
    for (const auto* formatter :
         {&ov_timestampDateFormatter(), &ov_longTimestampDateFormatter(), &ov_timestampWithMillisecondsDateFormatter(),
          &ov_longTimestampWithMillisecondsDateFormatter()}) {
        if (auto date = formatter->dateFromString(text)) return date;
    }
    return iso8601DateFormatter().dateFromString(text);
}

// The pattern has no fraction, so parts of a second are lost in the text.
std::string ov_editorStringFromDate(foundation::Date date) {
    return ov_longTimestampDateFormatter().stringFromDate(date);
}
