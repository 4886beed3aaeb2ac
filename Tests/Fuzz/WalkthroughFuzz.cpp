// libFuzzer target for recorded walkthrough files: the document read as
// OVWalkthrough, written back and read again (the series keep their
// lengths, path points their single-precision coordinates), and a short
// walk replayed through the positioning engine with the quick
// configuration, whose result is written out.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/WalkthroughFuzz -max_total_time=60 -timeout=10
//       build/fuzz/corpus/Walkthrough Tests/Fuzz/corpus/Walkthrough

#include "Classes/Location/OVPathPoint.h"
#include "Classes/Location/OVWalkthrough.h"
#include "EmbeddedLibs/DuzadoveZev/LKConfig.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <cmath>

using fuzzing::check;

namespace {

// The engine replays every second of the path: only short walks are run.
constexpr double kLongestReplay = 120;

std::size_t sizeOf(const OVTimeSeriesPtr& series) { return series ? series->dataPoints().size() : 0; }

} // namespace

ORVANE_FUZZ_TARGET(Walkthrough) {
    const auto json = fuzzing::jsonOf(data, size);
    if (!json) return 0;
    const OVWalkthrough walkthrough(*json);
    check(walkthrough.appKey() && walkthrough.clientLocationData(), "every document gives a key and client data");
    const foundation::JSON written = walkthrough.JSON();
    const OVWalkthrough again(written);
    check(sizeOf(again.beaconTimeSeries()) == sizeOf(walkthrough.beaconTimeSeries()), "readings survive a round trip");
    check(sizeOf(again.motionTimeSeries()) == sizeOf(walkthrough.motionTimeSeries()), "motion survives a round trip");
    check(sizeOf(again.path()) == sizeOf(walkthrough.path()), "the path survives a round trip");
    for (std::size_t i = 0; i < sizeOf(again.path()); ++i) {
        const auto& before = static_cast<const OVPathPoint&>(*walkthrough.path()->dataPoints()[i]);
        const auto& after = static_cast<const OVPathPoint&>(*again.path()->dataPoints()[i]);
        const bool same =
            (before.point().x == after.point().x || (std::isnan(before.point().x) && std::isnan(after.point().x))) &&
            (before.point().y == after.point().y || (std::isnan(before.point().y) && std::isnan(after.point().y)));
        check(same, "path coordinates are kept in single precision");
    }

    const auto& path = walkthrough.path();
    if (path && path->duration() <= kLongestReplay && std::isfinite(path->start())) {
        LKConfig config;
        LKFastConfig(&config);
        if (auto result = walkthrough.runWithConfig(config)) {
            const foundation::JSON out = result->JSON();
            check(out["actualPath"].is_array() && out["calculatedPath"].is_array(), "a result writes both paths");
        }
    }
    return 0;
}
