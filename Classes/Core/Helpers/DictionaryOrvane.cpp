/*
 * The getters find a key's value through ovd_valueForKey and pass it to the matching kind test in
 * ObjectOVHelpers, so a non-dictionary, an absent key and a value of the wrong kind all end in the
 * same empty result. Float and boolean reads build on ovd_numberForKey, and dates on
 * ovd_stringForKey, so they inherit those rules. Nested dictionaries and arrays come back as
 * pointers into the caller's JSON, not as copies.
 */
#include "Classes/Core/Helpers/DictionaryOrvane.h"

#include "Classes/Core/Helpers/ObjectOVHelpers.h"
#include "Platform/Foundation/ISO8601DateFormatter.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>

const foundation::JSON* ovd_valueForKey(const foundation::JSON& dictionary, const std::string& key) {
    if (!dictionary.is_object()) return nullptr;
    auto found = dictionary.find(key);
    // The pointer aims into the dictionary, so it must not outlive it or a change to that entry. A
    // key holding JSON null gives a non-null pointer, and the typed getters then reject the value
    // by its kind.
    return found == dictionary.end() ? nullptr : &*found;
}

namespace {
const foundation::JSON* valueForKey(const foundation::JSON& dictionary, const std::string& key) {
    return ovd_valueForKey(dictionary, key);
}
} // namespace

std::optional<std::string> ovd_fullStringForKey(const foundation::JSON& dictionary, const std::string& key) {
    const auto* value = valueForKey(dictionary, key);
    return value ? ov_asFullString(*value) : std::nullopt;
}

std::optional<double> ovd_floatForKey(const foundation::JSON& dictionary, const std::string& key) {
    auto number = ovd_numberForKey(dictionary, key);
    if (!number) return std::nullopt;
    // Beyond single precision a value would turn infinite: it is no number the
    // service sends, and an infinite size or position spoils every use.
    if (std::fabs(*number) > std::numeric_limits<float>::max()) return std::nullopt;
    // The round trip drops digits a float cannot hold: 0.1 comes back as about 0.100000001, so it
    // no longer equals the double 0.1.
    return static_cast<double>(static_cast<float>(*number));
}

bool ovd_boolForKey(const foundation::JSON& dictionary, const std::string& key) {
    // A missing key or a string counts as 0 and reads as false, even the text "true"; 0.5 and -1
    // read as true.
    return ovd_numberForKey(dictionary, key).value_or(0) != 0;
}

std::optional<std::string> ov_identifierText(const foundation::JSON* value) {
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number_integer()) return value->dump();
    if (value->is_number_float()) {
        char text[32];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, so 17.0 gives "17", the same as the integer 17. It adds no terminator, hence the
        // end pointer below.
        auto [end, error] = std::to_chars(text, text + sizeof text, value->get<double>());
        if (error != std::errc()) return std::nullopt;
        return std::string(text, end);
    }
    return std::nullopt;
}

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
    // Built on the first call that finds a text, then shared by later calls; the language
    // guarantees that threads racing here build it once.
    static const foundation::ISO8601DateFormatter formatter;
    return formatter.dateFromString(*text);
}
