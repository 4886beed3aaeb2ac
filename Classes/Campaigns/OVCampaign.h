#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVBeacon.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVCampaign;
using OVCampaignPtr = std::shared_ptr<OVCampaign>;

// Which crossing of a beacon region fired a campaign.
enum class OVCampaignTriggerType { Enter, Exit };

// A message the editor service attaches to beacons, shown when the device
// enters or leaves the region of one of them and the service agrees to
// broadcast it. Built from the service's JSON; the fetches also resolve the
// campaign's beacons into those that start it on entry and on exit.
// Schedule, cool-down and flags are shown but not evaluated on the device.
// Main thread.
class OVCampaign : public foundation::Object {
public:
    using Success = std::function<void(const std::vector<OVCampaignPtr>& campaigns)>;
    using SingleSuccess = std::function<void(const OVCampaignPtr& campaign)>;
    using Failure = std::function<void(const foundation::ErrorPtr& error)>;

    // Every field unset.
    OVCampaign();
    ~OVCampaign() override;

    // A campaign from a reply object, its key under `appKey` (none without
    // an application key). Missing or mistyped fields give the defaults:
    // type "passive", flags false, numbers 0, no dates (a date must be an
    // ISO 8601 internet date-time without fractional seconds), no thresholds
    // unless "beacons_rssi_trigger_level" is an object.
    static OVCampaignPtr campaignWithJSON(const foundation::JSON& json,
                                          const std::shared_ptr<const OVEditorKey>& appKey);

    // GET "api/locations/<application>/campaigns" (first page only), then
    // the beacons every campaign names, then each campaign's entry and exit
    // beacons are resolved. Exactly one block is called, on the main queue:
    // success with the campaigns in reply order, or failure with the error of
    // the campaign fetch or of the beacon fetch. Without a shared client or
    // an application key, nothing is sent and failure hears error 5001. The
    // result is the campaign request, for cancelling.
    static OVSessionOperationPtr getAllCampaignsForApp(const std::shared_ptr<const OVEditorKey>& appKey,
                                                       Success success, Failure failure);
    // GET "api/locations/<application>/campaigns/<campaign>" for a key whose
    // parent is the application, then its beacons, as above. An answer that
    // is not a JSON object fails with error 5001.
    static OVSessionOperationPtr getCampaignForKey(const std::shared_ptr<const OVEditorKey>& key, SingleSuccess success,
                                                   Failure failure);

    // The user info of the campaign's local notification for a trigger of
    // `trigger`: "campaignID" (left out without a key), "triggerType"
    // ("enter" or "exit") and "campaignType".
    foundation::JSON toNotificationDictionary(OVCampaignTriggerType trigger) const;
    // A minimal campaign from such a user info, or null when "campaignID",
    // "triggerType" or "campaignType" is missing: a parentless key, the type,
    // and one empty beacon among the exit beacons for "exit", else among the
    // entry beacons. For hosts handling a campaign notification.
    static OVCampaignPtr fromNotificationDictionary(const foundation::JSON& dictionary);

    const OVEditorKeyPtr& key() const { return key_; }
    void setKey(const std::shared_ptr<const OVEditorKey>& key);
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    // The notification's text comes from the trigger reply, not from here.
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
    const std::optional<std::string>& targetUrl() const { return targetUrl_; }
    void setTargetUrl(std::optional<std::string> url) { targetUrl_ = std::move(url); }
    // "active" or "passive".
    const std::string& type() const { return type_; }
    void setType(std::string type) { type_ = std::move(type); }
    bool alwaysBroadcast() const { return alwaysBroadcast_; }
    void setAlwaysBroadcast(bool on) { alwaysBroadcast_ = on; }
    bool active() const { return active_; }
    void setActive(bool active) { active_ = active; }
    std::int64_t activeTriggerDistance() const { return activeTriggerDistance_; }
    void setActiveTriggerDistance(std::int64_t distance) { activeTriggerDistance_ = distance; }
    std::int64_t cooldownHours() const { return cooldownHours_; }
    void setCooldownHours(std::int64_t hours) { cooldownHours_ = hours; }
    bool allday() const { return allday_; }
    void setAllday(bool allday) { allday_ = allday; }
    // A mapless campaign names a proximity UUID and major instead of mapped
    // beacons: each of its beacons stands for every beacon heard with that
    // major. The campaign documents read here never set it.
    bool mapless() const { return mapless_; }
    void setMapless(bool mapless) { mapless_ = mapless; }
    // The beacons the campaign names (their MACs under the application key).
    const std::vector<OVEditorKeyPtr>& beaconKeys() const { return beaconKeys_; }
    void setBeaconKeys(std::vector<OVEditorKeyPtr> keys) { beaconKeys_ = std::move(keys); }
    // Resolved by the fetches; nullopt until then.
    const std::optional<std::vector<OVBeaconPtr>>& enterBeacons() const { return enterBeacons_; }
    void setEnterBeacons(std::optional<std::vector<OVBeaconPtr>> beacons) { enterBeacons_ = std::move(beacons); }
    const std::optional<std::vector<OVBeaconPtr>>& exitBeacons() const { return exitBeacons_; }
    void setExitBeacons(std::optional<std::vector<OVBeaconPtr>> beacons) { exitBeacons_ = std::move(beacons); }
    const std::optional<foundation::Date>& startDate() const { return startDate_; }
    void setStartDate(std::optional<foundation::Date> date) { startDate_ = date; }
    const std::optional<foundation::Date>& endDate() const { return endDate_; }
    void setEndDate(std::optional<foundation::Date> date) { endDate_ = date; }
    // Beacon identifier → RSSI level in dBm, as the service sent the object
    // (values need not be numbers); nullptr when there is none.
    const foundation::JSON* beaconThresholds() const { return beaconThresholds_.get(); }
    void setBeaconThresholds(const foundation::JSON* thresholds);

    std::string description() const override;

private:
    OVEditorKeyPtr key_;
    std::optional<std::string> title_;
    std::optional<std::string> message_;
    std::optional<std::string> targetUrl_;
    std::string type_;
    bool alwaysBroadcast_ = false;
    bool active_ = false;
    std::int64_t activeTriggerDistance_ = 0;
    std::int64_t cooldownHours_ = 0;
    bool allday_ = false;
    bool mapless_ = false;
    std::vector<OVEditorKeyPtr> beaconKeys_;
    std::optional<std::vector<OVBeaconPtr>> enterBeacons_;
    std::optional<std::vector<OVBeaconPtr>> exitBeacons_;
    std::optional<foundation::Date> startDate_;
    std::optional<foundation::Date> endDate_;
    std::shared_ptr<const foundation::JSON> beaconThresholds_;
};
