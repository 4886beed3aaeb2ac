// libFuzzer target for the HTML reader: any bytes give well-formed UTF-8
// text with white space collapsed, styled runs that are sorted, apart,
// non-empty, inside the text and not plain, and the same text from
// plainTextFromHTML.

#include "Platform/Foundation/HTMLReader.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <string_view>

namespace {

using foundation::AttributedString;
using fuzzing::check;

bool isWellFormedUTF8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t j = 1; j < length; ++j)
            if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

void checkRuns(const AttributedString& text) {
    std::size_t end = 0;
    const AttributedString::Run* previous = nullptr;
    for (const auto& run : text.runs()) {
        check(run.length > 0 && run.start >= end && run.start + run.length <= text.string().size(),
              "runs are sorted, apart, non-empty and inside the text");
        check(!run.attributes.isPlain(), "runs cover styled text only");
        if (previous && previous->start + previous->length == run.start)
            check(previous->attributes != run.attributes, "adjacent runs differ");
        end = run.start + run.length;
        previous = &run;
    }
}

} // namespace

ORVANE_FUZZ_TARGET(HTMLReader) {
    std::string_view html(reinterpret_cast<const char*>(data), size);
    auto text = foundation::HTMLReader::attributedStringFromHTML(html);
    check(foundation::HTMLReader::plainTextFromHTML(html) == (text ? text->string() : ""), "plain text alike");
    if (!text) return 0;
    check(isWellFormedUTF8(text->string()), "the text is UTF-8");
    check(text->string().find("  ") == std::string::npos, "white space is collapsed");
    checkRuns(*text);
    return 0;
}
