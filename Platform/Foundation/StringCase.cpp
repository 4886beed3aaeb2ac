#include "Platform/Foundation/StringCase.h"

#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/UTF8.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <vector>

namespace foundation {

namespace {

// The Unicode character classes of the C library, independent of the
// process's own locale (made once, never freed).
locale_t unicodeCharacterClasses() {
    static const locale_t classes = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return classes;
}

// The letter that each letter of U+00E0…U+00FF and U+0100…U+017F is
// without its accents (its canonical decomposition's base); '.' for a
// letter of its own (æ, ð, ø, þ, ı, letters with a stroke, ligatures).
constexpr std::u32string_view kLatin1Bases = U"aaaaaa.ceeeeiiii.nooooo..uuuuy.y";
constexpr std::u32string_view kLatinExtendedABases =
    U"aaaaaaccccccccdd..eeeeeeeeeegggggggghh..iiiiiiiii...jjkk.llllll....nnnnnn...oooooo..rrrrrrsssssssstttt.."
    U"uuuuuuuuuuuuwwyyyzzzzzz.";

// Bytes that are not well-formed UTF-8 order after every code point.
constexpr char32_t kMalformedByteBase = 0x110000;

bool keepsDottedI() {
    const std::string language = Locale::preferredLanguages().front();
    const std::string primary = language.substr(0, language.find_first_of("-_"));
    return primary == "tr" || primary == "az";
}

char32_t lowercase(char32_t c) {
    if (const locale_t classes = unicodeCharacterClasses())
        return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), classes));
    return c < 0x80 ? static_cast<char32_t>(std::towlower(static_cast<wint_t>(c))) : c;
}

char32_t withoutAccent(char32_t c) {
    char32_t base = '.';
    if (c >= 0xE0 && c < 0xE0 + kLatin1Bases.size()) base = kLatin1Bases[c - 0xE0];
    else if (c >= 0x100 && c < 0x100 + kLatinExtendedABases.size()) base = kLatinExtendedABases[c - 0x100];
    return base == '.' ? c : base;
}

std::vector<char32_t> lowercaseCodePoints(std::string_view text) {
    std::vector<char32_t> codePoints;
    codePoints.reserve(text.size());
    for (std::size_t index = 0; index < text.size();) {
        char32_t c = 0;
        const std::size_t length = utf8SequenceLength(text, index, &c);
        if (length == 0) {
            codePoints.push_back(kMalformedByteBase + static_cast<unsigned char>(text[index++]));
            continue;
        }
        index += length;
        codePoints.push_back(lowercase(c));
    }
    return codePoints;
}

std::weak_ordering compareWithoutAccents(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
        if (const auto order = withoutAccent(a[i]) <=> withoutAccent(b[i]); order != 0) return order;
    return a.size() <=> b.size();
}

// `text` with each UTF-8 code point written by `write`; bytes that are no
// UTF-8 are copied as they are.
template <class Write>
std::string mapCodePoints(std::string_view text, Write write) {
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
        write(out, c);
    }
    return out;
}

} // namespace

std::string lowercaseString(std::string_view text) {
    return mapCodePoints(text, [](std::string& out, char32_t c) { appendUTF8(out, lowercase(c)); });
}

std::weak_ordering localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) {
    const std::vector<char32_t> first = lowercaseCodePoints(a);
    const std::vector<char32_t> second = lowercaseCodePoints(b);
    if (const auto order = compareWithoutAccents(first, second); order != 0) return order;
    return std::lexicographical_compare_three_way(first.begin(), first.end(), second.begin(), second.end());
}

std::string localizedUppercaseString(std::string_view text) {
    const locale_t classes = unicodeCharacterClasses();
    const bool dottedI = keepsDottedI();
    return mapCodePoints(text, [&](std::string& out, char32_t c) {
        if (c == U'ß') out += "SS";
        else if (c == U'i' && dottedI) appendUTF8(out, U'\u0130');
        else if (classes) appendUTF8(out, static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), classes)));
        else appendUTF8(out, c < 0x80 ? static_cast<char32_t>(std::towupper(static_cast<wint_t>(c))) : c);
    });
}

} // namespace foundation
