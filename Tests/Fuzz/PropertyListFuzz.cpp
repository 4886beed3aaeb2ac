// libFuzzer target for the XML property-list reader: any bytes either give
// an error of code 3840, or a value that writes out as property-list text and
// reads back as the same value.

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/PropertyList.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using foundation::JSON;
using fuzzing::check;

// Equality that takes a NaN <real> for itself.
bool sameValue(const JSON& a, const JSON& b) {
    if (a.is_number_float() && b.is_number_float() && std::isnan(a.get<double>())) return std::isnan(b.get<double>());
    if (a.type() != b.type()) return a == b;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameValue(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (const auto& [key, value] : a.items()) {
            auto other = b.find(key);
            if (other == b.end() || !sameValue(value, *other)) return false;
        }
        return true;
    }
    return a == b;
}

} // namespace

ORVANE_FUZZ_TARGET(PropertyList) {
    foundation::ErrorPtr error;
    auto value = foundation::PropertyList::parse(foundation::Data(data, size), &error);
    if (!value) {
        check(error && error->domain() == foundation::CocoaErrorDomain && error->code() == 3840,
              "a refused property list has its error");
        return 0;
    }
    check(!error, "a read property list sets no error");
    std::string text;
    try {
        text = foundation::PropertyList::xmlText(*value);
    } catch (const foundation::Exception&) {
        check(false, "a read value can be written");
    }
    auto again = foundation::PropertyList::parse(foundation::Data::fromString(text));
    check(again && sameValue(*again, *value), "written text reads back as the same value");
    return 0;
}
