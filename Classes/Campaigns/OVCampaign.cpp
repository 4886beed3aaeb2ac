/*
 * Turns the service's campaign documents into campaigns, and campaigns into notification user info
 * and back. Both fetches have two stages: the reply is parsed, then the beacons the campaigns name
 * are loaded and matched to them. The match is read from the beacon's side, by its entry and exit
 * campaign keys; a campaign's own list only decides which beacons are asked for. The caller's
 * success waits for the second stage, so the campaigns it receives have both beacon lists set,
 * though perhaps empty.
 */
#include "Classes/Campaigns/OVCampaign.h"

#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/Core/Model/OVFetchModelForKey.h"
#include "Classes/Core/REST/OVDictionaryCompletion.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVRequestBuilding.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Format.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

using foundation::JSON;

namespace {

// The integer part of a number; values beyond 64-bit integers read 0.
std::int64_t int64Value(std::optional<double> number) {
    // The checks come before the cast because converting a NaN or an out-of-range double to an
    // integer is undefined. Within range the fraction is cut off: 12.9 reads 12 and -12.9 reads
    // -12.
    if (!number || !std::isfinite(*number)) return 0;
    constexpr double lowest = static_cast<double>(std::numeric_limits<std::int64_t>::min());
    // The largest 64-bit integer has no exact double and rounds up to 2^63, one too many, so the
    // test below must also refuse equality.
    constexpr double highest = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    if (*number <= lowest || *number >= highest) return 0;
    return static_cast<std::int64_t>(*number);
}

std::vector<OVEditorKeyPtr> beaconKeysFromJSON(const JSON& json, const std::shared_ptr<const OVEditorKey>& appKey) {
    std::vector<OVEditorKeyPtr> keys;
    const JSON* array = ovd_arrayForKey(json, "beacons");
    if (!array || !appKey) return keys;
    // An element from which no key can be made is left out, so the result may be shorter than the
    // array.
    for (const JSON& element : *array)
        if (auto key = OVEditorKey::create(ov_identifierText(&element), appKey)) keys.push_back(std::move(key));
    return keys;
}

// The beacon keys of all campaigns, each once, in order of first mention.
std::vector<OVEditorKeyPtr> distinctBeaconKeys(const std::vector<OVCampaignPtr>& campaigns) {
    std::vector<OVEditorKeyPtr> keys;
    for (const auto& campaign : campaigns) {
        for (const auto& key : campaign->beaconKeys()) {
            // Keys are compared by value, since two campaigns that name the same beacon hold
            // separate key objects for it.
            if (std::ranges::none_of(keys, [&](const OVEditorKeyPtr& k) { return k->isEqualToKey(key); }))
                keys.push_back(key);
        }
    }
    return keys;
}

bool containsKey(const std::vector<OVEditorKeyPtr>& keys, const OVEditorKeyPtr& key) {
    // A campaign without a key matches no beacon, and null entries in the list are passed over.
    return key && std::ranges::any_of(keys, [&](const OVEditorKeyPtr& k) { return k && k->isEqualToKey(key); });
}

// The fetched beacons that start the campaign on entry and on exit, in the
// order fetched; a beacon may start it both ways.
void resolveBeacons(OVCampaign& campaign, const std::vector<OVBeaconPtr>& beacons) {
    std::vector<OVBeaconPtr> enter, exit;
    for (const auto& beacon : beacons) {
        if (containsKey(beacon->enterCampaignKeys(), campaign.key())) enter.push_back(beacon);
        if (containsKey(beacon->exitCampaignKeys(), campaign.key())) exit.push_back(beacon);
    }
    campaign.setEnterBeacons(std::move(enter));
    campaign.setExitBeacons(std::move(exit));
}

// Loads the beacons of the campaigns, resolves them and answers.
void resolveAndAnswer(std::vector<OVCampaignPtr> campaigns, std::function<void()> answer, OVCampaign::Failure failure) {
    // Collected before the call, because the success block below takes the campaigns away by move.
    const auto keys = distinctBeaconKeys(campaigns);
    OVBeacon::getBeaconsForKeys(
        keys,
        [campaigns = std::move(campaigns),
         answer = std::move(answer)](const std::optional<std::vector<OVBeaconPtr>>& beacons) {
            // A reply without beacons counts as an empty list: the campaigns then get empty lists
            // instead of unset ones, and success is still called.
            const auto fetched = beacons.value_or(std::vector<OVBeaconPtr>{});
            for (const auto& campaign : campaigns) resolveBeacons(*campaign, fetched);
            answer();
        },
        [failure = std::move(failure)](const foundation::ErrorPtr& error) {
            if (failure) failure(error);
        });
}

} // namespace

OVCampaign::OVCampaign() = default;
OVCampaign::~OVCampaign() = default;

void OVCampaign::setKey(const std::shared_ptr<const OVEditorKey>& key) { key_ = key ? key->copy() : nullptr; }

void OVCampaign::setBeaconThresholds(const JSON* thresholds) {
    // Kept as a copy, because campaignWithJSON passes a pointer into the reply, which the campaign
    // may outlive.
    beaconThresholds_ = thresholds ? std::make_shared<const JSON>(*thresholds) : nullptr;
}

// MARK: - Reading

