/*
 * Copies two JSON objects into a fresh one, leaving both inputs untouched.
 */
#include "Classes/Live/DictionaryOVDMerged.h"

#include <nlohmann/json.hpp>

foundation::JSON ovd_addingValuesFromDictionary(const foundation::JSON& dictionary, const foundation::JSON& other) {
    foundation::JSON merged = foundation::JSON::object();
    for (const auto* source : {&dictionary, &other}) {
        if (!source->is_object()) continue;
        // Nested objects are replaced whole, not merged key by key.
        for (const auto& [key, value] : source->items()) merged[key] = value;
    }
    return merged;
}
