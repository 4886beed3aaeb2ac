#pragma once

#include "Classes/Campaigns/OVCampaignManagerItem.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Platform/Foundation/Coding.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The user-defaults key of the stored model.
extern const char* const OVCampaignManagerModelKey; // "OVCampaignManagerModelKey"

class OVCampaignManagerModel;
using OVCampaignManagerModelPtr = std::shared_ptr<OVCampaignManagerModel>;

// What the campaign manager must remember across launches for one
// application: the last region state of each beacon (by packed major/minor
// number) with the date it last changed, and when each campaign last
// broadcast. The standard user defaults hold at most one model. The model
// never saves itself: its owner calls saveModel after changing it.
// Main thread only.
class OVCampaignManagerModel : public foundation::Object, public foundation::Coding {
public:
    using MajorMinorDictionary = std::map<std::uint32_t, OVCampaignManagerItemPtr>;
    using LastTriggerDictionary = std::map<std::string, foundation::Date>;

    // An empty model of the application (a copy of `appKey` is kept).
    explicit OVCampaignManagerModel(const std::shared_ptr<const OVEditorKey>& appKey);

    // The stored model, or nullptr when none is stored or the stored data
    // cannot be read as a model.
    static OVCampaignManagerModelPtr savedModel();
    // Stores `model` in place of the stored one; nullptr removes it.
    static void saveModel(const std::shared_ptr<const OVCampaignManagerModel>& model);

    const std::shared_ptr<const OVEditorKey>& appKey() const { return appKey_; }
    const MajorMinorDictionary& majorMinorDict() const { return majorMinorDict_; }
    const LastTriggerDictionary& lastTriggerDict() const { return lastTriggerDict_; }

    // The stored region state of the beacon, 0 (unknown) when there is none.
    std::int64_t stateForMajorMinor(std::uint32_t majorMinor) const;
    // Stores the state; the change date moves to now only when the state
    // differs from the stored one (a new beacon starts at 0).
    void setState(std::int64_t state, std::uint32_t majorMinor);
    // When the beacon's state last changed; none when it never did.
    std::optional<foundation::Date> modifiedDateForMajorMinor(std::uint32_t majorMinor) const;

    std::optional<foundation::Date> lastTriggerDateForCampaignID(const std::string& campaignID) const;
    void setLastTriggerDate(foundation::Date date, const std::string& campaignID);

    // Keyed coding: the application key under "app", the beacon items under
    // "majorMinor" (a dictionary object), the trigger dates under
    // "lastTrigger" (campaign identifier to seconds since 1970).
    static const foundation::CodingClass& codingClass();
    static constexpr bool supportsSecureCoding() { return true; }
    std::string_view codingClassName() const override;
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;

private:
    static std::shared_ptr<foundation::Object> initWithCoder(foundation::KeyedUnarchiver& coder);

    std::shared_ptr<const OVEditorKey> appKey_;
    MajorMinorDictionary majorMinorDict_;
    LastTriggerDictionary lastTriggerDict_;
};
