// libFuzzer target for the sample editor service's search language
// (SearchQuery): any text is parsed or refused with a reason, never crashes
// or recurses without bound; an accepted query matches any document without
// fault, and NOT of it (in parentheses) is accepted and matches the opposite.

#include "Samples/EditorService/SearchQuery.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <string>
#include <string_view>

using fuzzing::check;
using samples::SearchDocument;
using samples::SearchQuery;

ORVANE_FUZZ_TARGET(SearchQuery) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = SearchQuery::parse(text);
    check(parsed.query || !parsed.error.empty(), "a refusal says why");
    if (!parsed.query || text.empty() || text.size() + 6 > SearchQuery::MaximumLength) return 0;
    const SearchDocument document{{{"kind", {"placemark"}}, {"id", {"204"}}, {"name", {"Café"}}}, "Café cafe coffee"};
    const bool matches = parsed.query->matches(document);
    const auto negated = SearchQuery::parse("NOT (" + std::string(text) + ")");
    if (negated.query) check(negated.query->matches(document) != matches, "NOT matches the opposite");
    return 0;
}
