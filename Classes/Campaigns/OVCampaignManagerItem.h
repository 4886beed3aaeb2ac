#pragma once

#include "Platform/Foundation/Coding.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What the campaign manager remembers of one beacon: its last region state
// (0 unknown, 1 inside, 2 outside) and when that state last changed.
class OVCampaignManagerItem : public foundation::Object, public foundation::Coding {
public:
    // State 0, never changed.
    OVCampaignManagerItem() = default;

    // When `state` last changed; none until the first change.
    const std::optional<foundation::Date>& lastModifiedDate() const { return lastModifiedDate_; }
    void setLastModifiedDate(std::optional<foundation::Date> date) { lastModifiedDate_ = date; }
    std::int64_t state() const { return state_; }
    void setState(std::int64_t state) { state_ = state; }

    // Keyed coding: the date under "lastModified" (a finite number of
    // seconds since 1970, left out when there is none), the state under
    // "state".
    static const foundation::CodingClass& codingClass();
    static constexpr bool supportsSecureCoding() { return true; }
    std::string_view codingClassName() const override;
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;

private:
    static std::shared_ptr<foundation::Object> initWithCoder(foundation::KeyedUnarchiver& coder);

    std::optional<foundation::Date> lastModifiedDate_;
    std::int64_t state_ = 0;
};

using OVCampaignManagerItemPtr = std::shared_ptr<OVCampaignManagerItem>;
