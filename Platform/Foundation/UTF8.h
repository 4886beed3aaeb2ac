#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace foundation {

// The length of the well-formed UTF-8 sequence at `index` of `text`, 0 when
// there is none there: no overlong forms, no surrogates, nothing above
// U+10FFFF. With `codePoint`, also the code point it encodes.
std::size_t utf8SequenceLength(std::string_view text, std::size_t index, char32_t* codePoint = nullptr);

// Whether `text` is well-formed UTF-8 throughout.
bool isValidUTF8(std::string_view text);
// Appends the UTF-8 encoding of `codePoint` (at most U+10FFFF) to `out`.
void appendUTF8(std::string& out, char32_t codePoint);

} // namespace foundation
