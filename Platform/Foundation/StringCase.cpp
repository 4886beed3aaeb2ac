#include "Platform/Foundation/StringCase.h"

#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/UTF8.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace foundation {

namespace {

// The Unicode character classes of the C library, independent of the
// process's own locale (made once, never freed).
locale_t unicodeCharacterClasses() {
    static const locale_t classes = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return classes;
}

bool keepsDottedI() {
    const std::string language = Locale::preferredLanguages().front();
    const std::string primary = language.substr(0, language.find_first_of("-_"));
    return primary == "tr" || primary == "az";
}

} // namespace

std::string localizedUppercaseString(std::string_view text) {
    const locale_t classes = unicodeCharacterClasses();
    const bool dottedI = keepsDottedI();
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size();) {
        char32_t c = 0;
        const std::size_t length = utf8SequenceLength(text, index, &c);
        if (length == 0) {
            out += text[index++];
            continue;
        }
        index += length;
        if (c == U'ß') out += "SS";
        else if (c == U'i' && dottedI) appendUTF8(out, U'\u0130');
        else if (classes) appendUTF8(out, static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), classes)));
        else appendUTF8(out, c < 0x80 ? static_cast<char32_t>(std::towupper(static_cast<wint_t>(c))) : c);
    }
    return out;
}

} // namespace foundation
