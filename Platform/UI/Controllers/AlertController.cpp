/*
 * Builds the alert or action sheet as a dimmed full-screen view holding one box of labels, text
 * fields and buttons. Texts, fields and actions may be set before or after the view loads: setters
 * store them, loadView builds subviews from what is stored, and later calls update the live
 * subviews as well. Buttons, separators and actions are parallel lists sharing one index, which
 * layout relies on. A layout pass computes every frame from the view's current bounds, and a
 * button tap goes through actionTapped, which dismisses the alert before the handler runs.
 */
#include "Platform/UI/Controllers/AlertController.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Layers/Layer.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace ui {

namespace {

constexpr double kAlertWidth = 270;
constexpr double kSheetMargin = 8;
constexpr double kPadding = 16;
constexpr double kTitleFontSize = 17;
constexpr double kMessageFontSize = 13;
const graphics::Color kSeparatorColor = graphics::Color::rgba(0.24, 0.24, 0.26, 0.29);
constexpr double kLineHeight = 22;
constexpr double kFieldHeight = 30;
constexpr double kButtonHeight = 44;

} // namespace

std::shared_ptr<AlertController> AlertController::alertControllerWithTitle(std::optional<std::string> title,
                                                                           std::optional<std::string> message,
                                                                           AlertControllerStyle style) {
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message,
                                 AlertControllerStyle style)
    : alertTitle_(std::move(title)), message_(std::move(message)), style_(style) {
    // Reads the member because the parameter has already been moved from. The base title gets an
    // empty string when there is none, while alertTitle_ still tells a missing title from an empty
    // one.
    setTitle(alertTitle_.value_or(""));
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

void AlertController::setMessage(std::optional<std::string> message) {
    message_ = std::move(message);
    // The label exists only once loadView has run; before that the stored message is enough, since
    // loadView copies it into the label.
    if (messageLabel_) messageLabel_->setText(message_);
}

void AlertController::addAction(const AlertActionPtr& action) {
    foundation::assertMainThread();
    if (!action) return;
    // Checked before the action is stored, so a throw leaves the list as it was.
    if (action->style() == AlertActionStyle::Cancel &&
        std::any_of(actions_.begin(), actions_.end(),
                    [](const AlertActionPtr& a) { return a->style() == AlertActionStyle::Cancel; }))
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "AlertController can only have one action with a style of Cancel");
    actions_.push_back(action);
    // With no view yet, loadView makes the buttons for all stored actions. Adding one here only
    // when the view is loaded gives each action exactly one button, in action order.
    if (isViewLoaded()) addButton(action);
}

void AlertController::setPreferredAction(const AlertActionPtr& action) {
    // Actions are matched by pointer, so an equal-looking but different object is refused. Null
    // skips the check and clears the preference.
    if (action && std::find(actions_.begin(), actions_.end(), action) == actions_.end())
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "The preferred action must be one of the alert's actions");
    preferredAction_ = action;
}

void AlertController::addTextFieldWithConfigurationHandler(const std::function<void(TextField&)>& configuration) {
    foundation::assertMainThread();
    if (style_ != AlertControllerStyle::Alert)
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "Text fields can only be added to an alert controller of style Alert");
    auto field = std::make_shared<TextField>();
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    // Runs before the field is stored or shown, so if the configuration throws, the alert is
    // unchanged.
    if (configuration) configuration(*field);
    textFields_.push_back(field);
    if (box_) box_->addSubview(field);
}

// Creates the hierarchy without giving the box or its contents a frame; viewWillLayoutSubviews
// does that.
void AlertController::loadView() {
    auto view = std::make_shared<View>(graphics::Screen::main()->bounds());
    view->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    view->setBackgroundColor(graphics::Color::rgba(0, 0, 0, 0.2));
    box_ = std::make_shared<View>();
    box_->setBackgroundColor(graphics::Color::rgba(0.96, 0.96, 0.96, 1));
    box_->layer()->setCornerRadius(13);
    box_->setClipsToBounds(true);
    view->addSubview(box_);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setTextAlignment(graphics::TextAlignment::Center);
    titleLabel_->setText(alertTitle_);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setFont(graphics::Font::systemFont(kTitleFontSize, graphics::FontWeight::Semibold));
    messageLabel_ = std::make_shared<Label>();
    messageLabel_->setFont(graphics::Font::systemFont(kMessageFontSize));
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setTextAlignment(graphics::TextAlignment::Center);
    messageLabel_->setText(message_);
    box_->addSubview(titleLabel_);
    box_->addSubview(messageLabel_);
    for (const auto& field : textFields_) box_->addSubview(field);
    setView(std::move(view));
    for (const auto& action : actions_) addButton(action);
}

