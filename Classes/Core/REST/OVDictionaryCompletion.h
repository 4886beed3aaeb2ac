#pragma once

// The common reply of the editor service's model fetches: a JSON dictionary.

#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"

#include <functional>
#include <string>

using OVFetchFailure = std::function<void(const foundation::ErrorPtr& error)>;

// The answer as a dictionary; for anything else (none included) it logs that
// the `what` answer of the editor service is not a JSON dictionary, `failure`
// hears 5001 and the result is nullptr.
const foundation::JSON* OVDictionaryOrFail(const foundation::JSON* json, const std::string& what,
                                           const OVFetchFailure& failure);

// The completion of a request answered by a dictionary: a transport or status
// error goes to `failure`, an answer that is not a dictionary fails as
// OVDictionaryOrFail says, and a dictionary goes to `onDictionary`.
OVRequestCompletion OVDictionaryCompletion(std::string what, OVFetchFailure failure,
                                           std::function<void(const foundation::JSON& json)> onDictionary);
