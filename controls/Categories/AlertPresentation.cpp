/*
 * Holds the presenting and building steps behind both alert categories. The caller supplies the
 * function that finds the visible controller, so the rule against stacking alerts is kept in one
 * place.
 */
#include "controls/Categories/AlertPresentation.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

namespace alertpresentation {

void present(const ui::ViewControllerPtr& alert, const VisibleController& visible, const char* caller) {
    const auto window = ui::Application::shared()->keyWindow();
    const auto top = window ? visible(*window) : nullptr;
    // A missing window, controller or alert ends the call silently, unlike the case below, which
    // is logged.
    if (!top || !alert) return;
    if (std::dynamic_pointer_cast<ui::AlertController>(top)) {
        // Another alert on screen keeps this one back; it is logged.
        const auto* shown = dynamic_cast<const ui::AlertController*>(alert.get());
        // The alert may be any view controller. One that is not an alert controller, or has no
        // alert title, is logged by its plain title.
        OVLogWarn("%s: alert \"%s\" not shown: another alert is already on screen", caller,
                  shown && shown->alertTitle() ? *shown->alertTitle() : alert->title());
        return;
    }
    top->presentViewController(alert, true, nullptr);
}

std::shared_ptr<ui::AlertController> oneButtonAlert(const std::string& title, const std::string& message,
                                                    const std::string& button) {
    auto alert = ui::AlertController::alertControllerWithTitle(title, message, ui::AlertControllerStyle::Alert);
    // The action has no handler, so callers are not told of the tap.
    alert->addAction(ui::AlertAction::actionWithTitle(button, ui::AlertActionStyle::Default, nullptr));
    return alert;
}

} // namespace alertpresentation