void AlertController::addButton(const AlertActionPtr& action) {
    auto button = std::make_shared<Button>(ButtonType::System);
    button->setTitle(action->title(), ControlStateNormal);
    button->setEnabled(action->isEnabled());
    if (action->style() == AlertActionStyle::Destructive)
        button->setTitleColor(graphics::Color::rgba(1, 0.23, 0.19, 1), ControlStateNormal);
    // The alert owns the button and the button owns this block, so a strong capture of the alert
    // would form a cycle and keep both alive.
    button->addTarget(nullptr,
                      Selector::block([weak = weakSelf<AlertController>(),
                                       weakAction = std::weak_ptr<AlertAction>(action)](const auto&, const auto&) {
                          const auto alert = weak.lock();
                          const auto tapped = weakAction.lock();
                          if (alert && tapped) alert->actionTapped(tapped);
                      }),
                      ControlEventTouchUpInside);
    box_->addSubview(button);
    buttons_.push_back(std::move(button));
    auto separator = std::make_shared<View>();
    separator->setBackgroundColor(kSeparatorColor);
    // The line overlaps the button's edge and lies above it, so it must let touches through.
    separator->setUserInteractionEnabled(false);
    box_->addSubview(separator);
    separators_.push_back(std::move(separator));
}

// The box: title, message and text fields one under the other, then the
// buttons (side by side for two actions of an alert, else stacked);
// centred for an alert, along the bottom for an action sheet.
void AlertController::viewWillLayoutSubviews() {
    // Actions don't notify the alert when their enabled flag changes, so buttons pick it up at
    // each layout pass.
    for (std::size_t index = 0; index < buttons_.size(); ++index)
        buttons_[index]->setEnabled(actions_[index]->isEnabled());
    const graphics::Rect bounds = viewIfLoaded()->bounds();
    const bool sheet = style_ == AlertControllerStyle::ActionSheet;
    // On a view 390 wide, a sheet is 390 - 16 = 374 and an alert 270; a view narrower than 270
    // limits the alert to its own width.
    const double width = sheet ? bounds.size.width - 2 * kSheetMargin : std::min(kAlertWidth, bounds.size.width);
    double y = kPadding;
    // Title and message wrap: an alert shows its whole text.
    const double textWidth = width - 2 * kPadding;
    for (const auto& label : {titleLabel_, messageLabel_}) {
        // A label without text is hidden and takes no height, so what follows moves up.
        label->setHidden(!label->text());
        if (!label->text()) continue;
        const double height = std::max(kLineHeight, std::ceil(label->sizeThatFits({textWidth, 0}).height));
        label->setFrame({kPadding, y, textWidth, height});
        y += height;
    }
    for (const auto& field : textFields_) {
        y += kPadding / 2;
        field->setFrame({kPadding, y, width - 2 * kPadding, kFieldHeight});
        y += kFieldHeight;
    }
    // With a title and message of one 22-point line each and one field, y goes 16, 38, 60, then 68
    // for the field, 98 below it, and 114 where the buttons start.
    y += kPadding;
    const bool sideBySide = !sheet && buttons_.size() == 2;
    // One device pixel in points: a third of a point at scale 3.
    const double hairline = 1 / graphics::Screen::main()->scale();
    for (std::size_t index = 0; index < buttons_.size(); ++index) {
        // In a 270-wide alert the two buttons start at 0 and 135, each 135 wide.
        if (sideBySide) buttons_[index]->setFrame({width / 2 * double(index), y, width / 2, kButtonHeight});
        else buttons_[index]->setFrame({0, y + kButtonHeight * double(index), width, kButtonHeight});
        const graphics::Rect frame = buttons_[index]->frame();
        // Along the top of each button; the second of two side by side has
        // its line down its leading edge, the first one's top line spans both.
        if (sideBySide && index == 1) separators_[index]->setFrame({frame.origin.x, y, hairline, kButtonHeight});
        else separators_[index]->setFrame({0, frame.origin.y, width, hairline});
    }
    // Stacked buttons add 44 each, so three add 132 and none leave the box ending at y.
    const double height = y + kButtonHeight * double(sideBySide ? 1 : buttons_.size());
    const double x = (bounds.size.width - width) / 2;
    // A 200-high sheet in 844 points with a bottom inset of 34 starts at 844 - 34 - 8 - 200 = 602.
    const double top = sheet ? bounds.size.height - viewIfLoaded()->safeAreaInsets().bottom - kSheetMargin - height
                             : (bounds.size.height - height) / 2;
    box_->setFrame({x, top, width, height});
}

void AlertController::actionTapped(const AlertActionPtr& action) {
    // Tested again here because the button's own state may be older than the action's, being
    // refreshed only at layout.
    if (!action->isEnabled()) return;
    const auto self = sharedSelf<AlertController>();
    // Captures the action by value, so it and its handler survive until the dismissal completes.
    const auto run = [action] {
        if (action->handler()) action->handler()(action);
    };
    // An alert that nobody presented has nothing to dismiss, so the handler runs at once.
    if (!presentingViewController()) {
        run();
        return;
    }
    dismissViewControllerAnimated(true, run);
}

std::string AlertController::description() const {
    std::ostringstream text;
    text << "<AlertController: " << static_cast<const void*>(this);
    if (alertTitle_) text << "; title = " << *alertTitle_;
    text << ">";
    return text.str();
}

} // namespace ui
