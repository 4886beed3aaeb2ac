// libFuzzer target for the reader of the editor service's reply to a
// telemetry report: the report's key carries the reply's "id" exactly (a
// string as it is, an integer in decimal), and there is no key without one.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/TelemetryReplyFuzz -max_total_time=60 build/fuzz/corpus/TelemetryReply
//       Tests/Fuzz/corpus/TelemetryReply

#include "Classes/Analytics/OVTelemetry.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

using fuzzing::check;

ORVANE_FUZZ_TARGET(TelemetryReply) {
    const auto reply = fuzzing::jsonOf(data, size);
    const auto key = OVTelemetry::reportKeyFromReply(reply ? &*reply : nullptr);
    const foundation::JSON* id = nullptr;
    if (reply && reply->is_object())
        if (auto found = reply->find("id"); found != reply->end()) id = &*found;
    if (id && id->is_string()) {
        check(key && key->identifier() == id->get<std::string>(), "a text id is the report key");
    } else if (id && id->is_number_integer()) {
        check(key && key->identifier() == id->dump(), "an integer id is the report key, in decimal");
    } else {
        check(!key, "no report key without an id");
    }
    return 0;
}
