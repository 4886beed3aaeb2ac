/*
 * Sorts a reply into exactly one of two callbacks, with an error taking precedence over whatever
 * body came along with it.
 */
#include "Classes/Core/REST/OVDictionaryCompletion.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"

#include <nlohmann/json.hpp>

const foundation::JSON* OVDictionaryOrFail(const foundation::JSON* json, const std::string& what,
                                           const OVFetchFailure& failure) {
    // The result is the caller's own pointer, not a copy, and lives no longer than the object it
    // came from.
    if (json && json->is_object()) return json;
    OVLogError("The %@ answer of the editor service is not a JSON dictionary", what);
    if (failure) failure(ErrorHelpers::_networkIncompleteDataFound());
    return nullptr;
}

OVRequestCompletion OVDictionaryCompletion(std::string what, OVFetchFailure failure,
                                           std::function<void(const foundation::JSON& json)> onDictionary) {
    // The callbacks are moved in, so the completion owns them. `failure` may be empty, but
    // `onDictionary` is called unchecked and must be set.
    return [what = std::move(what), failure = std::move(failure), onDictionary = std::move(onDictionary)](
               const OVResponseObject& object, const net::URLResponsePtr&, const foundation::ErrorPtr& error) {
        if (error) {
            if (failure) failure(error);
            return;
        }
        if (const foundation::JSON* json = OVDictionaryOrFail(object.json(), what, failure)) onDictionary(*json);
    };
}
