#pragma once

#include "Platform/Foundation/Object.h"

#include <functional>
#include <memory>
#include <string>

// One entry a host adds to the map's hidden debug menu: its titles while on
// and off, its stored state or a check that decides it, and what a tap does.
class OVMapViewDebugItem : public foundation::Object {
public:
    using EnabledCheck = std::function<bool()>;
    using TapHandler = std::function<void()>;

    static std::shared_ptr<OVMapViewDebugItem> debugItemWithEnabledTitle(std::string enabledTitle,
                                                                         std::string disabledTitle,
                                                                         EnabledCheck enabledCheck,
                                                                         TapHandler tapHandler);

    const std::string& enabledTitle() const { return enabledTitle_; }
    void setEnabledTitle(std::string title) { enabledTitle_ = std::move(title); }
    const std::string& disabledTitle() const { return disabledTitle_; }
    void setDisabledTitle(std::string title) { disabledTitle_ = std::move(title); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    const EnabledCheck& enabledCheckBlock() const { return enabledCheck_; }
    void setEnabledCheckBlock(EnabledCheck check) { enabledCheck_ = std::move(check); }
    const TapHandler& handler() const { return handler_; }
    void setHandler(TapHandler handler) { handler_ = std::move(handler); }

    // On when the check says so, or, without a check, when enabled.
    bool isOn() const { return enabledCheck_ ? enabledCheck_() : enabled_; }
    // The title for the entry's state.
    const std::string& title() const { return isOn() ? enabledTitle_ : disabledTitle_; }

private:
    std::string enabledTitle_;
    std::string disabledTitle_;
    bool enabled_ = false;
    EnabledCheck enabledCheck_;
    TapHandler handler_;
};

using OVMapViewDebugItemPtr = std::shared_ptr<OVMapViewDebugItem>;
