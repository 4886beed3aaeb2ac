/*
 * Presents alerts for the controls library in three steps, each calling the one before: the OK
 * variant picks the button title, the titled variant builds the alert, and the base function hands
 * it to the shared presenter with this library's finder.
 */
#include "controls/Categories/AlertControllerOVDPresentAlert.h"

#include "controls/Categories/AlertPresentation.h"
#include "controls/Categories/WindowOVDVisibleViewController.h"
#include "controls/Helpers/OVDResources.h"

void ovd_presentAlert(const std::shared_ptr<ui::ViewController>& alert) {
    alertpresentation::present(alert, ovd_visibleViewController, "ovd_presentAlert");
}

void ovd_presentAlertWithTitle(const std::string& title, const std::string& message, const std::string& button) {
    ovd_presentAlert(alertpresentation::oneButtonAlert(title, message, button));
}

// The controls library's strings live in its resource bundle.
void ovd_presentOKAlertWithTitle(const std::string& title, const std::string& message) {
    const auto bundle = OVDResources::bundle();
    // Without the bundle the literal title is used, so the alert still has a button.
    ovd_presentAlertWithTitle(title, message, bundle ? bundle->localizedStringForKey("OK", "", "") : "OK");
}
