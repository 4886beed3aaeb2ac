/*
 * Shared base behaviour of the location providers: it records a new fix, tracks it for analytics
 * and forwards it to a weakly held delegate, and it forwards errors without storing them. It also
 * keeps warning messages by identifier, in a map for lookup and a separate list for their order;
 * the two must change together.
 */
#include "Classes/Location/OVLocationProvider.h"

#include "Classes/Analytics/Base/OVDAnalyticsHeatMapEvent.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/ClassName.h"

#include <algorithm>
#include <typeinfo>

OVLocationProvider::OVLocationProvider(std::shared_ptr<OVClientLocationData> data,
                                       std::weak_ptr<OVLocationProviderDelegate> delegate)
    : delegate_(std::move(delegate)), clientLocationData_(std::move(data)) {}

OVLocationProvider::~OVLocationProvider() = default;

OVLocationProviderType OVLocationProvider::type() const { return OVLocationProviderTypeNone; }

foundation::ErrorPtr OVLocationProvider::locationError() const { return nullptr; }

void OVLocationProvider::shutdown() {}

void OVLocationProvider::updateWithLocation(const OVLocationPtr& location) {
    if (!location) return;
    // Provider and type are stamped before the location is shared, because the manager later asks
    // the location for its provider to decide whose fixes to follow.
    location->setProvider(weakSelf<OVLocationProvider>());
    location->setProviderType(type());
    // Must precede the delegate call: the manager ignores the location passed to it and reads this
    // stored one.
    location_ = location;
    OVDAnalyticsManager::sharedManager()->track(OVDAnalyticsHeatMapEvent::eventWithLocation(location));
    if (const auto delegate = this->delegate()) delegate->locationProvider(*this, location);
}

void OVLocationProvider::updateWithError(const foundation::ErrorPtr& error) {
    if (const auto delegate = this->delegate()) delegate->locationProvider(*this, error);
}

void OVLocationProvider::setWarningStateMessage(const std::string& identifier, const std::string& message) {
    // Logged only when the state begins. Setting the same identifier again replaces the text but
    // keeps its place in the order.
    if (!currentWarningStates_.contains(identifier)) {
        OVLogInfo("%@: %@", foundation::bareClassName(typeid(*this)), message);
        warningStateInsertionOrder_.push_back(identifier);
    }
    currentWarningStates_[identifier] = message;
}

void OVLocationProvider::clearWarningStateWithIdentifier(const std::string& identifier) {
    // Clearing an unknown identifier changes nothing.
    if (currentWarningStates_.erase(identifier) == 0) return;
    std::erase(warningStateInsertionOrder_, identifier);
}

bool OVLocationProvider::inWarningStateWithIdentifier(const std::string& identifier) const {
    return currentWarningStates_.contains(identifier);
}

std::string OVLocationProvider::warningStateDescription() const {
    if (currentWarningStates_.empty()) return "No warnings.\n";
    std::string text;
    // at() throws for a missing key, so each identifier in the order list needs its entry in the
    // map.
    for (const auto& identifier : warningStateInsertionOrder_) text += currentWarningStates_.at(identifier) + "\n";
    return text;
}
