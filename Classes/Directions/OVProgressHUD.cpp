/*
 * Shows one message at a time over the key window and takes it away again. A static report stamps
 * a new identifier on the shared HUD and queues the display on the main queue; the display sets up
 * the box, adds the HUD to the window if needed and, for success and error, starts a timer. That
 * timer ends in dismiss, which queues a fade-out that goes ahead if the identifier is unchanged. A
 * separate counter tells a running fade-out from a cancelled one. Subviews must be built before
 * the constraints and colour setters that use them.
 */
#include "Classes/Directions/OVProgressHUD.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Directions/OVProgressRingView.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Window.h"
#include "controls/Helpers/FontOVDFormView.h"
#include "controls/Helpers/OVDResources.h"
#include "controls/Helpers/OVDTheme.h"
#include "controls/Views/OVDLoadingIndicator.h"

#include <nlohmann/json.hpp>

namespace {

constexpr double kBoxCornerRadius = 14;
constexpr double kMargin = 20;
// Least width of the box as a multiple of its height: a box 160 high is at least 240 wide.
constexpr double kBoxAspect = 1.5;
constexpr double kRingRadius = 30;
constexpr double kRingThickness = 5;
// Radius and stroke thickness on both sides plus 8 to spare: (30 + 5) * 2 + 8 = 78.
constexpr double kRingSide = (kRingRadius + kRingThickness) * 2 + 8;
constexpr double kMaskAlpha = 0.5;

graphics::Color dimmedMask() { return graphics::Color::darkGray().withAlpha(kMaskAlpha); }
// The platform's dark text colour.
graphics::Color darkText() { return graphics::Color{0, 0, 0, 1}; }

// Empty when ovd_openSans gives no font; makeLabel then leaves the label with the font it was
// created with.
std::optional<graphics::Font> bodyFont(graphics::FontTextStyle style) {
    const auto font = ovd_openSans();
    return font ? std::optional(ovd_dynamicFont(*font, style)) : std::nullopt;
}

std::shared_ptr<ui::Label> makeLabel(graphics::FontTextStyle style, const std::optional<graphics::Color>& color,
                                     const char* identifier) {
    auto label = std::make_shared<ui::Label>();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setTextAlignment(graphics::TextAlignment::Center);
    // Zero lifts the line limit, so a long status wraps and makes the box taller instead of being
    // cut to one line.
    label->setNumberOfLines(0);
    if (const auto font = bodyFont(style)) label->setFont(*font);
    if (color) label->setTextColor(*color);
    label->setAccessibilityIdentifier(identifier);
    return label;
}

ui::ViewPtr makeContainer(const char* identifier) {
    auto view = std::make_shared<ui::View>(graphics::Rect{});
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setAccessibilityIdentifier(identifier);
    return view;
}

// Constraints that make `view` cover `container` edge to edge.
std::vector<ui::LayoutConstraintPtr> pinned(ui::View& view, ui::View& container) {
    return {view.topAnchor()->constraintEqualToAnchor(container.topAnchor()),
            view.bottomAnchor()->constraintEqualToAnchor(container.bottomAnchor()),
            view.leadingAnchor()->constraintEqualToAnchor(container.leadingAnchor()),
            view.trailingAnchor()->constraintEqualToAnchor(container.trailingAnchor())};
}

std::vector<ui::LayoutConstraintPtr> centred(ui::View& view, ui::View& container) {
    return {view.centerXAnchor()->constraintEqualToAnchor(container.centerXAnchor()),
            view.centerYAnchor()->constraintEqualToAnchor(container.centerYAnchor())};
}

} // namespace

std::shared_ptr<OVProgressHUD> OVProgressHUD::create() {
    foundation::assertMainThread();
    const auto window = ui::Application::shared()->keyWindow();
    // The constructor is private, so make_shared cannot reach it. It leaves the view members null,
    // and the two calls below must follow in this order because the constraints use the subviews.
    std::shared_ptr<OVProgressHUD> hud(new OVProgressHUD(window ? window->bounds() : graphics::Rect{}));
    hud->buildSubviews();
    hud->makeConstraints();
    return hud;
}

