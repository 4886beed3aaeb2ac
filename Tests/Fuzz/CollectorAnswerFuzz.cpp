// libFuzzer target for the reader of the analytics collector's answer to an
// upload (per collection, one result per event): whatever the bytes, it
// settles only events of the upload, each at most once.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/CollectorAnswerFuzz -max_total_time=60 build/fuzz/corpus/CollectorAnswer
//       Tests/Fuzz/corpus/CollectorAnswer

#include "Classes/Analytics/Collector/KeenClient.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <set>

using fuzzing::check;

ORVANE_FUZZ_TARGET(CollectorAnswer) {
    const std::vector<std::string> collections = {"lifecycle", "maps", "lifecycle", "user_engagement"};
    const foundation::Data answer(data, size);
    const auto settled = KeenClient::settledEvents(answer, collections);
    std::set<std::size_t> seen;
    for (auto index : settled) {
        check(index < collections.size(), "a settled event belongs to the upload");
        check(seen.insert(index).second, "an event is settled once");
    }
    return 0;
}
