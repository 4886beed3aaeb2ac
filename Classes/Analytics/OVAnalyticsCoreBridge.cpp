/*
 * Forwards the core's analytics calls to the shared manager, which is looked up anew on each call,
 * so a manager installed later receives the calls made after that. Deprecation reports take
 * another path and go as a message to the shared legacy controller.
 */
#include "Classes/Analytics/OVAnalyticsCoreBridge.h"

#include "Classes/Analytics/GoogleAnalytics/OVAnalyticsController.h"
#include "Classes/Analytics/GoogleAnalytics/OVAnalyticsMessage.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Config/Orvane.h"
#include "EmbeddedLibs/OAI/OAI.h"

void OVAnalyticsCoreBridge::resetServices() { OVDAnalyticsManager::sharedManager()->resetServices(); }

void OVAnalyticsCoreBridge::addGAServiceWithID(const std::string& propertyID) {
    // Set before the service is made and registered, so that the URL is in place by the time the
    // service can receive its first event.
    OAI::sharedInstance()->setCollectionURL(Orvane::analyticsSettings().measurementProtocolURL);
    OVDAnalyticsManager::sharedManager()->addGAServiceWithID(propertyID);
}

void OVAnalyticsCoreBridge::addKeenServiceWithWriteKey(const std::string& writeKey) {
    OVDAnalyticsManager::sharedManager()->addKeenServiceWithWriteKey(writeKey);
}

void OVAnalyticsCoreBridge::setDomain(std::uint64_t domain) { OVDAnalyticsManager::sharedManager()->setDomain(domain); }

void OVAnalyticsCoreBridge::setGlobal(std::uint64_t index, const std::optional<std::string>& value) {
    OVDAnalyticsManager::sharedManager()->setGlobal(index, value);
}

void OVAnalyticsCoreBridge::reportDeprecation(const std::string& operation) {
    OVAnalyticsController::sharedController()->send(
        OVAnalyticsMessage::createWithDeprecation(operation, std::nullopt, std::nullopt));
}
