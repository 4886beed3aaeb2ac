#pragma once

#include "Classes/Core/Model/OVPlacemarkResult.h"

#include <memory>

namespace ui {
class ViewController;
}

// Hears where the user chose to start on the full-screen place search
// (OVSearchViewController, made by the map screen library), or that the user
// gave up. The directions calculation adopts it; the screen holds it
// weakly. Both members are optional. `search` is the search screen itself.
class OVSearchViewControllerDelegate {
public:
    virtual ~OVSearchViewControllerDelegate() = default;

    // A row was tapped. The screen neither dismisses itself nor deselects
    // the row: the delegate does what follows.
    virtual void searchViewControllerDidSelectResult(const std::shared_ptr<ui::ViewController>& /*search*/,
                                                     const OVPlacemarkResultPtr& /*result*/) {}
    // The search bar's Cancel was tapped; false when not implemented, in
    // which case the screen dismisses itself.
    virtual bool searchViewControllerDidCancel(const std::shared_ptr<ui::ViewController>& /*search*/) { return false; }
};
