/*
 * Builds the campaign payloads. The factories fix the type, and that number later picks the label,
 * the event type and whether a dwell time is written. The base class's toJSON() calls addFields()
 * once the common keys are in place.
 */
#include "Classes/Analytics/Collector/Events/OVDKeenCampaignEvent.h"

#include <nlohmann/json.hpp>

std::shared_ptr<OVDKeenCampaignEvent>
OVDKeenCampaignEvent::triggerWithCampaign(std::shared_ptr<OVDKeenCampaign> campaign,
                                          std::optional<std::string> beaconID) {
    return std::make_shared<OVDKeenCampaignEvent>(0, std::move(campaign), std::move(beaconID), std::nullopt);
}

std::shared_ptr<OVDKeenCampaignEvent>
OVDKeenCampaignEvent::regionExitWithCampaign(std::shared_ptr<OVDKeenCampaign> campaign,
                                             std::optional<std::string> beaconID, std::optional<double> dwellTime) {
    return std::make_shared<OVDKeenCampaignEvent>(1, std::move(campaign), std::move(beaconID), dwellTime);
}

std::optional<std::string> OVDKeenCampaignEvent::label() const {
    static const char* const labels[] = {"Campaign Triggered", "Exit Proximity Region"};
    return entry(labels, type());
}

std::optional<std::string> OVDKeenCampaignEvent::eventType() const {
    static const char* const types[] = {"campaign_triggered", "exit_region"};
    return entry(types, type());
}

std::string OVDKeenCampaignEvent::dwellBucket(long minutes) {
    // Upper bounds are inclusive: 10 gives "0:10" and 11 gives "10:30".
    if (minutes <= 10) return "0:10";
    if (minutes <= 30) return "10:30";
    if (minutes <= 60) return "30:60";
    return "60+";
}

void OVDKeenCampaignEvent::addFields(foundation::JSON& json) const {
    if (beaconID_) json["beacon"] = {{"id", *beaconID_}};
    if (campaign_) json["campaign"] = campaign_->toJSON();
    if (type() == 1) {
        // Seconds lose their fraction first and are then cut to whole minutes: 659.9 becomes 659,
        // then 10, in bucket "0:10", while 660 gives 11 and "10:30". An unset dwell time is
        // written as 0 minutes.
        const long minutes = static_cast<long>(dwellTime_.value_or(0)) / 60;
        json["dwellTime"] = {{"inMinutes", minutes}, {"bucket", dwellBucket(minutes)}};
    }
}
