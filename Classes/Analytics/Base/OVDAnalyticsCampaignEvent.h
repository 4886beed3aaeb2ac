#pragma once

#include "Classes/Analytics/Base/OVDAnalyticsEvent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The campaign model of the proximity campaigns. Analytics builds only on
// the core, so the event holds the campaign without knowing its layout; the
// services that read its fields include Classes/Campaigns/OVCampaign.h.
class OVCampaign;

// A campaign fact (collection 0). Types: 0 campaign triggered, 1 beacon
// region of a campaign left.
class OVDAnalyticsCampaignEvent : public OVDAnalyticsEvent {
public:
    // `dwellTime` in seconds.
    OVDAnalyticsCampaignEvent(std::int64_t type, std::shared_ptr<OVCampaign> campaign,
                              std::optional<std::string> beaconID, std::optional<double> dwellTime);

    // Type 0 with the campaign and the beacon's identifier; no dwell time.
    static std::shared_ptr<OVDAnalyticsCampaignEvent> triggerEvent(std::shared_ptr<OVCampaign> campaign,
                                                                   std::optional<std::string> beaconID);
    // Type 1 with the campaign, the beacon's identifier and the seconds spent
    // in its region.
    static std::shared_ptr<OVDAnalyticsCampaignEvent> exitEvent(std::shared_ptr<OVCampaign> campaign,
                                                                std::optional<std::string> beaconID,
                                                                std::optional<double> dwellTime);

    // Held, not copied.
    const std::shared_ptr<OVCampaign>& campaign() const { return campaign_; }
    void setCampaign(std::shared_ptr<OVCampaign> campaign) { campaign_ = std::move(campaign); }
    const std::optional<std::string>& beaconID() const { return beaconID_; }
    void setBeaconID(std::optional<std::string> beaconID) { beaconID_ = std::move(beaconID); }
    const std::optional<double>& dwellTime() const { return dwellTime_; }
    void setDwellTime(std::optional<double> dwellTime) { dwellTime_ = dwellTime; }

    void accept(OVDAnalyticsEventVisitor& visitor) const override;

private:
    std::shared_ptr<OVCampaign> campaign_;
    std::optional<std::string> beaconID_;
    std::optional<double> dwellTime_;
};
