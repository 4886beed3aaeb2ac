#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Platform/Foundation/Installable.h"

#include <memory>

class OVDirections;
namespace ui {
class ViewController;
}

// Makes the screen on which the user picks where a route starts when the
// current location cannot be had. The map screen, which owns the search,
// installs one at start-up; without one a directions calculation that needs
// the user's choice ends with the location error.
//
// The screen tells the calculation what happened through
// OVDirections::searchViewControllerDidSelectResult and
// searchViewControllerDidCancel.
class OVDirectionsSearchScreen : public foundation::InstallableSlot<OVDirectionsSearchScreen> {
public:
    virtual ~OVDirectionsSearchScreen() = default;

    // A new search screen over the application's places, ready to be
    // presented; `delegate` is held weakly by the screen.
    virtual std::shared_ptr<ui::ViewController>
    makeSearchViewController(const std::shared_ptr<const OVEditorKey>& app,
                             const std::shared_ptr<OVDirections>& delegate) = 0;
};
