#pragma once

// Date helpers for the editor service's timestamps. The shared formatters
// read and write fixed patterns in UTC, independently of the machine's
// locale and calendar, and are safe to use from any thread.

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/DateComponentsFormatter.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/ISO8601DateFormatter.h"

#include <optional>
#include <string_view>

const foundation::DateFormatter& ov_timestampDateFormatter();                     // yyyy-MM-dd'T'HH:mm:ss
const foundation::DateFormatter& ov_timestampWithMillisecondsDateFormatter();     // yyyy-MM-dd'T'HH:mm:ss.S
const foundation::DateFormatter& ov_longTimestampDateFormatter();                 // yyyy-MM-dd'T'HH:mm:ssZ
const foundation::DateFormatter& ov_longTimestampWithMillisecondsDateFormatter(); // yyyy-MM-dd'T'HH:mm:ss.SZ
const foundation::ISO8601DateFormatter& iso8601DateFormatter();
// The server timestamps of locations and sharing: yyyy-MM-dd'T'HH:mm:ss.SSSS, UTC.
const foundation::DateFormatter& ov_serverTimestampDateFormatter();
const foundation::DateFormatter& ov_mediumTimeDateFormatter();
const foundation::DateFormatter& ov_shortFormatDateFormatter();
const foundation::DateComponentsFormatter& ov_abbreviatedDateComponentsFormatter();

// The date of an editor timestamp: the formats above are tried in a fixed
// order and the first that reads the text decides; a text without a zone is
// UTC. None when no format reads it.
std::optional<foundation::Date> ov_dateFromEditorTimestampString(std::string_view text);
// The date as "yyyy-MM-dd'T'HH:mm:ss+0000".
std::string ov_editorStringFromDate(foundation::Date date);
// Strictly earlier.
inline bool ov_isBefore(foundation::Date date, foundation::Date other) { return date < other; }
