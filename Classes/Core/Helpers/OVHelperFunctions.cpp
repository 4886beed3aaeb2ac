/*
 * Small tests and reads on loosely typed values that answer a wrong kind with an empty text or
 * false instead of an exception.
 */
#include "Classes/Core/Helpers/OVHelperFunctions.h"

#include <nlohmann/json.hpp>

std::string ov_coerceString(const foundation::JSON& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

bool ov_isStringWithAnyText(const std::string& value) {
    // " \n" and "" give false, " a " gives true. Only ASCII whitespace is listed, so a no-break
    // space counts as text.
    return value.find_first_not_of(" \t\n\r\v\f") != std::string::npos;
}

bool ov_isStringWithAnyText(const foundation::JSON& value) {
    // The kind test must come first, because get_ref throws on a value that is not a string.
    return value.is_string() && ov_isStringWithAnyText(value.get_ref<const std::string&>());
}

bool ov_isArrayWithAnyItems(const foundation::JSON& value) { return value.is_array() && !value.empty(); }

bool OV_NSEqualObjects(const std::shared_ptr<const foundation::Object>& a,
                       const std::shared_ptr<const foundation::Object>& b) {
    return foundation::objectsEqual(a.get(), b.get());
}
