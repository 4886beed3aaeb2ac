/*
 * Forwards the rotation question to another controller, held by a strong pointer during the call.
 */
#include "Classes/Directions/OVPresentedNavigationController.h"

bool OVPresentedNavigationController::shouldAutorotate() const {
    if (const auto reference = referenceController()) return reference->shouldAutorotate();
    return ui::NavigationController::shouldAutorotate();
}
