// libFuzzer target for the readers of recorded and served positioning data:
// OVLocation from the service's JSON (shared and simulated positions),
// OVBeaconReading and OVDeviceMotion from recorded samples. Each is read
// from arbitrary JSON; the JSON a value writes must read back as the same
// value.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/DataPointsFuzz -max_total_time=60 build/fuzz/corpus/DataPoints
//       Tests/Fuzz/corpus/DataPoints

#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVDeviceMotion.h"
#include "Classes/Location/OVLocation.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <cmath>

using foundation::JSON;
using fuzzing::check;

namespace {

// Values written as JSON text and parsed, as a recording stores them.
JSON stored(const JSON& value) {
    const auto back = foundation::parseJSON(foundation::serializeJSON(value));
    check(back.has_value(), "written JSON parses");
    return *back;
}

// NaN is never equal to itself; the texts of two values compare them.
bool sameJSON(const JSON& a, const JSON& b) {
    return a == b || foundation::serializeJSON(a) == foundation::serializeJSON(b);
}

template <class Read>
void checkRoundTrip(const JSON& json, Read read, const char* what) {
    const JSON once = read(json);
    const JSON twice = read(stored(once));
    check(sameJSON(once, twice), what);
}

JSON withoutTimestamp(JSON json) {
    json.erase("timestamp");
    return json;
}

// The timestamp text has a tenth of a millisecond; after 2106 a date's double
// no longer holds every microsecond, and the last digit written may differ
// by one from the one read (the platform's date formatter truncates the
// rounded microseconds), so a time reads back to the millisecond.
void checkTimestampRoundTrip(const JSON& json) {
    const auto first = OVLocation::locationWithJSON(json);
    const auto second = OVLocation::locationWithJSON(stored(first->JSON()));
    check(first->timestamp().has_value() == second->timestamp().has_value(), "a location's time reads back");
    if (first->timestamp())
        check(std::fabs(first->timestamp()->timeIntervalSince1970() - second->timestamp()->timeIntervalSince1970()) <
                  1e-3,
              "a location's time reads back to the millisecond");
}

} // namespace

ORVANE_FUZZ_TARGET(DataPoints) {
    const auto json = fuzzing::jsonOf(data, size);
    if (!json) return 0;
    const auto check = [&](const JSON& value) {
        checkRoundTrip(
            value, [](const JSON& j) { return withoutTimestamp(OVLocation::locationWithJSON(j)->JSON()); },
            "a location reads back from its JSON");
        checkTimestampRoundTrip(value);
        checkRoundTrip(
            value, [](const JSON& j) { return OVBeaconReading(j).JSON(); },
            "a beacon reading reads back from its JSON");
        checkRoundTrip(
            value, [](const JSON& j) { return OVDeviceMotion(j).JSON(); }, "a motion sample reads back from its JSON");
        OVLocation::locationWithJSON(value)->description();
        OVBeaconReading(value).description();
        OVDeviceMotion(value).description();
    };
    check(*json);
    if (json->is_array())
        for (const auto& element : *json) check(element);
    return 0;
}
