/*
 * Looks a key up in a JSON dictionary and hands the value to a converter for the requested kind.
 * The getters share one lookup, so a non-object, a missing key and a value of the wrong kind give
 * the caller the same empty answer. Dates go through the string getter first and are then parsed.
 */
#include "Classes/Core/DictionaryOrvane.h"

#include "Classes/Core/ObjectOVHelpers.h"
#include "Platform/Foundation/ISO8601DateFormatter.h"

#include <nlohmann/json.hpp>

namespace {

// The result points into `dictionary`, so it is usable only while that object lives and keeps the
// entry. A key that holds JSON null still gives a non-null pointer here.
const foundation::JSON* valueForKey(const foundation::JSON& dictionary, const std::string& key) {
    if (!dictionary.is_object()) return nullptr;
    auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &*found;
}

} // namespace

const foundation::JSON* ovd_dictionaryForKey(const foundation::JSON& dictionary, const std::string& key) {
    const auto* value = valueForKey(dictionary, key);
    return value ? ov_asDictionary(*value) : nullptr;
}

std::optional<std::string> ovd_stringForKey(const foundation::JSON& dictionary, const std::string& key) {
    const auto* value = valueForKey(dictionary, key);
    return value ? ov_asString(*value) : std::nullopt;
}

const foundation::JSON* ovd_arrayForKey(const foundation::JSON& dictionary, const std::string& key) {
    const auto* value = valueForKey(dictionary, key);
    return value ? ov_asArray(*value) : nullptr;
}

std::optional<double> ovd_numberForKey(const foundation::JSON& dictionary, const std::string& key) {
    const auto* value = valueForKey(dictionary, key);
    return value ? ov_asNumber(*value) : std::nullopt;
}

std::optional<foundation::Date> ovd_dateForKey(const foundation::JSON& dictionary, const std::string& key) {
    auto text = ovd_stringForKey(dictionary, key);
    if (!text) return std::nullopt;
    // Built on the first call and reused by later ones.
    static const foundation::ISO8601DateFormatter formatter;
    return formatter.dateFromString(*text);
}
