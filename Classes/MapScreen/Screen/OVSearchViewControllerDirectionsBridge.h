#pragma once

#include "Classes/Directions/OVDirectionsSearchScreen.h"

#include <memory>

// The start-place search a directions calculation presents: an
// OVSearchViewController. The kit's wiring call installs it.
class OVSearchViewControllerDirectionsBridge : public OVDirectionsSearchScreen {
public:
    std::shared_ptr<ui::ViewController>
    makeSearchViewController(const std::shared_ptr<const OVEditorKey>& app,
                             const std::shared_ptr<OVSearchViewControllerDelegate>& delegate) override;
};