OVProgressHUD::OVProgressHUD(const graphics::Rect& frame)
    : View(frame), hudColor_(graphics::Color::white()), indicatorColor_(OVDTheme::sharedTheme()->primaryColor()),
      textColor_(darkText()), currentMessageId_(foundation::UUID::create()) {}

OVProgressHUD::~OVProgressHUD() {
    // The timer's block holds the HUD weakly and so does not keep it alive; invalidating the timer
    // drops a dismissal that has nothing left to end.
    if (autoDismissTimer_) autoDismissTimer_->invalidate();
}

void OVProgressHUD::buildSubviews() {
    setTranslatesAutoresizingMaskIntoConstraints(false);

    maskView_ = makeContainer("HUDBackgroundView");
    maskView_->setBackgroundColor(dimmedMask());
    addSubview(maskView_);

    hudView_ = makeContainer("HUDView");
    hudView_->setBackgroundColor(hudColor_);
    hudView_->layer()->setCornerRadius(kBoxCornerRadius);
    maskView_->addSubview(hudView_);

    indicatorView_ = makeContainer("HUDIndicatorContainter");
    hudView_->addSubview(indicatorView_);
    statusLabel_ = makeLabel(graphics::FontTextStyle::Body, textColor_, "HUDStatusLabel");
    hudView_->addSubview(statusLabel_);
    actionLabel_ = makeLabel(graphics::FontTextStyle::Caption1, textColor_, "HUDActionLabel");
    hudView_->addSubview(actionLabel_);

    progressRingView_ = std::make_shared<OVProgressRingView>();
    progressRingView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    progressRingView_->setRadius(kRingRadius);
    progressRingView_->setStrokeThickness(kRingThickness);
    progressRingView_->setProgress(0);
    progressRingView_->setStrokeColor(indicatorColor_);
    // The ring and the spinner start hidden and the image view starts without an image;
    // setIndicatorType picks the one to show for each message.
    progressRingView_->setHidden(true);
    progressRingView_->setAccessibilityIdentifier("HUDProgressRingView");
    indicatorView_->addSubview(progressRingView_);

    loadingIndicator_ = OVDLoadingIndicator::create(1, OVDTheme::sharedTheme()->primaryColor());
    loadingIndicator_->setTranslatesAutoresizingMaskIntoConstraints(false);
    loadingIndicator_->setColor(indicatorColor_);
    loadingIndicator_->setHidden(true);
    loadingIndicator_->setAccessibilityIdentifier("HUDLoadingIndicator");
    indicatorView_->addSubview(loadingIndicator_);

    statusImageView_ = std::make_shared<ui::ImageView>();
    statusImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    statusImageView_->setTintColor(indicatorColor_);
    statusImageView_->setAccessibilityIdentifier("HUDStatusImage");
    indicatorView_->addSubview(statusImageView_);
}

