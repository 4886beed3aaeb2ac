#pragma once

#include "Platform/Foundation/JSON.h"
#include "Samples/EditorService/QueryString.h"

#include <optional>
#include <string>

namespace samples {

// A list endpoint's answer, page by page, as the editor service pages:
// {"count", "next", "previous", "results"}, `sizeParameter` ("page_size")
// results to a page (`defaultSize` without one; at most `maximumSize`) and
// "page" from 1. The links are absolute: `url` (the endpoint's URL, without
// query) and the request's own parameters with the other page's number.
class ResultPages {
public:
    static constexpr int MaximumSize = 200;

    // nullopt for a page size or page number that is no positive whole
    // number, or a page past the last (the first page always exists).
    static std::optional<foundation::JSON> page(const foundation::JSON& results, const QueryString& query,
                                                const std::string& url, int defaultSize,
                                                const std::string& sizeParameter = "page_size",
                                                int maximumSize = MaximumSize);
    // The body of the 404 that answers a page that is not there.
    static foundation::JSON refusal();
};

} // namespace samples
