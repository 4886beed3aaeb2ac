// libFuzzer target for the JSON reader: any text either gives an error of
// code 3840, or a value whose compact and indented texts read back as the
// same value and which describes itself without failing.

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <string_view>

using fuzzing::check;

ORVANE_FUZZ_TARGET(JSON) {
    foundation::ErrorPtr error;
    auto value = foundation::parseJSON(foundation::Data(data, size), &error);
    auto fromText = foundation::parseJSON(std::string_view(reinterpret_cast<const char*>(data), size));
    check(value.has_value() == fromText.has_value() && (!value || *value == *fromText), "bytes and text read alike");
    if (!value) {
        check(error && error->domain() == foundation::CocoaErrorDomain && error->code() == 3840,
              "refused text has its error");
        return 0;
    }
    check(!error, "read text sets no error");
    auto compact = foundation::parseJSON(foundation::serializeJSON(*value));
    check(compact && *compact == *value, "compact text reads back the same");
    auto pretty = foundation::parseJSON(foundation::serializeJSONPretty(*value));
    check(pretty && *pretty == *value, "indented text reads back the same");
    foundation::describeJSON(*value);
    return 0;
}
