// libFuzzer target for the SVG reader's value texts: colours, point lists,
// path data, numbers and CSS. The first byte picks the reader (SVGVALUES_FUZZ
// = color, points, path, number, css or style picks one for a whole run):
// - colours: a url(...) keeps the name between the parentheses, "#" and six
//   hexadecimal digits give those bytes, keywords their table value;
// - point lists: one path point per pair read, all numbers, none lost;
// - path data: a path or the exception "invalid coord", never anything else,
//   and no coordinate that is not a number unless infinite ones made it;
// - numbers: the same value the C library reads from the scanned text;
// - style attributes and style elements: names and values without blanks.

#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "EmbeddedLibs/svgreader/SVGNumbers.h"
#include "EmbeddedLibs/svgreader/SVGParser.h"
#include "EmbeddedLibs/svgreader/SVGPathDataReader.h"
#include "EmbeddedLibs/svgreader/SVGStyleElement.h"
#include "EmbeddedLibs/svgreader/SVGUtils.h"
#include "Platform/Foundation/Exception.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

using fuzzing::check;

class SilentLog : public SVGLog {
protected:
    void write(const std::string&) override {}
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void fuzzColor(std::string_view text) {
    const OV_SVGColor color = OV_SVGColorFromString(text);
    if (text.starts_with("url(")) {
        const bool closed = text.size() > 4 && text.back() == ')';
        check(color.url == (closed ? text.substr(4, text.size() - 5) : std::string_view()), "url name");
        check(color.r == 0 && color.g == 0 && color.b == 0 && color.a == 255, "url colour is opaque black");
        return;
    }
    check(color.url.empty(), "only url() names a texture");
    if (text.size() == 7 && text[0] == '#') {
        bool allHex = true;
        for (char c : text.substr(1)) allHex = allHex && hexValue(c) >= 0;
        if (allHex)
            check(color.r == hexValue(text[1]) * 16 + hexValue(text[2]) &&
                      color.g == hexValue(text[3]) * 16 + hexValue(text[4]) &&
                      color.b == hexValue(text[5]) * 16 + hexValue(text[6]) && color.a == 255,
                  "hexadecimal colour");
    } else if (!text.starts_with("rgb(") && !text.starts_with('#')) {
        check(color == OV_ColorValueWithName(text), "keyword colour");
    }
    check(color.a == 255, "colour texts are opaque");
}

// A coordinate that is not a number comes only from arithmetic on
// infinite ones (numbers too large for single precision).
void checkPointsAreNumbers(const graphics::Path& path) {
    bool notANumber = false, infinite = false;
    for (const auto& element : path.elements()) {
        for (int i = 0; i < element.pointCount(); ++i) {
            const graphics::Point p = element.points[i];
            notANumber = notANumber || std::isnan(p.x) || std::isnan(p.y);
            infinite = infinite || std::isinf(p.x) || std::isinf(p.y);
        }
    }
    check(!notANumber || infinite, "coordinates are numbers unless some are infinite");
}

void fuzzPoints(std::string_view text, bool close) {
    const graphics::Path path = OV_SVGCreatePathFromPointsInString(text, close);
    checkPointsAreNumbers(path);
    // Count the numbers the list holds up to the first character that is
    // neither a number nor a separator.
    std::size_t numbers = 0, position = 0;
    for (;;) {
        while (position < text.size() && (OV_SVGIsWhitespace(text[position]) || text[position] == ',')) ++position;
        if (!OV_SVGScanNumber(text, position)) break;
        ++numbers;
    }
    const std::size_t points = numbers / 2;
    check(path.elements().size() == (points == 0 ? 0 : points + (close ? 1 : 0)), "one path point per pair");
}

void fuzzPath(std::string_view text) {
    try {
        checkPointsAreNumbers(SVGPathDataReader::read(text));
    } catch (const foundation::Exception& e) {
        check(e.reason() == "invalid coord", "only unreadable coordinates throw");
    }
}

void fuzzNumber(std::string_view text) {
    std::size_t position = 0;
    const auto number = OV_SVGScanNumber(text, position);
    if (!number) {
        check(position == 0, "a failed scan does not move");
        return;
    }
    check(position > 0 && position <= text.size(), "a scan moves past the number");
    const std::string scanned(text.substr(0, position));
    const double expected = std::strtod(scanned.c_str(), nullptr);
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const float narrowed = std::fabs(expected) > std::numeric_limits<float>::max()
                               ? (expected > 0 ? infinity : -infinity)
                               : static_cast<float>(expected);
    check(*number == narrowed || (std::isnan(narrowed) && std::isnan(*number)), "the C library agrees");
    check(OV_SVGNumberFromString(text) == *number, "attribute numbers read the same");
}

bool hasBlank(const std::string& text) { return text.find_first_of(" \t\n") != std::string::npos; }

bool isTrimmed(const std::string& text) {
    return text.empty() || (!OV_SVGIsWhitespace(text.front()) && !OV_SVGIsWhitespace(text.back()));
}

void fuzzCSS(std::string_view text) {
    for (const auto& [name, value] : OV_SVGParser::attributesFromCSS(text))
        check(!hasBlank(name) && !hasBlank(value) && name.find(':') == std::string::npos &&
                  name.find(';') == std::string::npos && value.find(';') == std::string::npos,
              "style attribute names and values hold no blanks or separators");
}

void fuzzStyle(std::string_view text) {
    OV_SVGStyleElement style({}, "style");
    style.parseContent(std::string(text));
    for (const auto& [selector, properties] : style.classes()) {
        check(isTrimmed(selector) && selector.find('{') == std::string::npos, "selectors are trimmed");
        check(properties && !properties->empty(), "a class has properties");
        for (const auto& [name, value] : *properties)
            check(isTrimmed(name) && isTrimmed(value) && value.find(';') == std::string::npos,
                  "properties are trimmed");
    }
}

using Fuzz = void (*)(std::string_view);

struct Reader {
    const char* name;
    Fuzz fuzz;
};

const Reader kReaders[] = {
    {"color", fuzzColor},
    {"points", [](std::string_view text) { fuzzPoints(text, false); }},
    {"closedpoints", [](std::string_view text) { fuzzPoints(text, true); }},
    {"path", fuzzPath},
    {"number", fuzzNumber},
    {"css", fuzzCSS},
    {"style", fuzzStyle},
};

const Reader* chosenReader() {
    static const Reader* chosen = []() -> const Reader* {
        const char* name = std::getenv("SVGVALUES_FUZZ");
        if (name == nullptr || *name == '\0') return nullptr;
        for (const auto& reader : kReaders)
            if (std::strcmp(reader.name, name) == 0) return &reader;
        std::fprintf(stderr, "unknown SVGVALUES_FUZZ %s\n", name);
        std::abort();
    }();
    return chosen;
}

} // namespace

ORVANE_FUZZ_TARGET(SVGValues) {
    [[maybe_unused]] static const bool quiet = [] {
        SVGLog::install(std::make_shared<SilentLog>());
        return true;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const Reader* reader = chosenReader()) {
        reader->fuzz(text);
        return 0;
    }
    if (size == 0) return 0;
    kReaders[data[0] % std::size(kReaders)].fuzz(text.substr(1));
    return 0;
}
