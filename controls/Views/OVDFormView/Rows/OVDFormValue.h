#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/AttributedText.h"

#include <map>
#include <optional>
#include <string>
#include <variant>

// What a form row holds: text, styled text, a switch's state, a chosen
// segment's index, or an object of the host's own (custom rows). A row
// without a value holds std::nullopt.
using OVDFormValue = std::variant<std::string, graphics::AttributedText, bool, unsigned long, foundation::ObjectPtr>;

// A row's placeholder: plain or styled text.
using OVDFormPlaceholder = std::variant<std::string, graphics::AttributedText>;

// A section's data: each row's value under the row's title.
using OVDFormData = std::map<std::string, OVDFormValue>;

// Equal kinds with equal contents; objects by isEqual.
inline bool ovdFormValuesEqual(const OVDFormValue& a, const OVDFormValue& b) {
    const auto* left = std::get_if<foundation::ObjectPtr>(&a);
    const auto* right = std::get_if<foundation::ObjectPtr>(&b);
    if (left && right) return *left == *right || (*left && *right && (*left)->isEqual(**right));
    return a == b;
}
