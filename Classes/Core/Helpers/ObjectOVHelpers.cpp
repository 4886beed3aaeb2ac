/*
 * Checks a JSON value's kind before reading it, since nlohmann's get throws on a mismatch. Texts
 * and numbers are returned as copies, while arrays and dictionaries are returned as pointers to
 * the value passed in and last only as long as it does.
 */
#include "Classes/Core/Helpers/ObjectOVHelpers.h"

#include <nlohmann/json.hpp>

std::optional<double> ov_asNumber(const foundation::JSON& value) {
    // Booleans need their own branch because is_number is false for them.
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number()) return value.get<double>();
    return std::nullopt;
}

std::optional<std::string> ov_asString(const foundation::JSON& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

std::optional<std::string> ov_asFullString(const foundation::JSON& value) {
    auto text = ov_asString(value);
    if (!text || text->empty()) return std::nullopt;
    return text;
}

std::optional<std::string> ov_asName(const foundation::JSON& value) {
    if (!value.is_string()) return std::nullopt;
    // One byte more than is kept, so that the cut shows.
    return foundation::truncatedText(value.get_ref<const std::string&>().substr(0, OVMaximumNameLength + 1),
                                     OVMaximumNameLength);
}

const foundation::JSON* ov_asArray(const foundation::JSON& value) { return value.is_array() ? &value : nullptr; }

const foundation::JSON* ov_asDictionary(const foundation::JSON& value) { return value.is_object() ? &value : nullptr; }
