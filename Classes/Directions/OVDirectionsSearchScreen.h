#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Directions/OVSearchViewControllerDelegate.h"
#include "Platform/Foundation/Installable.h"

#include <memory>

namespace ui {
class ViewController;
}

// Makes the screen on which the user picks where a route starts when the
// current location cannot be had (OVSearchViewController of the map screen
// library, which builds on this one). The kit's wiring call installs the
// map screen library's maker; without one a directions calculation that
// needs the user's choice ends with the location error.
//
// The screen tells its delegate what the user did (see
// OVSearchViewControllerDelegate); the calculation wraps it in a navigation
// controller and presents it.
class OVDirectionsSearchScreen : public foundation::InstallableSlot<OVDirectionsSearchScreen> {
public:
    virtual ~OVDirectionsSearchScreen() = default;

    // A new search screen over the places of application `app`, ready to be
    // wrapped and presented; `delegate` is held weakly by the screen.
    virtual std::shared_ptr<ui::ViewController>
    makeSearchViewController(const std::shared_ptr<const OVEditorKey>& app,
                             const std::shared_ptr<OVSearchViewControllerDelegate>& delegate) = 0;
};
