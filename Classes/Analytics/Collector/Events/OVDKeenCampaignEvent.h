/*
 * Describes a campaign that was triggered, or whose region was left, as a collector payload. A
 * caller makes the campaign summary first, passes it to a factory and then calls the inherited
 * toJSON(), which asks the overrides here for the texts and the extra keys. The summary has no
 * setters, so several events can share one.
 */
#pragma once

#include "Classes/Analytics/Collector/Events/OVDKeenCampaign.h"
#include "Classes/Analytics/Collector/Events/OVDKeenPayload.h"

#include <memory>
#include <optional>
#include <string>

// Collection "campaigns". Types: 0 campaign triggered, 1 proximity region
// left (with the dwell time in minutes and its bucket).
class OVDKeenCampaignEvent : public OVDKeenPayload {
public:
    OVDKeenCampaignEvent(std::int64_t type, std::shared_ptr<OVDKeenCampaign> campaign,
                         std::optional<std::string> beaconID, std::optional<double> dwellTime)
        : OVDKeenPayload(type), campaign_(std::move(campaign)), beaconID_(std::move(beaconID)), dwellTime_(dwellTime) {}

    static std::shared_ptr<OVDKeenCampaignEvent> triggerWithCampaign(std::shared_ptr<OVDKeenCampaign> campaign,
                                                                     std::optional<std::string> beaconID);
    static std::shared_ptr<OVDKeenCampaignEvent> regionExitWithCampaign(std::shared_ptr<OVDKeenCampaign> campaign,
                                                                        std::optional<std::string> beaconID,
                                                                        std::optional<double> dwellTime);

    std::optional<std::string> category() const override { return "Campaigns"; }
    std::optional<std::string> label() const override;
    std::optional<std::string> eventType() const override;
    std::string collection() const override { return "campaigns"; }

    // "0:10", "10:30", "30:60" or "60+" for whole minutes.
    static std::string dwellBucket(long minutes);

private:
    // Reached through the base class's toJSON(), which supplies the object to add to.
    void addFields(foundation::JSON& json) const override;

    // When null, the "campaign" key is left out.
    std::shared_ptr<OVDKeenCampaign> campaign_;
    // When unset, the "beacon" key is left out.
    std::optional<std::string> beaconID_;
    // In seconds. Read only for type 1.
    std::optional<double> dwellTime_;
};
