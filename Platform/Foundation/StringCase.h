#pragma once

#include <string>
#include <string_view>

namespace foundation {

// `text` in upper case for the user's first preferred language (Locale):
// every letter takes its Unicode upper-case form, "ß" becomes "SS", and in
// Turkish and Azerbaijani a dotted "i" keeps its dot ("İ"). Bytes that are
// not well-formed UTF-8 are kept as they are.
std::string localizedUppercaseString(std::string_view text);

} // namespace foundation
