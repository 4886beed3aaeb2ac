#pragma once

#include "Platform/UI/Controllers/ViewController.h"

#include <functional>

// The root of the debug window: it presents the debug screens and runs the
// window's restore step once each dismissal of what it presents has ended,
// however the dismissal was asked for and whatever the presentation style.
class OVDebugWindowViewController : public ui::ViewController {
public:
    // Runs after a dismissal that left nothing presented.
    void setDidDismissBlock(std::function<void()> block) { didDismissBlock_ = std::move(block); }

    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }
    void dismissViewControllerAnimated(bool animated, Completion completion) override;

private:
    std::function<void()> didDismissBlock_;
};
