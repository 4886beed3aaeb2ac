#pragma once

// Typed reads of decoded JSON values: each gives the value when it is of the
// named kind and none otherwise, so server JSON with a missing or mistyped
// field falls back to a default instead of failing.

#include "Platform/Foundation/JSON.h"

#include <optional>
#include <string>

// A number; JSON booleans read as 1 and 0.
std::optional<double> ov_asNumber(const foundation::JSON& value);
std::optional<std::string> ov_asString(const foundation::JSON& value);
// A string with at least one character.
std::optional<std::string> ov_asFullString(const foundation::JSON& value);
const foundation::JSON* ov_asArray(const foundation::JSON& value);
const foundation::JSON* ov_asDictionary(const foundation::JSON& value);
