// libFuzzer target for the HTML reader: any bytes give well-formed UTF-8
// text with white space collapsed, styled runs that are sorted, apart,
// non-empty, inside the text and not plain, and the same text from
// plainTextFromHTML.

#include "Platform/Foundation/HTMLReader.h"
#include "Platform/Foundation/UTF8.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <string_view>

namespace {

using foundation::AttributedString;
using fuzzing::check;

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
    check(foundation::isValidUTF8(text->string()), "the text is UTF-8");
    check(text->string().find("  ") == std::string::npos, "white space is collapsed");
    checkRuns(*text);
    return 0;
}
