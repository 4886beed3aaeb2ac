#include "Classes/Kit/OVAnalyticsSubjectReaderBridge.h"

#include "Classes/Campaigns/OVCampaign.h"
#include "Classes/Location/OVLocation.h"

std::optional<OVDAnalyticsLocationFacts>
OVAnalyticsSubjectReaderBridge::locationFacts(const OVLocation& location) const {
    OVDAnalyticsLocationFacts facts;
    if (const auto& key = location.mapKey()) facts.mapID = key->identifier();
    facts.x = location.point().x;
    facts.y = location.point().y;
    return facts;
}

std::optional<OVDAnalyticsCampaignFacts>
OVAnalyticsSubjectReaderBridge::campaignFacts(const OVCampaign& campaign) const {
    OVDAnalyticsCampaignFacts facts;
    if (const auto& key = campaign.key()) facts.identifier = key->identifier();
    if (!campaign.type().empty()) facts.type = campaign.type();
    facts.hasExitBeacons = campaign.exitBeacons() && !campaign.exitBeacons()->empty();
    return facts;
}
