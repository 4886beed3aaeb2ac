#pragma once

// What the two alert categories share: presenting an alert on a visible
// controller, unless that controller is an alert itself.

#include "Platform/UI/Controllers/AlertController.h"

#include <functional>
#include <memory>
#include <string>

namespace alertpresentation {

using VisibleController = std::function<ui::ViewControllerPtr(const ui::Window&)>;

// Presents `alert` on what `visible` finds in the key window; drops it
// (logging a warning that names `caller`) when that is an alert controller.
void present(const ui::ViewControllerPtr& alert, const VisibleController& visible, const char* caller);
std::shared_ptr<ui::AlertController> oneButtonAlert(const std::string& title, const std::string& message,
                                                    const std::string& button);

} // namespace alertpresentation
