#pragma once

#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

#include <memory>
#include <string>

// The value when it is a string with at least one character, else "".
std::string ov_coerceString(const foundation::JSON& value);
// A string that keeps a character after trimming whitespace and line breaks.
bool ov_isStringWithAnyText(const foundation::JSON& value);
bool ov_isStringWithAnyText(const std::string& value);
// A list with at least one element.
bool ov_isArrayWithAnyItems(const foundation::JSON& value);
// Marks texts shown without localization (the diagnostics screens).
inline const std::string& ov_localizationNotNeeded(const std::string& text) { return text; }
// Both absent, the same object, or a's equality test with b.
bool OV_NSEqualObjects(const std::shared_ptr<const foundation::Object>& a,
                       const std::shared_ptr<const foundation::Object>& b);
