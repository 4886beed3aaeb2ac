// libFuzzer target for the server search's reply: one page of the editor
// service's answer read by OVSearch, with every kind of hit it converts.
// Checks what the reader promises: a page only from a dictionary whose
// "results" is a list (or missing), no more hits than the results it may read, only
// placemarks, asset tags and maps among them, placemarks (and maps with an
// identifier) under the searched location, and a "next" only where one
// names a page.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/SearchReplyFuzz -max_total_time=60 build/fuzz/corpus/SearchReply
//       Tests/Fuzz/corpus/SearchReply

#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Live/OVTag.h"
#include "Classes/MapScreen/Search/OVSearch.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>

using foundation::JSON;
using fuzzing::check;

namespace {

// Reaches the search's page reader.
class PageReader : public OVSearch {
public:
    PageReader() : OVSearch(std::make_shared<OVSearchRequest>("x", fuzzing::appKey(), 200)) {}
    using OVSearch::readPage;
};

bool underTheLocation(const std::shared_ptr<const OVEditorKey>& key) {
    return key && key->parent() && key->parent()->isEqualToKey(fuzzing::appKey());
}

void checkHit(const foundation::ObjectPtr& hit) {
    check(hit != nullptr, "only hits in the list");
    if (const auto placemark = std::dynamic_pointer_cast<OVPlacemark>(hit)) {
        check(placemark->key() && underTheLocation(placemark->key()->parent()), "a placemark lies on a map of it");
        placemark->searchTitleText();
    } else if (const auto tag = std::dynamic_pointer_cast<OVTag>(hit)) {
        tag->searchTitleText();
    } else if (const auto map = std::dynamic_pointer_cast<OVMap>(hit)) {
        check(!map->key() || underTheLocation(map->key()), "a map with a key belongs to the location");
    } else {
        check(false, "a hit is a placemark, an asset tag or a map");
    }
}

} // namespace

ORVANE_FUZZ_TARGET(SearchReply) {
    const auto json = fuzzing::jsonOf(data, size);
    if (!json) return 0;
    static const auto reader = std::make_shared<PageReader>();
    // A few results are read, as a search that asked for a few reads them.
    constexpr std::size_t maximumResults = 3;
    const auto page = reader->readPage(&*json, maximumResults);
    const JSON* results = json->is_object() && json->contains("results") ? &json->at("results") : nullptr;
    check(page.has_value() == (json->is_object() && (!results || results->is_array())),
          "a page exactly from a dictionary whose results are a list or missing");
    if (!page) return 0;
    check(page->resultCount == (results ? results->size() : 0), "every result counted");
    check(page->hits.size() <= std::min(page->resultCount, maximumResults), "no more hits than results read");
    for (const auto& hit : page->hits) checkHit(hit);
    if (page->next) {
        check(page->next == &json->at("next"), "the next link is the answer's");
        check(!page->next->is_null() && *page->next != JSON(""), "a next link names a page");
    }
    return 0;
}
