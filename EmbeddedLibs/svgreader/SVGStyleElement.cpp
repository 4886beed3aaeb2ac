/*
 * Cuts style text into rules by searching for braces, colons and semicolons, and keeps one table
 * of properties per selector. parseContent fills classes_, which propertiesForSelector then reads.
 * Parsing again drops the old rules and makes new tables, so a table obtained earlier stays alive
 * with its holder and does not follow the change.
 */
#include "EmbeddedLibs/svgreader/SVGStyleElement.h"

#include "EmbeddedLibs/svgreader/SVGNumbers.h"

#include <string_view>

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && OV_SVGIsWhitespace(text.front())) text.remove_prefix(1);
    while (!text.empty() && OV_SVGIsWhitespace(text.back())) text.remove_suffix(1);
    return text;
}

// Trimmed, and every blank inside turned into one space (runs not merged).
std::string cleanedSelector(std::string_view text) {
    std::string selector(trimmed(text));
    for (char& c : selector)
        if (OV_SVGIsWhitespace(c)) c = ' ';
    return selector;
}

} // namespace

void OV_SVGStyleElement::parseContent(std::string content) {
    // The base gets a copy, as the views below still point into content.
    OV_SVGElement::parseContent(content);
    classes_.clear();
    const std::string_view text(content);
    std::size_t position = 0;
    for (;;) {
        const std::size_t open = text.find('{', position);
        if (open == std::string_view::npos) return;
        const std::size_t close = text.find('}', open + 1);
        if (close == std::string_view::npos) return;
        const std::string selector = cleanedSelector(text.substr(position, open - position));
        const std::string_view body = text.substr(open + 1, close - open - 1);
        std::size_t declaration = 0;
        for (;;) {
            const std::size_t colon = body.find(':', declaration);
            if (colon == std::string_view::npos) break;
            const std::size_t semicolon = body.find(';', colon + 1);
            // In "fill:red;stroke:blue" the search stops here at the second declaration, and only
            // fill is kept.
            if (semicolon == std::string_view::npos) break;
            const std::string_view name = trimmed(body.substr(declaration, colon - declaration));
            const std::string_view value = trimmed(body.substr(colon + 1, semicolon - colon - 1));
            // Made at the first complete declaration, so a rule without one adds no selector.
            auto& properties = classes_[selector];
            if (!properties) properties = std::make_shared<Properties>();
            (*properties)[std::string(name)] = std::string(value);
            declaration = semicolon + 1;
        }
        position = close + 1;
    }
}

std::shared_ptr<const OV_SVGStyleElement::Properties>
OV_SVGStyleElement::propertiesForSelector(std::string_view selector) const {
    // Matches the whole key: ".a" does not find a rule kept as ".a, .b".
    const auto found = classes_.find(selector);
    return found == classes_.end() ? nullptr : found->second;
}
