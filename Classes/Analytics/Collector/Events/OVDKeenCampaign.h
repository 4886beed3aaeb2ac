#pragma once

#include "Platform/Foundation/JSON.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class OVCampaign;

// The summary of a campaign in collector payloads. `campaignType` 0 active,
// 1 passive; `triggerType` 0 enter, 1 exit.
class OVDKeenCampaign {
public:
    OVDKeenCampaign(std::optional<std::string> editorId, std::int64_t campaignType, std::int64_t triggerType)
        : editorId_(std::move(editorId)), campaignType_(campaignType), triggerType_(triggerType) {}

    // From the campaign's facts (OVDAnalyticsSubjectReader): its key's
    // identifier, 0 for the type "active" and 1 otherwise, 1 when it has
    // exit beacons and 0 otherwise. Null for a null campaign.
    static std::shared_ptr<OVDKeenCampaign> campaignFrom(const std::shared_ptr<OVCampaign>& campaign);

    const std::optional<std::string>& editorId() const { return editorId_; }
    std::int64_t campaignType() const { return campaignType_; }
    std::int64_t triggerType() const { return triggerType_; }

    // "id" when set, "campaignType" "active"/"passive", "triggerType"
    // "enter"/"exit".
    foundation::JSON toJSON() const;

private:
    std::optional<std::string> editorId_;
    std::int64_t campaignType_;
    std::int64_t triggerType_;
};
