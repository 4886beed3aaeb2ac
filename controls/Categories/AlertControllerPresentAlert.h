#pragma once

// Alerts presented on the controller visible in the key window (the alert
// controller category "PresentAlert" of the kit's screens).

#include "Platform/UI/Controllers/AlertController.h"

#include <memory>
#include <string>

// Presents `alert`, animated, on the key window's ov_visibleViewController.
// Nothing is shown without a key window or a controller in it, or while
// the visible controller is itself an alert controller: the new alert is
// dropped, with a warning in the log.
void ov_presentAlert(const std::shared_ptr<ui::ViewController>& alert);
// An alert-style alert with the title, the message and one default action
// titled `button`, without handler, passed to ov_presentAlert.
void ov_presentAlertWithTitle(const std::string& title, const std::string& message, const std::string& button);
// The same with the button titled "OK", localized from the kit's resource bundle.
void ov_presentOKAlertWithTitle(const std::string& title, const std::string& message);

// Does nothing; a host that links the kit statically references it so that
// the linker keeps this file.
void UIAlertControllerPresentAlertInclude();