OVCampaignPtr OVCampaign::campaignWithJSON(const JSON& json, const std::shared_ptr<const OVEditorKey>& appKey) {
    auto campaign = std::make_shared<OVCampaign>();
    if (appKey) campaign->key_ = OVEditorKey::create(ov_identifierText(ovd_valueForKey(json, "id")), appKey);
    campaign->title_ = ovd_stringForKey(json, "title");
    campaign->message_ = ovd_stringForKey(json, "message");
    campaign->targetUrl_ = ovd_stringForKey(json, "target_url");
    // The default matters to the campaign manager: it holds only "active" campaigns back for the
    // signal level and triggers the others on the region change itself.
    campaign->type_ = ovd_stringForKey(json, "type").value_or("passive");
    campaign->alwaysBroadcast_ = ovd_boolForKey(json, "always_broadcast");
    campaign->active_ = ovd_boolForKey(json, "active");
    campaign->activeTriggerDistance_ = int64Value(ovd_numberForKey(json, "active_trigger_distance"));
    campaign->cooldownHours_ = int64Value(ovd_numberForKey(json, "cooldown_hours"));
    campaign->allday_ = ovd_boolForKey(json, "allday");
    campaign->beaconKeys_ = beaconKeysFromJSON(json, appKey);
    campaign->startDate_ = ovd_dateForKey(json, "dtstart");
    campaign->endDate_ = ovd_dateForKey(json, "dtend");
    campaign->setBeaconThresholds(ovd_dictionaryForKey(json, "beacons_rssi_trigger_level"));
    return campaign;
}

// MARK: - Fetching

OVSessionOperationPtr OVCampaign::getAllCampaignsForApp(const std::shared_ptr<const OVEditorKey>& appKey,
                                                        Success success, Failure failure) {
    auto manager = OVEditorRequestManager::managerForFetch("+[OVCampaign getAllCampaignsForApp:success:failure:]",
                                                           appKey != nullptr, failure);
    // The test for a missing key is handed over here, and the return below keeps the copy from
    // touching a null key.
    if (!manager) return nullptr;
    auto app = appKey->copy();
    auto request = manager->GET(
        foundation::stringWithFormat("api/locations/%@/campaigns", OVPathSegment(app->identifier())), nullptr);
    return manager->sendRequest(
        request, [app, success = std::move(success), failure = std::move(failure)](
                     const OVResponseObject& object, const net::URLResponsePtr&, const foundation::ErrorPtr& error) {
            if (error) {
                if (failure) failure(error);
                return;
            }
            std::vector<OVCampaignPtr> campaigns;
            const JSON* json = object.json();
            // A reply without a "results" array is not an error; it leads to success with no
            // campaigns.
            if (const JSON* results = json ? ovd_arrayForKey(*json, "results") : nullptr) {
                for (const JSON& element : *results)
                    if (element.is_object()) campaigns.push_back(campaignWithJSON(element, app));
            }
            // The answer copies the list because the original is moved into resolveAndAnswer. Both
            // lists point to the same campaigns, so the beacons resolved there are seen here.
            auto answer = [campaigns, success] {
                if (success) success(campaigns);
            };
            resolveAndAnswer(std::move(campaigns), std::move(answer), failure);
        });
}

OVSessionOperationPtr OVCampaign::getCampaignForKey(const std::shared_ptr<const OVEditorKey>& key,
                                                    SingleSuccess success, Failure failure) {
    return OVFetchModelForKey(
        "+[OVCampaign getCampaignForKey:success:failure:]", key, "campaigns",
        [success = std::move(success), failure](const JSON* json, const std::shared_ptr<const OVEditorKey>& app) {
            if (!OVDictionaryOrFail(json, "campaign", failure)) return;
            auto campaign = campaignWithJSON(*json, app);
            auto answer = [campaign, success] {
                if (success) success(campaign);
            };
            resolveAndAnswer({campaign}, std::move(answer), failure);
        },
        failure);
}

// MARK: - Notification dictionary

JSON OVCampaign::toNotificationDictionary(OVCampaignTriggerType trigger) const {
    JSON dictionary = JSON::object();
    // Without a key the entry is missing, and fromNotificationDictionary then gives null for the
    // result.
    if (key_) dictionary["campaignID"] = key_->identifier();
    dictionary["triggerType"] = trigger == OVCampaignTriggerType::Exit ? "exit" : "enter";
    dictionary["campaignType"] = type_;
    return dictionary;
}

OVCampaignPtr OVCampaign::fromNotificationDictionary(const JSON& dictionary) {
    auto identifier = ovd_stringForKey(dictionary, "campaignID");
    auto trigger = ovd_stringForKey(dictionary, "triggerType");
    auto type = ovd_stringForKey(dictionary, "campaignType");
    if (!identifier || !trigger || !type) return nullptr;
    auto campaign = std::make_shared<OVCampaign>();
    campaign->key_ = OVEditorKey::keyWithIdentifier(identifier);
    campaign->type_ = *type;
    // The empty beacon only marks the direction: the list that holds it tells how the campaign was
    // triggered, while the other stays unset. Any text but "exit" counts as an entry.
    if (*trigger == "exit") campaign->exitBeacons_ = std::vector{std::make_shared<OVBeacon>()};
    else campaign->enterBeacons_ = std::vector{std::make_shared<OVBeacon>()};
    return campaign;
}

std::string OVCampaign::description() const {
    return foundation::stringWithFormat("<OVCampaign %@ %@ \"%@\">", key_ ? key_->path() : std::string("(no key)"),
                                        type_, title_.value_or(""));
}
