/*
 * Presents alerts for the kit's screens. The functions build on each other, from localized OK
 * button to finished alert to the shared presenter, which receives this category's finder and a
 * name for its log message.
 */
#include "controls/Categories/AlertControllerPresentAlert.h"

#include "Classes/Core/Resources/OVResources.h"
#include "controls/Categories/AlertPresentation.h"
#include "controls/Categories/WindowVisibleViewController.h"

void ov_presentAlert(const std::shared_ptr<ui::ViewController>& alert) {
    alertpresentation::present(alert, ov_visibleViewController, "ov_presentAlert");
}

void ov_presentAlertWithTitle(const std::string& title, const std::string& message, const std::string& button) {
    ov_presentAlert(alertpresentation::oneButtonAlert(title, message, button));
}

void ov_presentOKAlertWithTitle(const std::string& title, const std::string& message) {
    const auto bundle = OVResources::bundle();
    // A missing bundle costs only the translation: the button is then titled with the literal.
    ov_presentAlertWithTitle(title, message, bundle ? bundle->localizedStringForKey("OK", "", "") : "OK");
}

void UIAlertControllerPresentAlertInclude() {}