// Sets the constraints that hold for every kind of message. The indicator container gets its size
// later, from setIndicatorType, and the HUD is pinned to the window when it is shown, since there
// may be no window yet.
void OVProgressHUD::makeConstraints() {
    ui::View& mask = *maskView_;
    ui::View& box = *hudView_;
    ui::View& indicator = *indicatorView_;
    ui::View& status = *statusLabel_;
    ui::View& action = *actionLabel_;
    std::vector<ui::LayoutConstraintPtr> constraints = pinned(mask, *this);
    // From top to bottom the box is margin, indicator, margin, status, margin. With the ring and a
    // status text 20 high that is 20 + 78 + 20 + 20 + 20 = 158, so the box is at least 237 wide.
    // The action text fills the last margin and so has a fixed height of 20. The box stays 20 from
    // each edge of the mask and is at least 20 wider than the status: in a window 320 wide it can
    // reach 280, and the text wraps at 260.
    for (auto& c : std::vector<ui::LayoutConstraintPtr>{
             box.leadingAnchor()->constraintGreaterThanOrEqualToAnchor(mask.leadingAnchor(), kMargin),
             box.trailingAnchor()->constraintLessThanOrEqualToAnchor(mask.trailingAnchor(), -kMargin),
             box.topAnchor()->constraintGreaterThanOrEqualToAnchor(mask.topAnchor(), kMargin),
             box.bottomAnchor()->constraintLessThanOrEqualToAnchor(mask.bottomAnchor(), -kMargin),
             box.widthAnchor()->constraintGreaterThanOrEqualToAnchor(indicator.widthAnchor(), 1, kMargin),
             box.widthAnchor()->constraintGreaterThanOrEqualToAnchor(status.widthAnchor(), 1, kMargin),
             box.widthAnchor()->constraintGreaterThanOrEqualToAnchor(box.heightAnchor(), kBoxAspect, 0),
             indicator.topAnchor()->constraintEqualToAnchor(box.topAnchor(), kMargin),
             status.topAnchor()->constraintEqualToAnchor(indicator.bottomAnchor(), kMargin),
             box.bottomAnchor()->constraintEqualToAnchor(status.bottomAnchor(), kMargin),
             action.topAnchor()->constraintEqualToAnchor(status.bottomAnchor()),
             action.bottomAnchor()->constraintEqualToAnchor(box.bottomAnchor()),
             indicator.centerXAnchor()->constraintEqualToAnchor(box.centerXAnchor()),
             status.centerXAnchor()->constraintEqualToAnchor(box.centerXAnchor()),
             action.centerXAnchor()->constraintEqualToAnchor(box.centerXAnchor()),
             progressRingView_->widthAnchor()->constraintEqualToConstant(kRingSide),
             progressRingView_->heightAnchor()->constraintEqualToConstant(kRingSide),
         })
        constraints.push_back(c);
    for (auto* view : std::initializer_list<ui::View*>{&box, statusImageView_.get(), loadingIndicator_.get(),
                                                       progressRingView_.get()}) {
        // The box is centred in the mask; the image, the spinner and the ring share the centre of
        // the indicator container, so swapping them does not move anything else.
        auto& container = view == &box ? mask : indicator;
        for (auto& c : centred(*view, container)) constraints.push_back(c);
    }
    ui::LayoutConstraint::activateConstraints(constraints);
}

// ---- Class members

void OVProgressHUD::reportStatus(const std::string& status) { reportStatus(status, OVProgressHUDMaskTypeDimmed); }
void OVProgressHUD::reportStatus(const std::string& status, OVProgressHUDMaskType mask) {
    reportStatus(status, mask, 0);
}
// The delay holds back the fade-in, not the display itself, and has no effect when the overlay is
// already in a window.
void OVProgressHUD::reportStatus(const std::string& status, OVProgressHUDMaskType mask, double delay) {
    shared()->displayHUDWithMessage(status, 0, OVProgressHUDTypeStatus, mask, delay);
}
void OVProgressHUD::reportStatusWithProgress(const std::string& status, double progress) {
    reportStatusWithProgress(status, progress, OVProgressHUDMaskTypeDimmed);
}
void OVProgressHUD::reportStatusWithProgress(const std::string& status, double progress, OVProgressHUDMaskType mask) {
    shared()->displayHUDWithMessage(status, progress, OVProgressHUDTypeProgress, mask);
}
void OVProgressHUD::reportSuccess(const std::string& status) { reportSuccess(status, OVProgressHUDMaskTypeDimmed); }
void OVProgressHUD::reportSuccess(const std::string& status, OVProgressHUDMaskType mask) {
    shared()->displayHUDWithMessage(status, 0, OVProgressHUDTypeSuccess, mask);
}
void OVProgressHUD::reportError(const std::string& status) { reportError(status, OVProgressHUDMaskTypeDimmed); }
void OVProgressHUD::reportError(const std::string& status, OVProgressHUDMaskType mask) {
    shared()->displayHUDWithMessage(status, 0, OVProgressHUDTypeError, mask);
}

