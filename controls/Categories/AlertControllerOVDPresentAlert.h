#pragma once

// The controls library's own alert presenters (the alert controller
// category "OVDPresentAlert"): the same as ov_presentAlert and its
// siblings, with the visible controller found by ovd_visibleViewController
// and "OK" localized from the controls library's bundle.

#include "Platform/UI/Controllers/AlertController.h"

#include <memory>
#include <string>

void ovd_presentAlert(const std::shared_ptr<ui::ViewController>& alert);
void ovd_presentAlertWithTitle(const std::string& title, const std::string& message, const std::string& button);
void ovd_presentOKAlertWithTitle(const std::string& title, const std::string& message);
