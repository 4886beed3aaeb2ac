/*
 * Cleans search text in two passes, then turns down what is left blank.
 */
#include "Classes/MapScreen/Search/SearchInputSanitizing.h"

#include "Classes/Core/Helpers/OVHelperFunctions.h"

std::optional<std::string> sanitizeSearchInput(const std::string& text) {
    std::string withoutParentheses;
    for (char c : text)
        if (c != '(' && c != ')') withoutParentheses += c;
    // Parentheses go first because dropping one can bring a blank and a hyphen together: "A (-1)"
    // becomes "A -1", then "A-1".
    std::string sanitized;
    for (std::size_t i = 0; i < withoutParentheses.size(); ++i) {
        if (withoutParentheses.compare(i, 2, " -") == 0) {
            sanitized += '-';
            ++i;
        } else {
            sanitized += withoutParentheses[i];
        }
    }
    if (!ov_isStringWithAnyText(sanitized)) return std::nullopt;
    return sanitized;
}
