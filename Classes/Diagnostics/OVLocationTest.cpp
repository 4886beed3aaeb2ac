/*
 * Replays a recorded walk several times under one configuration and averages the errors; the path
 * variant reads, parses and checks the file before handing over to the same measurement.
 */
#include "Classes/Diagnostics/OVLocationTest.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"

#include <nlohmann/json.hpp>

#include <optional>

double OVLocationTest::testWithWalkthrough(const OVWalkthrough& walkthrough) const {
    double total = 0;
    for (int replay = 0; replay < Replays; ++replay) {
        const auto result = walkthrough.runWithConfig(config_);
        // One failed replay ends the whole measurement, so the average never rests on fewer
        // replays than Replays. Per-replay means of 1, 2, 2, 2 and 3 metres give 10 / 5 = 2.
        if (!result || !result->result()) {
            OVLogError("The walkthrough could not be replayed");
            return Failed;
        }
        total += result->result()->meanError;
    }
    return total / Replays;
}

double OVLocationTest::testWithWalkthroughAtPath(const std::string& path) const {
    foundation::ErrorPtr error;
    const auto data = foundation::Data::contentsOfFile(path, &error);
    if (!data) {
        OVLogError("The walkthrough %@ could not be read: %@", path, error);
        return Failed;
    }
    const auto json = foundation::parseJSON(*data, &error);
    if (!json) {
        OVLogError("The walkthrough %@ is not JSON: %@", path, error);
        return Failed;
    }
    // Valid JSON may still be an array or a number, which is refused here.
    if (!json->is_object()) {
        OVLogError("The walkthrough %@ holds no JSON object", path);
        return Failed;
    }
    return testWithWalkthrough(OVWalkthrough(*json));
}
