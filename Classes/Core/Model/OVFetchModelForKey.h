#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"

#include <functional>
#include <memory>
#include <string>

// What a fetch by key does with the editor service's answer: `json` is the
// answer's JSON (nullptr when it has none) and `appKey` the application the
// model belongs to. It parses the model and completes the fetch.
using OVFetchedModelHandler =
    std::function<void(const foundation::JSON* json, const std::shared_ptr<const OVEditorKey>& appKey)>;

// Fetches the model that `key` names through the shared request manager:
// GET api/locations/<application>/<collection>/<identifier>, where the
// application is the key's parent and both identifiers are path segments.
// A transport or status error goes to `failure`, any other answer to
// `onAnswer`, both on the main queue. Without a shared manager or without the
// key's parent, the reason is logged under `call`, `failure` hears 5001 on the
// main queue and the result is nullptr.
OVSessionOperationPtr OVFetchModelForKey(const char* call, const std::shared_ptr<const OVEditorKey>& key,
                                         const std::string& collection, OVFetchedModelHandler onAnswer,
                                         std::function<void(const foundation::ErrorPtr&)> failure);
