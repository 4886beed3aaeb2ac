/*
 * Fans events, global values and domain changes out to the registered services, and feeds three
 * application notifications into the same track() as lifecycle events. Globals and the domain are
 * stored before they are passed on, which lets add() bring a later service up to date. Loops that
 * call services run over a copy of the list, because a service is called synchronously and may
 * change the list from within the call.
 */
#include "Classes/Analytics/OVDAnalyticsManager.h"

#include "Classes/Analytics/Base/OVDAnalyticsLifecycleEvent.h"
#include "Classes/Analytics/Collector/OVDAnalyticsServiceKeen.h"
#include "Classes/Analytics/GoogleAnalytics/OVDAnalyticsServiceGA.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <nlohmann/json.hpp>

namespace {

std::optional<std::string> stringMember(const foundation::JSON& json, const char* key) {
    if (!json.is_object()) return std::nullopt;
    auto value = json.find(key);
    // The type is checked because get<std::string>() throws on any other type: an "org_id" of 42
    // gives nullopt, not "42".
    if (value == json.end() || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

} // namespace

std::shared_ptr<OVDAnalyticsManager> OVDAnalyticsManager::create() {
    foundation::assertMainThread();
    // The constructor is private, so make_shared cannot reach it. Observing starts only once a
    // shared_ptr owns the manager, since the handlers refer to it weakly.
    std::shared_ptr<OVDAnalyticsManager> manager(new OVDAnalyticsManager());
    manager->observeApplication();
    return manager;
}

void OVDAnalyticsManager::observeApplication() {
    using Handler = void (OVDAnalyticsManager::*)(const foundation::Notification&);
    auto center = foundation::NotificationCenter::defaultCenter();
    std::weak_ptr<OVDAnalyticsManager> weak = weakSelf<OVDAnalyticsManager>();
    auto observe = [&](const char* name, Handler handler) {
        // Both captures are by value, as the block outlives this function. A strong reference
        // would let the notification center keep the manager alive, and the destructor that
        // unregisters it would not run. The lock() holds the manager for the length of the
        // handler.
        center->addObserver(weak, name, nullptr, [weak, handler](const foundation::Notification& notification) {
            if (auto self = weak.lock()) ((*self).*handler)(notification);
        });
    };
    observe(foundation::ApplicationWillEnterForegroundNotification,
            &OVDAnalyticsManager::applicationWillEnterForeground);
    observe(foundation::ApplicationWillResignActiveNotification, &OVDAnalyticsManager::appWillResignActive);
    observe(foundation::ApplicationWillTerminateNotification, &OVDAnalyticsManager::appWillTerminate);
}

// Unregisters by address, because weak references to the manager have already expired when its
// destructor runs.
OVDAnalyticsManager::~OVDAnalyticsManager() { foundation::NotificationCenter::defaultCenter()->removeObserver(this); }

void OVDAnalyticsManager::track(const OVDAnalyticsEventPtr& event) {
    foundation::assertMainThread();
    if (!event) {
        OVLogError("Attempt to track a nil analytic event");
        return;
    }
    // A copy, so that a service may register or remove services meanwhile.
    const auto services = services_;
    for (const auto& service : services) service->track(event);
}

void OVDAnalyticsManager::setGlobal(OVDAnalyticsGlobal index, const std::optional<std::string>& value) {
    foundation::assertMainThread();
    // An empty string is a value and is stored; only nullopt erases. Unlike setDomain(), this
    // passes on a value equal to the stored one too.
    if (value) globals_[index] = *value;
    else globals_.erase(index);
    const auto services = services_;
    for (const auto& service : services) service->setGlobal(index, value);
}

void OVDAnalyticsManager::setDomain(OVDAnalyticsDomain domain) {
    foundation::assertMainThread();
    if (domain == domain_) return;
    domain_ = domain;
    const auto services = services_;
    for (const auto& service : services) service->setDomain(domain);
}

void OVDAnalyticsManager::addCustomDimensionsForLocationID(const std::string& locationID,
                                                           const foundation::JSON& json) {
    foundation::assertMainThread();
    setGlobal(OVDAnalyticsGlobalOrgID, stringMember(json, "org_id"));
    // Of the values read from the JSON, only the vertical has a default. A missing "org_name"
    // instead clears the name left by the previous location.
    setGlobal(OVDAnalyticsGlobalVertical, stringMember(json, "vertical").value_or("None"));
    setGlobal(OVDAnalyticsGlobalOrgName, stringMember(json, "org_name"));
    setGlobal(OVDAnalyticsGlobalLocationName, stringMember(json, "location_name"));
    setGlobal(OVDAnalyticsGlobalLocationID, locationID);
}

void OVDAnalyticsManager::add(const OVDAnalyticsServicePtr& service) {
    foundation::assertMainThread();
    if (!service) return;
    // Replayed from a copy, so that a setGlobal() made by the service meanwhile cannot invalidate
    // the loop. The service joins the list last, so this registration brings it no event before
    // the globals and the domain.
    const auto globals = globals_;
    for (const auto& [index, value] : globals) service->setGlobal(index, value);
    service->setDomain(domain_);
    services_.push_back(service);
}

void OVDAnalyticsManager::addGAServiceWithID(const std::string& trackingID) {
    add(OVDAnalyticsServiceGA::serviceWithTrackingID(trackingID));
}

void OVDAnalyticsManager::addKeenServiceWithWriteKey(const std::string& writeKey) {
    add(OVDAnalyticsServiceKeen::serviceWithWriteKey(writeKey));
}

void OVDAnalyticsManager::remove(const OVDAnalyticsServicePtr& service) {
    foundation::assertMainThread();
    if (!service) return;
    const auto identifier = service->identifier();
    // Compares identifiers, not pointers, so a separately created service with the same tracking
    // ID also matches the registered one.
    auto found = std::find_if(services_.begin(), services_.end(), [&](const OVDAnalyticsServicePtr& registered) {
        return registered->identifier() == identifier;
    });
    if (found != services_.end()) services_.erase(found);
}

void OVDAnalyticsManager::resetServices() {
    foundation::assertMainThread();
    // Drops only the list's own references: a track() in progress still finishes its round over
    // its copy.
    services_.clear();
}

void OVDAnalyticsManager::applicationWillEnterForeground(const foundation::Notification&) {
    foundation::assertMainThread();
    track(OVDAnalyticsLifecycleEvent::openedEvent());
}

void OVDAnalyticsManager::appWillResignActive(const foundation::Notification&) {
    foundation::assertMainThread();
    track(OVDAnalyticsLifecycleEvent::backgroundedEvent());
}

void OVDAnalyticsManager::appWillTerminate(const foundation::Notification&) {
    foundation::assertMainThread();
    track(OVDAnalyticsLifecycleEvent::forceClosedEvent());
}
