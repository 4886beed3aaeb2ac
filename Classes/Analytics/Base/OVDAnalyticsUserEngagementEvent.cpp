/*
 * Builds the events for user taps. Each factory fixes a type number and fills only the constructor
 * arguments that its kind of tap uses, leaving the rest nullopt or null. Only the placemark tap
 * derives a value, the map ID, which is why the full placemark class is included here; a campaign
 * is just passed along.
 */
#include "Classes/Analytics/Base/OVDAnalyticsUserEngagementEvent.h"

#include "Classes/Analytics/Base/OVDAnalyticsEventVisitor.h"

#include "Classes/Core/Model/OVPlacemark.h"

using Event = OVDAnalyticsUserEngagementEvent;

Event::OVDAnalyticsUserEngagementEvent(std::int64_t type, std::optional<std::string> identifier,
                                       std::shared_ptr<OVPlacemark> placemark, std::optional<std::string> mapID,
                                       std::shared_ptr<OVCampaign> campaign)
    : OVDAnalyticsEvent(OVDAnalyticsCollectionUserEngagement, type), identifier_(std::move(identifier)),
      mapID_(std::move(mapID)), placemark_(std::move(placemark)), campaign_(std::move(campaign)) {}

std::shared_ptr<Event> Event::tabPressed(std::optional<std::string> identifier) {
    return std::make_shared<Event>(0, std::move(identifier), nullptr, std::nullopt, nullptr);
}

std::shared_ptr<Event> Event::tilePressed(std::optional<std::string> identifier) {
    return std::make_shared<Event>(1, std::move(identifier), nullptr, std::nullopt, nullptr);
}

std::shared_ptr<Event> Event::placemarkTapped(std::shared_ptr<OVPlacemark> placemark) {
    std::optional<std::string> mapID;
    // Any link of this chain may be null, and the test stops at the first that is. The event is
    // still made, then without a map ID.
    if (placemark && placemark->key() && placemark->key()->parent()) mapID = placemark->key()->parent()->identifier();
    // The map ID is read in its own statement above because the placemark is moved from here, and
    // the order in which arguments are evaluated is not fixed.
    return std::make_shared<Event>(2, std::nullopt, std::move(placemark), std::move(mapID), nullptr);
}

std::shared_ptr<Event> Event::customPlacemarkTappedWithName(std::optional<std::string> name,
                                                            std::optional<std::string> mapID) {
    // The name takes the identifier's place, so identifier() returns a name for this type.
    return std::make_shared<Event>(3, std::move(name), nullptr, std::move(mapID), nullptr);
}

std::shared_ptr<Event> Event::friendTappedWithName(std::optional<std::string> name, std::optional<std::string> mapID) {
    return std::make_shared<Event>(4, std::move(name), nullptr, std::move(mapID), nullptr);
}

std::shared_ptr<Event> Event::userLocationTappedWithMapID(std::optional<std::string> mapID) {
    return std::make_shared<Event>(5, std::nullopt, nullptr, std::move(mapID), nullptr);
}

std::shared_ptr<Event> Event::notificationTappedForCampaign(std::shared_ptr<OVCampaign> campaign) {
    return std::make_shared<Event>(6, std::nullopt, nullptr, std::nullopt, std::move(campaign));
}

void OVDAnalyticsUserEngagementEvent::accept(OVDAnalyticsEventVisitor& visitor) const { visitor.visit(*this); }
