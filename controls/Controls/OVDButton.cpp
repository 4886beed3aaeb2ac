/*
 * Gives a button a press look driven by its own touch events: touch down shrinks and darkens it,
 * and the end of the touch animates it back. The completion of a press also starts a delayed
 * restore, so the look goes back even when no touch end arrives. The animations share the resting
 * colour in initialBackgroundColor_, which a press fills from the button's background when none
 * has been captured yet.
 */
#include "controls/Controls/OVDButton.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Layers/Layer.h"

namespace {

constexpr double kPressDuration = 0.1;
constexpr double kReleaseDuration = 0.1;
constexpr double kRestoreDuration = 0.15;
// How long the press look stays when no release comes.
constexpr double kRestoreDelay = 5.0;
constexpr double kPressedScale = 0.97;
constexpr double kDarkening = 0.8;

constexpr unsigned kReleaseEvents =
    ui::ControlEventTouchUpOutside | ui::ControlEventTouchUpInside | ui::ControlEventTouchCancel;

// The shared clear colour stands for "capture on the next press". Compared
// component by component: operator== has a tolerance, which would make
// near-clear colours the sentinel too.
bool isClearSentinel(const std::optional<graphics::Color>& color) {
    // An empty value is not the sentinel, so buttonPressed tests for it separately.
    constexpr graphics::Color clear = graphics::Color::clear();
    return color && color->r == clear.r && color->g == clear.g && color->b == clear.b && color->a == clear.a;
}

} // namespace

std::shared_ptr<OVDButton> OVDButton::buttonWithType(ui::ButtonType type) {
    foundation::assertMainThread();
    return std::make_shared<OVDButton>(type);
}

void OVDButton::addDefaultFeedback() {
    foundation::assertMainThread();
    const auto self = sharedSelf<OVDButton>();
    addTarget(self, &OVDButton::buttonPressed, ui::ControlEventTouchDown);
    addTarget(self, &OVDButton::buttonReleased, ui::ControlEventTouchUpOutside);
    addTarget(self, &OVDButton::buttonReleased, ui::ControlEventTouchUpInside);
    addTarget(self, &OVDButton::buttonReleased, ui::ControlEventTouchCancel);
    initialBackgroundColor_ = graphics::Color::clear();
}

void OVDButton::removeDefaultFeedback() {
    foundation::assertMainThread();
    const auto self = sharedSelf<OVDButton>();
    removeTarget(self, ui::Selector(&OVDButton::buttonPressed), ui::ControlEventTouchDown);
    // The mask joins the touch-end events that addDefaultFeedback registers one by one. An event
    // added there must join kReleaseEvents too, or its handler stays installed.
    removeTarget(self, ui::Selector(&OVDButton::buttonReleased), kReleaseEvents);
}

void OVDButton::setInitialBackgroundColor(std::optional<graphics::Color> color) {
    foundation::assertMainThread();
    initialBackgroundColor_ = color ? *color : graphics::Color::clear();
}

// A resting colour of (1, 0.5, 0, 1) gives (0.8, 0.4, 0, 1). The sentinel stays fully transparent,
// since its components and alpha are zero.
graphics::Color OVDButton::selectedBackgroundColor() const {
    const graphics::Color resting = initialBackgroundColor_.value_or(graphics::Color::clear());
    return graphics::Color::rgba(resting.r * kDarkening, resting.g * kDarkening, resting.b * kDarkening, resting.a);
}

void OVDButton::buttonPressed() {
    // The capture has to come before the animation below changes the background. A captured colour
    // is kept for later presses, so pressing again while the button is still dark gives 0.8 of the
    // resting colour once more and not 0.64.
    if (!initialBackgroundColor_ || isClearSentinel(initialBackgroundColor_))
        initialBackgroundColor_ = backgroundColor();
    // The completion can run after the button is gone, so it holds only a weak pointer.
    const std::weak_ptr<OVDButton> weak = weakSelf<OVDButton>();
    ui::ViewAnimation::animateWithDuration(
        kPressDuration, 0, 0,
        [this] {
            setTransform(graphics::AffineTransform::makeScale(kPressedScale, kPressedScale));
            setBackgroundColor(selectedBackgroundColor());
        },
        // Also when a release cut the press short.
        [weak](bool) {
            if (const auto self = weak.lock()) self->scheduleRestore();
        });
}

void OVDButton::scheduleRestore() {
    // The delay counts from the end of the press animation: without a release the press look is
    // reached at 0.1 s, the restore starts at 5.1 s and ends at 5.25 s after the touch.
    ui::ViewAnimation::animateWithDuration(kRestoreDuration, kRestoreDelay, 0,
                                           [this] {
                                               setTransform(graphics::AffineTransform::identity());
                                               setBackgroundColor(initialBackgroundColor());
                                           },
                                           {});
}

void OVDButton::buttonReleased() {
    // Cancels a delayed restore still waiting and a press still animating.
    layer()->removeAllAnimations();
    // Has to start after the removal above, which would otherwise cancel this animation as well.
    ui::ViewAnimation::animateWithDuration(kReleaseDuration, 0, ui::ViewAnimationOptionBeginFromCurrentState,
                                           [this] {
                                               setTransform(graphics::AffineTransform::identity());
                                               setBackgroundColor(initialBackgroundColor());
                                           },
                                           {});
}