void OVProgressHUD::configureWithBackgroundColor(std::optional<graphics::Color> background,
                                                 std::optional<graphics::Color> text,
                                                 std::optional<graphics::Color> spinner) {
    // Changes the installed HUD in place, so a message already on screen takes the new colours
    // too. The setters ignore an empty colour, which lets a caller change just one of the three.
    const auto hud = shared();
    hud->setHudColor(background);
    hud->setTextColor(text);
    hud->setIndicatorColor(spinner);
}

void OVProgressHUD::dismiss() {
    const auto hud = shared();
    // Stopped at once, even if the fade-out below is dropped because of a newer message; that
    // message starts a timer of its own if it needs one.
    hud->stopAutoDismissTimer();
    // Compared on the main queue, after every display queued before: a
    // dismissal asked before its message was shown still ends it.
    const foundation::UUID messageId = hud->currentMessageId();
    const std::weak_ptr<OVProgressHUD> weak = hud->weakSelf<OVProgressHUD>();
    foundation::DispatchQueue::main()->async([weak, messageId] {
        const auto self = weak.lock();
        // Skipped when the HUD is gone, when a later report has changed the identifier, or when
        // the overlay is not in a window. For example, report A, dismiss, report B leaves B on
        // screen, because the dismissal carries A's identifier.
        if (!self || !(self->currentMessageId() == messageId) || !self->superview()) return;
        self->fadeOut();
    });
}

// True from the moment the overlay joins the window, so also during a display delay and while it
// fades out.
bool OVProgressHUD::isVisible() { return shared()->superview() != nullptr; }

void OVProgressHUD::addActionWithTitle(const std::string& title, std::function<void()> block) {
    const auto hud = shared();
    // The action comes first because setting an empty one clears the text, which would wipe a
    // title set before it. Nothing is queued here: a message still waiting on the main queue will
    // be shown with this action.
    hud->setTapAction(std::move(block));
    hud->actionLabel_->setText(title);
}

// ---- Messages

foundation::UUID OVProgressHUD::currentMessageId() const {
    foundation::MutexLock lock(messageIdMutex_);
    return currentMessageId_;
}

void OVProgressHUD::displayHUDWithMessage(const std::string& message, double progress, OVProgressHUDType type,
                                          OVProgressHUDMaskType mask, double delay) {
    {
        // Reports may come from several threads, hence the lock. The identifier changes before the
        // display is queued, so a dismissal asked right after the report already carries it. The
        // lock covers just the assignment and is free again when the block is queued.
        foundation::MutexLock lock(messageIdMutex_);
        currentMessageId_ = foundation::UUID::create();
    }
    const std::weak_ptr<OVProgressHUD> weak = weakSelf<OVProgressHUD>();
    foundation::DispatchQueue::main()->async([weak, message, progress, type, mask, delay] {
        // A HUD destroyed in the meantime, such as one a test had installed, drops its queued
        // message.
        if (const auto self = weak.lock()) self->internalDisplayHUDWithMessage(message, progress, type, mask, delay);
    });
}

