#include "Classes/Analytics/OVAnalyticsCoreBridge.h"

#include "Classes/Analytics/OVAnalyticsController.h"
#include "Classes/Analytics/OVAnalyticsMessage.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Logging/OVLog.h"

void OVAnalyticsCoreBridge::resetServices() { OVDAnalyticsManager::sharedManager()->resetServices(); }

// The Google Analytics and Keen services are not part of the kit yet.
void OVAnalyticsCoreBridge::addGAServiceWithID(const std::string& propertyID) {
    OVLogDebug("No Google Analytics service for %@: the service is not available", propertyID);
}

void OVAnalyticsCoreBridge::addKeenServiceWithWriteKey(const std::string&) {
    OVLogDebug("No Keen service: the service is not available");
}

void OVAnalyticsCoreBridge::setDomain(std::uint64_t domain) { OVDAnalyticsManager::sharedManager()->setDomain(domain); }

void OVAnalyticsCoreBridge::setGlobal(std::uint64_t index, const std::optional<std::string>& value) {
    OVDAnalyticsManager::sharedManager()->setGlobal(index, value);
}

void OVAnalyticsCoreBridge::reportDeprecation(const std::string& operation) {
    OVAnalyticsController::sharedController()->send(
        OVAnalyticsMessage::createWithDeprecation(operation, std::nullopt, std::nullopt));
}
