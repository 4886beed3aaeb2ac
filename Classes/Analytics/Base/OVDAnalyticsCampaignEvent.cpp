/*
 * Builds campaign events and dispatches them to a visitor. Both factories go through the one
 * constructor, which fixes the collection and takes the type from its caller. The campaign pointer
 * is moved along, so the event shares ownership of the caller's object.
 */
#include "Classes/Analytics/Base/OVDAnalyticsCampaignEvent.h"

#include "Classes/Analytics/Base/OVDAnalyticsEventVisitor.h"

OVDAnalyticsCampaignEvent::OVDAnalyticsCampaignEvent(std::int64_t type, std::shared_ptr<OVCampaign> campaign,
                                                     std::optional<std::string> beaconID,
                                                     std::optional<double> dwellTime)
    : OVDAnalyticsEvent(OVDAnalyticsCollectionCampaign, type), campaign_(std::move(campaign)),
      beaconID_(std::move(beaconID)), dwellTime_(dwellTime) {}

std::shared_ptr<OVDAnalyticsCampaignEvent>
OVDAnalyticsCampaignEvent::triggerEvent(std::shared_ptr<OVCampaign> campaign, std::optional<std::string> beaconID) {
    // An empty dwell time stays distinct from a stay of 0 seconds.
    return std::make_shared<OVDAnalyticsCampaignEvent>(0, std::move(campaign), std::move(beaconID), std::nullopt);
}

std::shared_ptr<OVDAnalyticsCampaignEvent> OVDAnalyticsCampaignEvent::exitEvent(std::shared_ptr<OVCampaign> campaign,
                                                                                std::optional<std::string> beaconID,
                                                                                std::optional<double> dwellTime) {
    return std::make_shared<OVDAnalyticsCampaignEvent>(1, std::move(campaign), std::move(beaconID), dwellTime);
}

// Here *this has this class as its static type, which is what selects the campaign overload of
// visit().
void OVDAnalyticsCampaignEvent::accept(OVDAnalyticsEventVisitor& visitor) const { visitor.visit(*this); }
