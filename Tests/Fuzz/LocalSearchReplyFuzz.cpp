// libFuzzer target for the nearby search's answer (OVLocalSearch): any
// document gives either a page or error 5001, never both. Checks what the
// reader promises: every row a placemark on a map of the application, no
// more rows than sent, the first input byte (as a limit) never refusing a
// page, whatever its size.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/LocalSearchReplyFuzz -max_total_time=60 build/fuzz/corpus/LocalSearchReply
//       Tests/Fuzz/corpus/LocalSearchReply

#include "Classes/MapScreen/Search/OVLocalSearch.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <cstdint>

using foundation::JSON;
using fuzzing::check;

ORVANE_FUZZ_TARGET(LocalSearchReply) {
    if (size == 0) return 0;
    // Limits around the interesting ones: none, negative, small, large.
    const std::int64_t limit = static_cast<std::int8_t>(data[0]);
    const auto json = fuzzing::jsonOf(data + 1, size - 1);
    foundation::ErrorPtr error;
    const auto response = OVLocalSearch::responseWithJSON(json ? &*json : nullptr, fuzzing::appKey(), limit, &error);
    check((response == nullptr) != (error == nullptr), "a page or an error");
    if (error) {
        check(error->code() == 5001 && !(json && json->is_object()), "only a document that is no dictionary fails");
        return 0;
    }
    const JSON* results = json->contains("results") ? &(*json)["results"] : nullptr;
    const std::size_t sent = results ? (results->is_array() ? results->size() : 0) : 1;
    check(response->results().size() <= sent, "no more rows than sent");
    for (const auto& result : response->results()) {
        check(result && result->placemark() && result->placemark()->key(), "every row has its placemark");
        const auto& map = result->placemark()->key()->parent();
        check(map && map->parent() && map->parent()->isEqualToKey(fuzzing::appKey()), "on a map of the application");
    }
    return 0;
}
