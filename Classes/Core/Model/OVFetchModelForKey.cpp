/*
 * Turns a key into a GET request for the model it names and routes the reply either to the failure
 * handler or, as JSON with the application key, to the answer handler. Parsing is left to the
 * caller.
 */
#include "Classes/Core/Model/OVFetchModelForKey.h"

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVRequestBuilding.h"
#include "Platform/Foundation/Format.h"

OVSessionOperationPtr OVFetchModelForKey(const char* call, const std::shared_ptr<const OVEditorKey>& key,
                                         const std::string& collection, OVFetchedModelHandler onAnswer,
                                         std::function<void(const foundation::ErrorPtr&)> failure) {
    // A null key fails this condition just like a key without a parent; the return on a null
    // manager keeps either from being dereferenced below.
    auto manager = OVEditorRequestManager::managerForFetch(call, key && key->parent(), failure);
    if (!manager) return nullptr;
    std::shared_ptr<const OVEditorKey> appKey = key->parent();
    auto request =
        manager->GET(foundation::stringWithFormat("api/locations/%@/%@/%@", OVPathSegment(appKey->identifier()),
                                                  collection, OVPathSegment(key->identifier())),
                     nullptr);
    return manager->sendRequest(
        request, [appKey, onAnswer = std::move(onAnswer), failure = std::move(failure)](
                     const OVResponseObject& object, const net::URLResponsePtr&, const foundation::ErrorPtr& error) {
            if (error) {
                if (failure) failure(error);
                return;
            }
            // Unlike `failure`, this handler is called untested, so callers must supply one.
            onAnswer(object.json(), appKey);
        });
}
