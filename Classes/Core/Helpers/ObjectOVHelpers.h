#pragma once

// Typed reads of decoded JSON values: each gives the value when it is of the
// named kind and none otherwise, so server JSON with a missing or mistyped
// field falls back to a default instead of failing.

#include "Platform/Foundation/JSON.h"

#include <cstddef>
#include <optional>
#include <string>

// The longest name of a placemark, its type or a map or building the kit
// keeps from the editor service, in bytes. The longest place names in use
// run to a few hundred bytes of UTF-8; a longer text is a broken or hostile
// record, which would otherwise be kept and laid out whole.
inline constexpr std::size_t OVMaximumNameLength = 1024;

// A number; JSON booleans read as 1 and 0.
std::optional<double> ov_asNumber(const foundation::JSON& value);
std::optional<std::string> ov_asString(const foundation::JSON& value);
// A string with at least one character.
std::optional<std::string> ov_asFullString(const foundation::JSON& value);
// A string cut to OVMaximumNameLength bytes (at a character boundary,
// ending in "…").
std::optional<std::string> ov_asName(const foundation::JSON& value);
const foundation::JSON* ov_asArray(const foundation::JSON& value);
const foundation::JSON* ov_asDictionary(const foundation::JSON& value);
