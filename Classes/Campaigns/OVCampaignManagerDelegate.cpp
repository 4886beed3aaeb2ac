/*
 * Default answers for a host that overrides nothing: false for the error callback and nullopt for
 * both questions, so a caller can tell a question left unanswered from an explicit false or an
 * empty object.
 */
#include "Classes/Campaigns/OVCampaignManagerDelegate.h"

#include <nlohmann/json.hpp>

bool OVCampaignManagerDelegate::campaignManager(OVCampaignManager&, const foundation::ErrorPtr&) { return false; }

std::optional<foundation::JSON> OVCampaignManagerDelegate::campaignManagerUserInfoForCampaign(OVCampaignManager&,
                                                                                              const std::string&) {
    return std::nullopt;
}

std::optional<bool>
OVCampaignManagerDelegate::campaignManagerShouldGenerateNotificationForCampaign(OVCampaignManager&,
                                                                                const foundation::JSON&) {
    return std::nullopt;
}
