#pragma once

#include "Platform/UI/Controllers/AlertAction.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Text/TextField.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

enum class AlertControllerStyle { ActionSheet = 0, Alert = 1 };

// An alert or an action sheet: a title, a message, text fields (alerts
// only) and one button per action, in a box over a dimmed screen. It is
// presented over the full screen (the views beneath stay). A tap on the
// button of an enabled action dismisses the alert, animated, and runs the
// action's handler when the dismissal is over. Create with create. Main
// thread only.
class AlertController : public ViewController {
public:
    static std::shared_ptr<AlertController> alertControllerWithTitle(std::optional<std::string> title,
                                                                     std::optional<std::string> message,
                                                                     AlertControllerStyle style);
    AlertController(std::optional<std::string> title, std::optional<std::string> message, AlertControllerStyle style);

    const std::optional<std::string>& alertTitle() const { return alertTitle_; }
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message);
    AlertControllerStyle preferredStyle() const { return style_; }

    // A second action of the cancel style throws foundation::Exception
    // (InternalInconsistencyException).
    void addAction(const AlertActionPtr& action);
    const std::vector<AlertActionPtr>& actions() const { return actions_; }
    // The action shown as the default one; one of the actions or none.
    const AlertActionPtr& preferredAction() const { return preferredAction_; }
    void setPreferredAction(const AlertActionPtr& action);

    // Adds a text field, configured by `configuration` when given; on an
    // action sheet it throws foundation::Exception
    // (InternalInconsistencyException).
    void addTextFieldWithConfigurationHandler(const std::function<void(TextField&)>& configuration);
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }

    // The button of each action, in action order (once the view is loaded).
    const std::vector<std::shared_ptr<Button>>& actionButtons() const { return buttons_; }

    void loadView() override;
    void viewWillLayoutSubviews() override;
    std::string description() const override;

private:
    void actionTapped(const AlertActionPtr& action);
    void addButton(const AlertActionPtr& action);

    std::optional<std::string> alertTitle_;
    std::optional<std::string> message_;
    AlertControllerStyle style_;
    std::vector<AlertActionPtr> actions_;
    AlertActionPtr preferredAction_;
    std::vector<std::shared_ptr<TextField>> textFields_;
    ViewPtr box_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> messageLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
    // A hairline above each button (and, for two side by side, between them).
    std::vector<ViewPtr> separators_;
};

} // namespace ui
