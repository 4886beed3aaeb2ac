#pragma once

#include <optional>
#include <string>
#include <string_view>

// Cutting text at a marker, for the Socket.IO frame reader.

// `text` from the first occurrence of `marker` on, marker included; nullopt
// when the marker does not occur.
std::optional<std::string> sio_substringFromString(std::string_view text, std::string_view marker);
// `text` up to the first occurrence of `marker`, marker excluded; the whole
// text when it does not occur.
std::string sio_substringToString(std::string_view text, std::string_view marker);
// `text` up to and including the first character of the last occurrence of
// `marker`; the whole text when it does not occur.
std::string sio_substringToLastOccuranceOfString(std::string_view text, std::string_view marker);

// Kept for the kit's start-up code, which calls it; it does nothing.
void NSStringSIOCategoriesInclude();
