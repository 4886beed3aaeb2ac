#include "Classes/Location/OVLocationProvider.h"

#include "Classes/Analytics/OVDAnalyticsHeatMapEvent.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/OVLog.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace {

std::string demangledClassName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : type.name();
    std::free(name);
    // The bare class name, without namespaces.
    if (const auto colon = result.rfind("::"); colon != std::string::npos) result.erase(0, colon + 2);
    return result;
}

} // namespace

OVLocationProvider::OVLocationProvider(std::shared_ptr<OVClientLocationData> data,
                                       std::weak_ptr<OVLocationProviderDelegate> delegate)
    : delegate_(std::move(delegate)), clientLocationData_(std::move(data)) {}

OVLocationProvider::~OVLocationProvider() = default;

OVLocationProviderType OVLocationProvider::type() const { return OVLocationProviderTypeNone; }

foundation::ErrorPtr OVLocationProvider::locationError() const { return nullptr; }

void OVLocationProvider::shutdown() {}

void OVLocationProvider::updateWithLocation(const OVLocationPtr& location) {
    if (!location) return;
    location->setProvider(weakSelf<OVLocationProvider>());
    location->setProviderType(type());
    location_ = location;
    OVDAnalyticsManager::sharedManager()->track(OVDAnalyticsHeatMapEvent::eventWithLocation(location));
    if (const auto delegate = this->delegate()) delegate->locationProvider(*this, location);
}

void OVLocationProvider::updateWithError(const foundation::ErrorPtr& error) {
    if (const auto delegate = this->delegate()) delegate->locationProvider(*this, error);
}

void OVLocationProvider::setWarningStateMessage(const std::string& identifier, const std::string& message) {
    if (!currentWarningStates_.contains(identifier)) {
        OVLogInfo("%@: %@", demangledClassName(typeid(*this)), message);
        warningStateInsertionOrder_.push_back(identifier);
    }
    currentWarningStates_[identifier] = message;
}

void OVLocationProvider::clearWarningStateWithIdentifier(const std::string& identifier) {
    if (currentWarningStates_.erase(identifier) == 0) return;
    std::erase(warningStateInsertionOrder_, identifier);
}

bool OVLocationProvider::inWarningStateWithIdentifier(const std::string& identifier) const {
    return currentWarningStates_.contains(identifier);
}

std::string OVLocationProvider::warningStateDescription() const {
    if (currentWarningStates_.empty()) return "No warnings.\n";
    std::string text;
    for (const auto& identifier : warningStateInsertionOrder_) text += currentWarningStates_.at(identifier) + "\n";
    return text;
}
