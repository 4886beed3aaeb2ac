// libFuzzer target for the beacon and campaign readers: OVBeacon and
// OVCampaign from the editor service's JSON (a page {"results": [...]} or
// one object), and OVCampaign from a notification's user info. Checks keys
// under the application, packed beacon numbers, and that a campaign's
// notification user info reads back as the same campaign.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/BeaconCampaignFuzz -max_total_time=60 build/fuzz/corpus/BeaconCampaign
//       Tests/Fuzz/corpus/BeaconCampaign

#include "Classes/Campaigns/OVCampaign.h"
#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Location/OVBeacon.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <cmath>

using foundation::JSON;
using fuzzing::appKey;
using fuzzing::check;

namespace {

// A missing key or one without a parent gives false, so callers with an optional key test it for
// null first.
bool underApp(const OVEditorKeyPtr& key) { return key && key->parent() && key->parent()->isEqualToKey(appKey()); }

// Reads the same value twice, with the application key and with null, because beacon, map and
// campaign keys may exist only under an application.
void checkBeacon(const JSON& json) {
    const auto beacon = OVBeacon::beaconWithJSON(json, appKey());
    // The lines below dereference the beacon without a test of their own, so they rely on this
    // check ending the run when it fails.
    check(beacon && beacon->majorMinorNumber() == OVPackMajorMinor(beacon->major(), beacon->minor()),
          "the packed beacon number");
    if (beacon->key()) check(underApp(beacon->key()), "the beacon key lies under the application");
    if (beacon->mapKey()) check(underApp(beacon->mapKey()), "the beacon's map lies in the application");
    // The loop goes over the addresses of the two lists, so one body covers both without copying
    // them.
    for (const auto* keys : {&beacon->enterCampaignKeys(), &beacon->exitCampaignKeys()})
        for (const auto& key : *keys) check(underApp(key), "campaign keys lie under the application");
    // The result is dropped; the call is here so that the text is built from fuzzed fields.
    beacon->description();
    const auto noApp = OVBeacon::beaconWithJSON(json, nullptr);
    check(!noApp->key() && !noApp->mapKey() && noApp->enterCampaignKeys().empty(), "no keys without an application");
}

void checkNotificationRoundTrip(const OVCampaign& campaign, OVCampaignTriggerType trigger) {
    const JSON userInfo = campaign.toNotificationDictionary(trigger);
    const auto back = OVCampaign::fromNotificationDictionary(userInfo);
    // Without a key there is nothing to name the campaign by, so reading back must give null, and
    // the return keeps the checks below from dereferencing it.
    if (!campaign.key()) {
        check(!back, "a campaign without a key gives no notification campaign");
        return;
    }
    // Only identifiers are compared: the key read back has no parent, while the campaign's own key
    // lies under the application.
    check(back && back->key() && back->key()->identifier() == campaign.key()->identifier(),
          "the notification names the campaign");
    check(back->type() == campaign.type(), "the notification keeps the campaign type");
    const bool exit = trigger == OVCampaignTriggerType::Exit;
    // Exactly one beacon list may be set, the one matching the trigger: for Exit, exitBeacons has
    // a value and enterBeacons has none.
    check((exit ? back->exitBeacons() : back->enterBeacons()).has_value() &&
              !(exit ? back->enterBeacons() : back->exitBeacons()).has_value(),
          "the notification keeps the trigger");
}

void checkCampaign(const JSON& json) {
    const auto campaign = OVCampaign::campaignWithJSON(json, appKey());
    check(campaign != nullptr, "a campaign from every value");
    if (campaign->key()) check(underApp(campaign->key()), "the campaign key lies under the application");
    for (const auto& key : campaign->beaconKeys()) check(underApp(key), "beacon keys lie under the application");
    if (campaign->beaconThresholds()) check(campaign->beaconThresholds()->is_object(), "thresholds are a dictionary");
    if (!ovd_stringForKey(json, "type")) check(campaign->type() == "passive", "the default type is passive");
    campaign->description();
    // Both triggers are tried on each campaign, whatever its JSON says about beacons.
    checkNotificationRoundTrip(*campaign, OVCampaignTriggerType::Enter);
    checkNotificationRoundTrip(*campaign, OVCampaignTriggerType::Exit);
    const auto noApp = OVCampaign::campaignWithJSON(json, nullptr);
    check(!noApp->key() && noApp->beaconKeys().empty(), "no keys without an application");
}

} // namespace

ORVANE_FUZZ_TARGET(BeaconCampaign) {
    const auto json = fuzzing::jsonOf(data, size);
    if (!json) return 0;
    // The whole document goes through both readers first, even when it is a page, so they must
    // cope with fields meant for the other or with none.
    checkBeacon(*json);
    checkCampaign(*json);
    // The pointer refers into json and is null when there is no such array; elements may be any
    // JSON value, not just objects.
    if (const JSON* results = ovd_arrayForKey(*json, "results")) {
        for (const auto& element : *results) {
            checkBeacon(element);
            checkCampaign(element);
        }
    }
    // The same document is also tried as a notification's user info, where null is an accepted
    // answer.
    if (auto fromNotification = OVCampaign::fromNotificationDictionary(*json)) {
        check(fromNotification->key() && !fromNotification->key()->parent(), "a notification campaign's key");
        fromNotification->description();
    }
    return 0;
}