void OVProgressHUD::internalDisplayHUDWithMessage(const std::string& message, double progress, OVProgressHUDType type,
                                                  OVProgressHUDMaskType mask, double delay) {
    foundation::assertMainThread();
    // This message replaces whatever was shown, along with its end.
    stopAutoDismissTimer();
    // Must come before the superview test below: a HUD that is fading out is still in the window,
    // so it is brought back to full alpha here instead of being added again.
    cancelFadeOut();
    setMaskType(mask);
    setIndicatorType(type);
    statusLabel_->setText(message);
    // Other kinds leave the ring's value as it was; it is hidden for them.
    if (type == OVProgressHUDTypeProgress) progressRingView_->setProgress(progress);
    if (type == OVProgressHUDTypeStatus) loadingIndicator_->startAnimating();
    else loadingIndicator_->stopAnimating();

    // When the overlay is already up, the new message just replaces the contents, so a run of
    // progress reports updates the ring without fading in each time.
    if (!superview()) {
        // Starts transparent so that the fade-in below has something to animate from.
        setAlpha(0);
        const auto window = ui::Application::shared()->keyWindow();
        if (!window) {
            OVLogError("Unable to get superview for OVProgressHUD. Will not present");
            // Leaves before the auto-dismissal is set up, as nothing is on screen to dismiss.
            return;
        }
        window->addSubview(sharedSelf<OVProgressHUD>());
        ui::LayoutConstraint::activateConstraints(pinned(*this, *window));
        const std::weak_ptr<OVProgressHUD> weak = weakSelf<OVProgressHUD>();
        // The overlay is in the window already and just stays transparent for the delay. If it has
        // been removed by the time the block runs, there is nothing to fade in.
        foundation::DispatchQueue::main()->asyncAfter(delay, [weak] {
            const auto self = weak.lock();
            if (!self || !self->superview()) return;
            ui::ViewAnimation::animateWithDuration(FadeDuration, [self] { self->setAlpha(1); });
        });
    }
    // The identifier read here can already belong to a later report that is still queued. The
    // display of that report stops this timer, so its message is not cut short.
    if (type == OVProgressHUDTypeSuccess || type == OVProgressHUDTypeError)
        autoDismissAfter(AutoDismissDelay, currentMessageId());
}

void OVProgressHUD::fadeOut() {
    fadingOut_ = true;
    // Each fade-out takes its own number, so when a second one starts before the first has ended,
    // the completion of the first no longer matches and the cleanup is left to the second.
    const std::uint64_t generation = ++fadeOutGeneration_;
    const std::weak_ptr<OVProgressHUD> weak = weakSelf<OVProgressHUD>();
    ui::ViewAnimation::animateWithDuration(
        FadeDuration, [this] { setAlpha(0); },
        [weak, generation](bool) {
            const auto self = weak.lock();
            // Without this test, the completion of a cancelled fade-out would remove the message
            // that replaced it.
            if (!self || generation != self->fadeOutGeneration_) return;
            self->fadingOut_ = false;
            self->removeFromSuperview();
            self->loadingIndicator_->stopAnimating();
            // The action belongs to the dismissed message; clearing it also empties the action
            // text, so the next message starts without either.
            self->setTapAction(nullptr);
        });
}

void OVProgressHUD::cancelFadeOut() {
    if (!fadingOut_) return;
    fadingOut_ = false;
    // Raised before the animation is removed, so that a completion run by the removal already
    // finds a different number and does nothing.
    ++fadeOutGeneration_;
    layer()->removeAnimationForKey("opacity");
    // The fade-out had set the alpha to 0, and with its animation gone the overlay would stay
    // invisible.
    setAlpha(1);
}

// ---- Looks

void OVProgressHUD::setHudColor(std::optional<graphics::Color> color) {
    // An empty colour means no change, so the stored colour remains set from the constructor on.
    if (!color) return;
    hudColor_ = color;
    hudView_->setBackgroundColor(color);
}

// One colour serves all three indicators, including the hidden ones, so they match whichever kind
// of message comes next.
void OVProgressHUD::setIndicatorColor(std::optional<graphics::Color> color) {
    if (!color) return;
    indicatorColor_ = color;
    loadingIndicator_->setColor(color);
    progressRingView_->setStrokeColor(color);
    statusImageView_->setTintColor(color);
}

void OVProgressHUD::setTextColor(std::optional<graphics::Color> color) {
    if (!color) return;
    textColor_ = color;
    statusLabel_->setTextColor(*color);
    actionLabel_->setTextColor(*color);
}

// A value other than these two leaves the mask as it was.
void OVProgressHUD::setMaskType(OVProgressHUDMaskType mask) {
    if (mask == OVProgressHUDMaskTypeDimmed) maskView_->setBackgroundColor(dimmedMask());
    else if (mask == OVProgressHUDMaskTypeClear) maskView_->setBackgroundColor(graphics::Color::clear());
}

