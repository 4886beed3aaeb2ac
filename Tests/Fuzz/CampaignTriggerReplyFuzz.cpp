// libFuzzer target for the reader of the editor service's answer to a
// campaign trigger (the notification it asks for): the user info is a
// dictionary, its message text has no percent sign left (the platform would
// read it as a format), and whatever the answer holds, the notification
// still names the campaign and the trigger it was made for.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/CampaignTriggerReplyFuzz -max_total_time=60 build/fuzz/corpus/CampaignTriggerReply
//       Tests/Fuzz/corpus/CampaignTriggerReply

#include "Classes/Campaigns/OVCampaign.h"
#include "Classes/Campaigns/OVCampaignManager.h"
#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

using foundation::JSON;
using fuzzing::check;

namespace {

const OVCampaignPtr& campaign() {
    static const OVCampaignPtr made =
        OVCampaign::campaignWithJSON({{"id", "campaign-1"}, {"type", "active"}}, fuzzing::appKey());
    return made;
}

void checkUserInfo(const JSON& reply, const OVCampaignPtr& subject, bool enter) {
    const JSON userInfo = OVCampaignManager::triggerNotificationUserInfo(reply, subject, enter);
    check(userInfo.is_object(), "the user info is a dictionary");
    if (const auto message = ovd_stringForKey(userInfo, "message"))
        check(message->find('%') == std::string::npos, "no percent sign is left in the message");
    foundation::serializeJSON(userInfo);
    if (!subject) return;
    const auto named = OVCampaign::fromNotificationDictionary(userInfo);
    check(named && named->key() && named->key()->identifier() == "campaign-1", "the notification names the campaign");
    check(named->type() == "active", "the notification keeps the campaign type");
    check((enter ? named->enterBeacons() : named->exitBeacons()).has_value() &&
              !(enter ? named->exitBeacons() : named->enterBeacons()).has_value(),
          "the notification keeps the trigger");
}

} // namespace

ORVANE_FUZZ_TARGET(CampaignTriggerReply) {
    const auto reply = fuzzing::jsonOf(data, size);
    if (!reply || !reply->is_object()) return 0;
    for (bool enter : {true, false}) {
        checkUserInfo(*reply, campaign(), enter);
        checkUserInfo(*reply, nullptr, enter);
    }
    return 0;
}
