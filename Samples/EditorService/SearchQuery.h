#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace samples {

// What a search query is matched against: field values ("kind", "id",
// "mac", ...) and free text, both compared without regard to case.
struct SearchDocument {
    std::map<std::string, std::vector<std::string>> fields;
    std::string text;
};

// A query in the editor service's search language, parsed:
//   query   := or
//   or      := and ("OR" and)*
//   and     := not (["AND"] not)*          (two terms side by side: AND)
//   not     := "NOT" not | "(" or ")" | term
//   term    := field ":" value | word | "phrase"
// A field term matches a document with that value in the field (exactly, or
// "true"/"false" for flags); a word or a phrase matches free text that
// contains it. NOT binds tightest, then AND, then OR, as in any search
// engine. The fields are kind, id, mac, map, type, type_category, name and
// is_control_tag; any other field, unbalanced parentheses or quotes, an
// operator without operand, a query longer than MaximumLength or nested
// deeper than MaximumDepth is refused with a reason.
class SearchQuery {
public:
    static constexpr std::size_t MaximumLength = 1024;
    static constexpr int MaximumDepth = 32;

    struct Node;
    struct Parsed;

    // The parsed query, or the reason it is refused.
    static Parsed parse(std::string_view text);

    // An empty query matches everything.
    bool matches(const SearchDocument& document) const;

    ~SearchQuery();
    SearchQuery(SearchQuery&&) noexcept;
    SearchQuery& operator=(SearchQuery&&) noexcept;

private:
    explicit SearchQuery(std::unique_ptr<Node> root);
    std::unique_ptr<Node> root_;
};

struct SearchQuery::Parsed {
    std::unique_ptr<SearchQuery> query; // null when refused
    std::string error;
};

} // namespace samples
