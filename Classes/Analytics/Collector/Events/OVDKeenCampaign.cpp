/*
 * Turns a campaign into the small summary that collector payloads embed, and writes that summary
 * as JSON.
 */
#include "Classes/Analytics/Collector/Events/OVDKeenCampaign.h"

#include "Classes/Analytics/Base/OVDAnalyticsSubjectReader.h"

#include <nlohmann/json.hpp>

std::shared_ptr<OVDKeenCampaign> OVDKeenCampaign::campaignFrom(const std::shared_ptr<OVCampaign>& campaign) {
    if (!campaign) return nullptr;
    // Missing facts are replaced by defaults, so a campaign without facts still gives a summary:
    // no ID, type 1, trigger 0.
    auto facts = OVDAnalyticsSubjectReader::campaign(campaign).value_or(OVDAnalyticsCampaignFacts{});
    // An unset type is unequal to "active" and therefore counts as 1.
    return std::make_shared<OVDKeenCampaign>(facts.identifier, facts.type == std::string("active") ? 0 : 1,
                                             facts.hasExitBeacons ? 1 : 0);
}

foundation::JSON OVDKeenCampaign::toJSON() const {
    auto json = foundation::JSON::object();
    if (editorId_) json["id"] = *editorId_;
    json["campaignType"] = campaignType_ == 0 ? "active" : "passive";
    json["triggerType"] = triggerType_ == 1 ? "exit" : "enter";
    return json;
}
