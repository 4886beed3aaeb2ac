// libFuzzer target for the typed readers of server JSON (ObjectOVHelpers.h,
// DictionaryOrvane.h): every value of an arbitrary document is read with
// every reader, and each answer must agree with the value it was read from.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/JSONReadersFuzz -max_total_time=60 build/fuzz/corpus/JSONReaders
//       Tests/Fuzz/corpus/JSONReaders

#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/Core/Helpers/ObjectOVHelpers.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

using foundation::JSON;
using fuzzing::check;

namespace {

// Two NaNs count as the same number here, because NaN == NaN is false and a NaN read back as NaN
// would otherwise fail.
bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The JSON library's own type tests serve as the yardstick: they decide which reader may answer
// for this value and what the answer has to be.
void checkValueReaders(const JSON& value) {
    const auto number = ov_asNumber(value);
    check(number.has_value() == (value.is_number() || value.is_boolean()), "a number reads from numbers and booleans");
    // Dereferencing is fine here because the check above has just tied every boolean and number to
    // a present answer.
    if (value.is_boolean()) check(*number == (value.get<bool>() ? 1.0 : 0.0), "a boolean reads as 1 or 0");
    if (value.is_number()) check(sameNumber(*number, value.get<double>()), "a number reads as itself");

    const auto text = ov_asString(value);
    check(text.has_value() == value.is_string(), "a string reads from strings only");
    if (text) check(*text == value.get<std::string>(), "a string reads as itself");
    // Text and full text part ways on the empty string: "" must give a string but no full string.
    const auto full = ov_asFullString(value);
    check(full.has_value() == (text && !text->empty()), "a full string is a string with text");

    // Addresses are compared, so the reader has to hand back the very value it was given; an equal
    // copy would fail.
    check((ov_asArray(value) == &value) == value.is_array(), "an array reads from arrays only");
    check((ov_asDictionary(value) == &value) == value.is_object(), "a dictionary reads from objects only");
    // The answers are dropped: these three only have to return for a value of any kind.
    ov_coerceString(value);
    ov_isStringWithAnyText(value);
    ov_isArrayWithAnyItems(value);

    const auto identifier = ov_identifierText(&value);
    if (value.is_string()) check(identifier == value.get<std::string>(), "a string identifier is the string");
    else if (value.is_number_integer()) check(identifier == value.dump(), "an integer identifier is its decimal text");
    else if (value.is_number_float() && identifier) {
        // A float may have no identifier, but one that is given must parse to its last character
        // and give the same number. For 1.5, the text "1.5" passes, while "1.5x" would stop early
        // and fail the end test.
        double back = 0;
        const auto [end, error] = std::from_chars(identifier->data(), identifier->data() + identifier->size(), back);
        check(error == std::errc() && end == identifier->data() + identifier->size(), "a number identifier reads");
        check(sameNumber(back, value.get<double>()), "a number identifier gives the number back");
    } else if (!value.is_number_float()) {
        check(!identifier, "only strings and numbers are identifiers");
    }
}

// The key must be one the dictionary lists. Each keyed reader is held to the plain reader's answer
// for the same value.
void checkKeyReaders(const JSON& dictionary, const std::string& key) {
    const JSON* value = ovd_valueForKey(dictionary, key);
    check(value != nullptr, "a listed key has a value");
    check(ovd_stringForKey(dictionary, key) == ov_asString(*value), "string for key");
    check(ovd_fullStringForKey(dictionary, key) == ov_asFullString(*value), "full string for key");
    check(ovd_arrayForKey(dictionary, key) == ov_asArray(*value), "array for key");
    check(ovd_dictionaryForKey(dictionary, key) == ov_asDictionary(*value), "dictionary for key");
    const auto number = ovd_numberForKey(dictionary, key);
    check(number.has_value() == ov_asNumber(*value).has_value(), "number for key");
    const auto single = ovd_floatForKey(dictionary, key);
    // 1e39 is beyond the largest float, about 3.4e38, so it must give no float. A NaN fails the
    // comparison too and counts as not fitting.
    const bool fits = number && std::fabs(*number) <= std::numeric_limits<float>::max();
    check(single.has_value() == fits, "a float for a number within single precision");
    // The double 0.1 must come back rounded to the nearest float, about 0.10000000149, not as the
    // double it was.
    if (single) check(*single == static_cast<double>(static_cast<float>(*number)), "a float is in single precision");
    if (number) {
        check(ovd_boolForKey(dictionary, key) == (*number != 0), "a bool is a number that is not zero");
    } else {
        check(!ovd_boolForKey(dictionary, key), "a bool needs a number");
    }
    const auto date = ovd_dateForKey(dictionary, key);
    // This holds one way only: text that is no date may give none.
    if (date) check(value->is_string(), "a date reads from text only");
}

void walk(const JSON& value, int depth) {
    checkValueReaders(value);
    if (value.is_object()) {
        check(ovd_valueForKey(value, "\x01 absent key") == nullptr, "an absent key has no value");
        for (const auto& [key, element] : value.items()) checkKeyReaders(value, key);
    } else {
        // Asking a list, a number or null for a key must give no answer rather than fail.
        check(ovd_valueForKey(value, "key") == nullptr && !ovd_numberForKey(value, "key") &&
                  !ovd_stringForKey(value, "key") && !ovd_boolForKey(value, "key"),
              "only dictionaries have keys");
    }
    // The root has depth 0, so values at depth 64 are still checked but not entered, which bounds
    // the recursion.
    if (value.is_structured() && depth < 64)
        for (const auto& element : value) walk(element, depth + 1);
}

} // namespace

ORVANE_FUZZ_TARGET(JSONReaders) {
    if (auto json = fuzzing::jsonOf(data, size)) walk(*json, 0);
    return 0;
}
