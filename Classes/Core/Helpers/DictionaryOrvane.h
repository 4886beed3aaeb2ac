#pragma once

// Typed getters on JSON dictionaries: the value for a key when the
// dictionary is one, has the key and the value is of the named kind; none
// otherwise.

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/JSON.h"

#include <optional>
#include <string>

const foundation::JSON* ovd_dictionaryForKey(const foundation::JSON& dictionary, const std::string& key);
std::optional<std::string> ovd_stringForKey(const foundation::JSON& dictionary, const std::string& key);
const foundation::JSON* ovd_arrayForKey(const foundation::JSON& dictionary, const std::string& key);
std::optional<double> ovd_numberForKey(const foundation::JSON& dictionary, const std::string& key);
// The value for a key of a dictionary, or nullptr.
const foundation::JSON* ovd_valueForKey(const foundation::JSON& dictionary, const std::string& key);
// A string with at least one character.
std::optional<std::string> ovd_fullStringForKey(const foundation::JSON& dictionary, const std::string& key);
// A number read as the service sends it, in single precision; none for a
// value beyond single precision's range.
std::optional<double> ovd_floatForKey(const foundation::JSON& dictionary, const std::string& key);
// A number or boolean that is not zero.
bool ovd_boolForKey(const foundation::JSON& dictionary, const std::string& key);
// The text of an identifier value: a string as it is, a number in decimal
// ("17", "17.5"); none for anything else.
std::optional<std::string> ov_identifierText(const foundation::JSON* value);
// JSON and property lists carry dates as ISO 8601 text.
std::optional<foundation::Date> ovd_dateForKey(const foundation::JSON& dictionary, const std::string& key);
