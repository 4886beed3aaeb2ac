#pragma once

#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/ViewController.h"

#include <memory>

// A navigation controller, presented over another screen, that turns with
// the device as that screen does. Create with std::make_shared, then push
// its root. Main thread only.
class OVPresentedNavigationController : public ui::NavigationController {
public:
    // The controller whose rotation this one follows (held weakly).
    std::shared_ptr<ui::ViewController> referenceController() const { return referenceController_.lock(); }
    void setReferenceController(const std::shared_ptr<ui::ViewController>& controller) {
        referenceController_ = controller;
    }

    // The reference controller's answer while there is one, else the
    // navigation controller's own.
    bool shouldAutorotate() const override;

private:
    std::weak_ptr<ui::ViewController> referenceController_;
};
