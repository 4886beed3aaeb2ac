/*
 * Cuts one page out of a JSON array and wraps it with the total count and links to its neighbours.
 * The page size and number come from the query through positive, and link rebuilds that query for
 * another page.
 */
#include "Samples/EditorService/ResultPages.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace samples {

using foundation::JSON;

namespace {

std::optional<int> positive(const std::optional<std::string>& text, int fallback) {
    if (!text) return fallback;
    int value = 0;
    const auto result = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be a number, so "", "5x", "0" and a value too large for int give
    // nullopt, not the fallback.
    if (result.ec != std::errc() || result.ptr != text->data() + text->size() || value < 1) return std::nullopt;
    return value;
}

std::string link(const QueryString& query, const std::string& url, int page) {
    std::string text;
    for (const auto& [name, value] : query.parameters()) {
        // The old page number is left out, as the new one is appended last.
        if (name == "page") continue;
        text += QueryString::percentEncode(name) + "=" + QueryString::percentEncode(value) + "&";
    }
    return url + "?" + text + "page=" + std::to_string(page);
}

} // namespace

std::optional<JSON> ResultPages::page(const JSON& results, const QueryString& query, const std::string& url,
                                      int defaultSize, const std::string& sizeParameter, int maximumSize) {
    const auto size = positive(query.value(sizeParameter), defaultSize);
    const auto number = positive(query.value("page"), 1);
    if (!size || !number) return std::nullopt;
    // A size above the maximum is lowered, not refused.
    const std::size_t perPage = static_cast<std::size_t>(std::min(*size, maximumSize));
    // With 45 results, 20 to a page, page 3 starts at 40 and holds five; 40 + 20 is not below 45,
    // so "next" is null.
    const std::size_t first = (static_cast<std::size_t>(*number) - 1) * perPage;
    if (*number > 1 && first >= results.size()) return std::nullopt;
    JSON page = JSON::array();
    for (std::size_t i = first; i < std::min(results.size(), first + perPage); ++i) page.push_back(results[i]);
    const bool more = first + perPage < results.size();
    return JSON{{"count", results.size()},
                {"next", more ? JSON(link(query, url, *number + 1)) : JSON()},
                {"previous", *number > 1 ? JSON(link(query, url, *number - 1)) : JSON()},
                {"results", page}};
}

JSON ResultPages::refusal() { return {{"detail", "Invalid page."}}; }

} // namespace samples
