/*
 * Runs a polling loop: a request goes out, its reply is turned into a location or an error for the
 * base class, and the next request is scheduled. Every reply handled before shutdown schedules one
 * further poll, whether it brought a location, a 404 or another failure. Request and timer
 * callbacks hold the provider weakly, so neither keeps it alive. After shutdown, late replies are
 * dropped and a poll that still fires sends nothing.
 */
#include "Classes/Location/OVSimulatedLocationProvider.h"

#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Foundation/DelayedPerform.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Network/URLResponse.h"

#include <nlohmann/json.hpp>

namespace {

// Names the delayed poll when it is scheduled; shutdown cancels by object and does not need the
// name.
constexpr const char* kUpdateLocationSelector = "updateLocation";
constexpr int kHTTPNotFound = 404;

int httpStatus(const net::URLResponsePtr& response) {
    // A missing response or one that is not HTTP gives 0, which matches no HTTP status, so such a
    // failure is reported rather than taken for a 404.
    const auto* http = dynamic_cast<const net::HTTPURLResponse*>(response.get());
    return http ? http->statusCode() : 0;
}

} // namespace

std::shared_ptr<OVSimulatedLocationProvider>
OVSimulatedLocationProvider::create(std::shared_ptr<OVClientLocationData> data,
                                    std::weak_ptr<OVLocationProviderDelegate> delegate) {
    foundation::assertMainThread();
    auto provider = std::make_shared<OVSimulatedLocationProvider>(std::move(data), std::move(delegate));
    // Called after construction because the request needs a weak reference to the provider, which
    // exists once a shared pointer owns it.
    provider->updateLocation();
    return provider;
}

OVSimulatedLocationProvider::OVSimulatedLocationProvider(std::shared_ptr<OVClientLocationData> data,
                                                         std::weak_ptr<OVLocationProviderDelegate> delegate)
    : OVLocationProvider(std::move(data), std::move(delegate)) {}

// Named with its class because virtual dispatch does not reach a derived override from a
// destructor. The provider must therefore also be destroyed on the main thread.
OVSimulatedLocationProvider::~OVSimulatedLocationProvider() { OVSimulatedLocationProvider::shutdown(); }

void OVSimulatedLocationProvider::shutdown() {
    foundation::assertMainThread();
    foundation::DelayedPerform::cancelPreviousPerformRequests(this);
    if (operation_) operation_->cancel();
    operation_ = nullptr;
    isShutdown_ = true;
}

void OVSimulatedLocationProvider::updateLocation() {
    foundation::assertMainThread();
    // Needed even though shutdown cancels the pending poll: a delegate that shuts the provider
    // down while receiving a location returns into code that schedules one more.
    if (isShutdown_) return;
    const auto manager = OVEditorRequestManager::manager();
    if (!manager) return;
    const OVEditorKeyPtr appKey = clientLocationData() ? clientLocationData()->appKey() : nullptr;
    // Without an application key the request still goes out, with an empty "appid".
    const foundation::JSON parameters = {{"appid", appKey ? appKey->identifier() : std::string()}};
    auto request = manager->GET("api/devices/simulated_location", &parameters);
    if (request) request->setCachePolicy(net::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    // Sent without the cache, or the manager would swap in a policy that
    // uses it: an answer kept from an earlier poll would hide the operator's
    // moves.
    auto weak = weakSelf<OVSimulatedLocationProvider>();
    operation_ = manager->sendRequest(
        request, false,
        [weak](const OVResponseObject& object, const net::URLResponsePtr& response, const foundation::ErrorPtr& error) {
            const auto self = weak.lock();
            if (!self || self->isShutdown_) return;
            // Cleared before the reply is handled, so operation() is null while the delegate is
            // told and during the wait for the next poll.
            self->operation_ = nullptr;
            if (error && httpStatus(response) == kHTTPNotFound) {
                self->scheduleUpdate();
            } else if (error) {
                self->updateLocationError(error);
            } else {
                self->updateLocationComplete(object.json());
            }
        });
}

// An answer that is not a JSON object is reported like any other failure.
void OVSimulatedLocationProvider::updateLocationComplete(const foundation::JSON* object) {
    if (!object || !object->is_object()) {
        OVLogError("The simulated location answer of the editor service is not a JSON dictionary");
        updateLocationError(ErrorHelpers::_networkIncompleteDataFound());
        return;
    }
    // The answer names just the map; its parent is the application key of the client data.
    const OVEditorKeyPtr appKey = clientLocationData() ? clientLocationData()->appKey() : nullptr;
    auto location = std::make_shared<OVLocation>();
    location->setMapKey(OVEditorKey::keyForMap(ov_identifierText(ovd_valueForKey(*object, "map_id")).value_or(""),
                                               appKey ? appKey->identifier() : std::string()));
    // A missing coordinate counts as 0 and does not reject the answer: with "x" 12.5 and no "y"
    // the location is (12.5, 0).
    location->setPoint({ovd_floatForKey(*object, "x").value_or(0), ovd_floatForKey(*object, "y").value_or(0)});
    updateWithLocation(location);
    scheduleUpdate();
}

void OVSimulatedLocationProvider::updateLocationError(const foundation::ErrorPtr& error) {
    updateWithError(error);
    scheduleUpdate();
}

void OVSimulatedLocationProvider::scheduleUpdate() {
    auto weak = weakSelf<OVSimulatedLocationProvider>();
    // Registered under this object, which is what lets shutdown find and cancel it.
    foundation::DelayedPerform::perform(this, kUpdateLocationSelector, PollInterval, [weak] {
        if (const auto self = weak.lock()) self->updateLocation();
    });
}
