#pragma once

#include "Classes/Directions/OVDDirectionsAssistantDelegate.h"
#include "controls/Controls/OVDButton.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"

#include <memory>

// The fixed height of a directions assistant sheet, read when one is made.
extern double OVDDirectionsAssistantViewControllerHeight; // 100.0

// The small sheet shown while a route is followed: two buttons side by side,
// Overview (which turns into Resume once tapped, and back) and End Route.
// Each tap goes to the delegate as an action; what the action does is the
// delegate's business. The sheet does not expand, stays above a tab bar,
// and stays when its container closes sheets without forcing.
//
// Create with std::make_shared. Main thread only.
class OVDDirectionsAssistantViewController : public OVDBottomSheetAbstractController {
public:
    OVDDirectionsAssistantViewController();

    const OVDButtonPtr& overviewButton() const { return overviewButton_; }
    const OVDButtonPtr& endRouteButton() const { return endRouteButton_; }
    // The left button reads Resume and asks to resume; false at first.
    bool resumeEnabled() const { return resumeEnabled_; }
    // A change retitles the left button.
    void setResumeEnabled(bool enabled);
    std::weak_ptr<OVDDirectionsAssistantDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVDDirectionsAssistantDelegate> delegate) { delegate_ = std::move(delegate); }

    // The left button: asks for the overview (or to resume), then turns into
    // the other; nothing at all without a delegate.
    void overview();
    // The right button: asks to end the route.
    void endRoute();

    void viewDidLoad() override;
    bool shouldBeSticky() const override { return true; }
    double dockedMapControlsInset(const ui::TraitCollection& /*traits*/) const override { return fixedHeight(); }
    void addDirectionButtons();
    void buildConstraints();

private:
    OVDButtonPtr overviewButton_;
    OVDButtonPtr endRouteButton_;
    bool resumeEnabled_ = false;
    std::weak_ptr<OVDDirectionsAssistantDelegate> delegate_;
};

using OVDDirectionsAssistantViewControllerPtr = std::shared_ptr<OVDDirectionsAssistantViewController>;
