#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"

#include <optional>
#include <string>

class OVCampaignManager;

// What a campaign manager asks of and tells its host. Every member is
// optional: the defaults answer "not implemented" (false or nullopt).
// Main thread.
class OVCampaignManagerDelegate {
public:
    virtual ~OVCampaignManagerDelegate() = default;

    // campaignManager:didFailWithError: another manager already monitors
    // (8003), or the proximity monitoring manager failed (its error).
    virtual bool campaignManager(OVCampaignManager& manager, const foundation::ErrorPtr& error);
    // campaignManager:userInfoForCampaign: extra fields (a JSON object) of
    // the trigger request of the campaign; the manager's own fields replace
    // those of the same name.
    virtual std::optional<foundation::JSON> campaignManagerUserInfoForCampaign(OVCampaignManager& manager,
                                                                               const std::string& campaignID);
    // campaignManager:shouldGenerateNotificationForCampaign: whether the
    // manager posts the local notification of a broadcast campaign itself
    // (true), or leaves presenting it to the delegate (false). `userInfo` is
    // the notification's user info.
    virtual std::optional<bool> campaignManagerShouldGenerateNotificationForCampaign(OVCampaignManager& manager,
                                                                                     const foundation::JSON& userInfo);
};
