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
// JSON and property lists carry dates as ISO 8601 text.
std::optional<foundation::Date> ovd_dateForKey(const foundation::JSON& dictionary, const std::string& key);