void OVProgressHUD::setIndicatorType(OVProgressHUDType type) {
    // The old size constraints must go first: the container cannot equal the spinner's size and
    // the ring's size at once.
    if (!indicatorConstraints_.empty()) ui::LayoutConstraint::deactivateConstraints(indicatorConstraints_);
    indicatorConstraints_.clear();
    loadingIndicator_->setHidden(true);
    statusImageView_->setHidden(true);
    progressRingView_->setHidden(true);
    actionLabel_->setHidden(true);

    // Everything is hidden by now, and each branch shows what its kind needs. The container takes
    // its size from that view, so the box fits the indicator on show. An unknown type shows none
    // of them and leaves the container without size constraints.
    ui::View* sizedBy = nullptr;
    if (type == OVProgressHUDTypeSuccess || type == OVProgressHUDTypeError) {
        statusImageView_->setHidden(false);
        sizedBy = statusImageView_.get();
    } else if (type == OVProgressHUDTypeStatus) {
        actionLabel_->setHidden(false);
        loadingIndicator_->setHidden(false);
        sizedBy = loadingIndicator_.get();
    } else if (type == OVProgressHUDTypeProgress) {
        progressRingView_->setHidden(false);
        actionLabel_->setHidden(false);
        sizedBy = progressRingView_.get();
    }
    if (sizedBy) {
        indicatorConstraints_ = {
            indicatorView_->widthAnchor()->constraintEqualToAnchor(sizedBy->widthAnchor(), 1, 0),
            indicatorView_->heightAnchor()->constraintEqualToAnchor(sizedBy->heightAnchor(), 1, 0)};
        ui::LayoutConstraint::activateConstraints(indicatorConstraints_);
    }
    if (type == OVProgressHUDTypeSuccess || type == OVProgressHUDTypeError) {
        const auto image = OVDResources::imageNamed(type == OVProgressHUDTypeSuccess ? "HUDSuccess" : "HUDError");
        // As a template the image is drawn in the view's tint, so the indicator colour applies to
        // it. If the resource is not found, the old image is cleared so that a success cannot show
        // the error picture.
        statusImageView_->setImage(image ? image->withRenderingMode(graphics::ImageRenderingMode::AlwaysTemplate)
                                         : nullptr);
    }
}

// ---- Tap action and auto-dismissal

void OVProgressHUD::setTapAction(std::function<void()> action) {
    tapAction_ = std::move(action);
    // The tap recognizer may stay on the box, because hudWasTapped does nothing without an action.
    if (!tapAction_) {
        actionLabel_->setText(std::nullopt);
        return;
    }
    // Loops over a copy, since removing a recognizer changes the list being read. Clearing the old
    // ones keeps one tap from running the action several times after repeated calls.
    for (const auto& recognizer : std::vector(hudView_->gestureRecognizers()))
        hudView_->removeGestureRecognizer(recognizer);
    hudView_->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>(sharedSelf<OVProgressHUD>(), &OVProgressHUD::hudWasTapped));
}

void OVProgressHUD::hudWasTapped() {
    if (tapAction_) tapAction_();
}

void OVProgressHUD::autoDismissAfter(double seconds, const foundation::UUID& messageId) {
    // At most one auto-dismissal is pending; a new one replaces the last.
    stopAutoDismissTimer();
    const std::weak_ptr<OVProgressHUD> weak = weakSelf<OVProgressHUD>();
    autoDismissTimer_ = foundation::Timer::scheduledTimer(seconds, false, [weak, messageId](foundation::Timer&) {
        const auto self = weak.lock();
        // Only the message that asked for it goes.
        if (!self || !(self->currentMessageId() == messageId)) return;
        // The timer does not repeat and has now fired, so its handle is dropped.
        self->autoDismissTimer_.reset();
        // dismiss acts on the installed HUD, so a HUD that has been replaced must not call it, or
        // it would end a message on its successor.
        if (self == shared()) dismiss();
    });
}

// Can be called with no timer pending, as happens for the first message.
void OVProgressHUD::stopAutoDismissTimer() {
    if (autoDismissTimer_) autoDismissTimer_->invalidate();
    autoDismissTimer_.reset();
}
