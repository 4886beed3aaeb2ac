#include "Platform/Foundation/HTMLReader.h"

#include "Platform/Foundation/UTF8.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace foundation {

namespace {

using Attributes = AttributedString::Attributes;

// libxml2 drops what is nested deeper than 256 elements; this bound keeps
// the recursion safe whatever the parser lets through.
constexpr int kMaximumDepth = 1024;

const std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

enum class Role { Inline, Block, ListItem, Cell, LineBreak, Hidden };

bool isAnyOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isHeading(std::string_view name) { return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6'; }

Role roleOf(std::string_view name) {
    if (name == "br") return Role::LineBreak;
    if (name == "li") return Role::ListItem;
    if (name == "td" || name == "th") return Role::Cell;
    if (isHeading(name) || isAnyOf(name, {"p",      "div",   "tr",         "ul",    "ol",      "dl",         "dt",
                                          "dd",     "table", "blockquote", "pre",   "section", "article",    "header",
                                          "footer", "nav",   "aside",      "main",  "figure",  "figcaption", "address",
                                          "hr",     "form",  "fieldset",   "center"}))
        return Role::Block;
    if (isAnyOf(name, {"head", "title", "script", "style", "template"})) return Role::Hidden;
    return Role::Inline;
}

// libxml2 ends the document at the first byte that is not UTF-8 (or a NUL),
// so those are replaced with U+FFFD, as browsers show them.
std::string wellFormedUTF8(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // (A NUL would end the document too.)
        std::size_t length = text[i] == '\0' ? 0 : foundation::utf8SequenceLength(text, i);
        if (length == 0) {
            result += kReplacementCharacter;
            ++i;
        } else {
            result.append(text, i, length);
            i += length;
        }
    }
    return result;
}

bool isCollapsibleSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Lays out text the way a browser does: spaces and line breaks are held
// back until more text follows, so none ends up at the start or end of a
// line or of the whole text.
class TextCollector {
public:
    void text(std::string_view content, const Attributes& attributes) {
        std::size_t i = 0;
        while (i < content.size()) {
            if (isCollapsibleSpace(content[i])) {
                space(attributes);
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < content.size() && !isCollapsibleSpace(content[end])) ++end;
            flush();
            result_.append(content.substr(i, end - i), attributes);
            lineStart_ = false;
            i = end;
        }
    }

    // A space between words; the first of a row of spaces keeps its style.
    void space(const Attributes& attributes) {
        if (lineStart_ || pendingSpace_) return;
        pendingSpace_ = true;
        spaceAttributes_ = attributes;
    }

    void lineBreak() {
        pendingSpace_ = false;
        ++pendingNewlines_;
        lineStart_ = true;
    }

    // Where a block begins or ends: text continues on a new line.
    void blockBoundary() {
        pendingSpace_ = false;
        if (!lineStart_) pendingNewlines_ = 1;
        lineStart_ = true;
    }

    void bullet(const Attributes& attributes) {
        blockBoundary();
        flush();
        result_.append("\u2022 ", attributes);
        lineStart_ = true;
    }

    AttributedString take() { return std::move(result_); }

private:
    void flush() {
        if (pendingNewlines_ > 0) result_.append(std::string(pendingNewlines_, '\n'));
        pendingNewlines_ = 0;
        if (pendingSpace_) result_.append(" ", spaceAttributes_);
        pendingSpace_ = false;
    }

    AttributedString result_;
    bool lineStart_ = true;
    std::size_t pendingNewlines_ = 0;
    bool pendingSpace_ = false;
    Attributes spaceAttributes_;
};

std::string_view nameOf(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

Attributes attributesWithin(const xmlNode* element, std::string_view name, Attributes attributes) {
    if (name == "b" || name == "strong" || isHeading(name)) attributes.bold = true;
    if (name == "i" || name == "em") attributes.italic = true;
    if (name == "a") {
        if (xmlChar* href = xmlGetProp(element, reinterpret_cast<const xmlChar*>("href"))) {
            attributes.link = reinterpret_cast<const char*>(href);
            xmlFree(href);
        }
    }
    return attributes;
}

void collect(const xmlNode* node, const Attributes& inherited, int depth, TextCollector& collector) {
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content) collector.text(reinterpret_cast<const char*>(node->content), inherited);
            continue;
        }
        if (node->type != XML_ELEMENT_NODE) continue;

        std::string_view name = nameOf(node);
        Role role = roleOf(name);
        if (role == Role::Hidden) continue;
        if (role == Role::LineBreak) {
            collector.lineBreak();
            continue;
        }
        Attributes attributes = attributesWithin(node, name, inherited);
        if (role == Role::Block) collector.blockBoundary();
        if (role == Role::ListItem) collector.bullet(attributes);
        if (role == Role::Cell) collector.space(inherited);
        if (depth < kMaximumDepth) collect(node->children, attributes, depth + 1, collector);
        if (role == Role::Block || role == Role::ListItem) collector.blockBoundary();
    }
}

struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

} // namespace

std::optional<AttributedString> HTMLReader::attributedStringFromHTML(std::string_view html) {
    if (html.size() > maximumInputLength) return std::nullopt;
    [[maybe_unused]] static const bool parserReady = (xmlInitParser(), true);

    // The input is UTF-8 whatever a <meta charset> in it claims.
    std::string input = wellFormedUTF8(html);
    const int options =
        HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER | HTML_PARSE_IGNORE_ENC;
    std::unique_ptr<xmlDoc, DocumentDeleter> document(
        htmlReadMemory(input.data(), static_cast<int>(input.size()), nullptr, "UTF-8", options));
    if (!document) return std::nullopt;

    TextCollector collector;
    collect(document->children, {}, 0, collector);
    return collector.take();
}

std::string HTMLReader::plainTextFromHTML(std::string_view html) {
    auto text = attributedStringFromHTML(html);
    return text ? text->string() : std::string();
}

} // namespace foundation
