#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace foundation {

// `text` in upper case for the user's first preferred language (Locale):
// every letter takes its Unicode upper-case form, "ß" becomes "SS", and in
// Turkish and Azerbaijani a dotted "i" keeps its dot ("İ"). Bytes that are
// not well-formed UTF-8 are kept as they are.
std::string localizedUppercaseString(std::string_view text);

// `text` in lower case, the same for every language: every letter takes its
// Unicode lower-case form. Bytes that are not well-formed UTF-8 are kept.
std::string lowercaseString(std::string_view text);

// Orders two texts as a list shown to the user is sorted, ignoring case:
// letters first compare without their accents (Latin letters: "Cafe" and
// "Café" before "Cafeteria"), then with them, one code point after the
// other. Texts that differ only in case are equivalent.
std::weak_ordering localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);

} // namespace foundation
