/*
 * Presents a view controller through a transition that the test drives by fraction, and checks
 * what the layers show, which lifecycle calls are logged and how the hierarchy ends up. Presenting
 * asks the presented controller's delegate for an animator and an interactor; the animator starts
 * two clock-based animations, and the interactor then holds them at a fraction, finishes them or
 * runs them back. The first animation's completion closes the transition, and the result comes
 * back through animationEnded. Time moves only when a test advances the manual clock.
 */
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/PercentDrivenInteractiveTransition.h"
#include "Platform/UI/Controllers/TransitionContext.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/RecordingViewController.h"

#include <gtest/gtest.h>

using graphics::Rect;
using uitest::Log;

namespace {

// Moves the presented view down from above the window, linearly over 1 s,
// and fades in a badge after a delay of half a second.
class DropAnimator : public ui::ViewControllerAnimatedTransitioning {
public:
    ui::ViewPtr badge = std::make_shared<ui::View>(Rect{0, 0, 10, 10});
    // One entry per ended transition: true when it completed, false when it was cancelled. It
    // stays empty while the transition is open.
    std::vector<bool> ended;

    // Spans both animations below: the move takes 1 s, and the badge's 0.5 s delay plus 0.5 s fade
    // end at the same moment.
    double transitionDuration(const std::shared_ptr<ui::TransitionContext>&) override { return 1; }
    void animateTransition(const std::shared_ptr<ui::TransitionContext>& context) override {
        const auto view = context->viewForKey(ui::TransitionContextKey::To);
        // The starting values are set outside the animation blocks, so the blocks have something
        // to animate from; -400 puts the view exactly its own height above the container.
        view->setFrame({0, -400, 200, 400});
        badge->setAlpha(0);
        context->containerView()->addSubview(view);
        context->containerView()->addSubview(badge);
        // The animation blocks capture the local view by reference, so they have to run before
        // this method returns. The completion runs later and therefore holds the context by value.
        // It reports success only if nothing cancelled the transition meanwhile.
        ui::ViewAnimation::animateWithDuration(
            1, 0, ui::ViewAnimationOptionCurveLinear,
            [&] {
                view->setFrame({0, 0, 200, 400});
            },
            [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
        ui::ViewAnimation::animateWithDuration(
            0.5, 0.5, ui::ViewAnimationOptionCurveLinear, [&] { badge->setAlpha(1); }, nullptr);
    }
    void animationEnded(bool completed) override { ended.push_back(completed); }
};

// Serves as both the delegate and the interactor, so the test can steer the very object the
// presentation was given.
class Interactive : public ui::PercentDrivenInteractiveTransition, public ui::ViewControllerTransitioningDelegate {
public:
    std::shared_ptr<DropAnimator> animator = std::make_shared<DropAnimator>();

    Animator animationControllerForPresentedController(const ui::ViewControllerPtr&, const ui::ViewControllerPtr&,
                                                       const ui::ViewControllerPtr&) override {
        return animator;
    }
    Interactor interactionControllerForPresentation(const Animator&) override { return sharedSelf<Interactive>(); }
};

class InteractiveTransition : public ::testing::Test {
protected:
    // Pending main-loop work runs first so that it can't reach into this test. The style and
    // delegate have to be in place before anything is presented, and clearing the log drops what
    // showing the root recorded.
    InteractiveTransition() {
        foundation::RunLoop::main().runPendingTasks();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        presented->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        presented->setTransitioningDelegate(driver);
        log.clear();
    }
    ~InteractiveTransition() override { foundation::RunLoop::main().runPendingTasks(); }

    // Reads the presentation layer, which follows the animation; the view's own frame already
    // holds the value the animation is heading for.
    double shownY() { return presented->view()->layer()->presentationLayer()->frame().origin.y; }
    double badgeAlpha() { return driver->animator->badge->layer()->presentationLayer()->opacity(); }

    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::DefaultAnimationEngine> engine = std::make_shared<ui::DefaultAnimationEngine>();
    // Declared after the engine it installs and before the window, so the engine is in place
    // before the views exist and outlasts the fixture's hold on them.
    ui::Layer::EngineScope installed{engine};
    Log log;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 200, 400});
    std::shared_ptr<uitest::RecordingViewController> root =
        std::make_shared<uitest::RecordingViewController>("root", log);
    std::shared_ptr<uitest::RecordingViewController> presented =
        std::make_shared<uitest::RecordingViewController>("presented", log);
    std::shared_ptr<Interactive> driver = std::make_shared<Interactive>();
};

// The hand holds the animations at its fraction of the duration, delayed
// ones included, however much time passes.
TEST_F(InteractiveTransition, TheFractionPicksTheMomentShown) {
    root->presentViewController(presented, true, nullptr);
    EXPECT_EQ(driver->duration(), 1);
    EXPECT_DOUBLE_EQ(shownY(), -400);
    // Five times the whole duration passes, yet the view stays put because only the fraction moves
    // it.
    clock->advance(5);
    EXPECT_DOUBLE_EQ(shownY(), -400);
    struct Case {
        double percent, y, badge;
    };
    // The view is at -400 + 400 * fraction, so 0.25 gives -300. The badge is at (fraction - 0.5) /
    // 0.5 from the halfway point on, so 0.75 gives 0.5. Fractions outside 0 to 1 are clamped: 1.5
    // shows the end and -1 the start.
    for (const Case c : {Case{0.25, -300, 0}, Case{0.75, -100, 0.5}, Case{1.5, 0, 1}, Case{-1, -400, 0}}) {
        SCOPED_TRACE(c.percent);
        driver->updateInteractiveTransition(c.percent);
        EXPECT_NEAR(shownY(), c.y, 1e-6);
        EXPECT_NEAR(badgeAlpha(), c.badge, 1e-9);
    }
    // No viewDidAppear, as the transition is still open even after fraction 1.5.
    EXPECT_EQ(log, (Log{"presented viewDidLoad", "presented viewWillAppear (animated)"}));
}

TEST_F(InteractiveTransition, FinishingRunsTheRestOnTheClock) {
    root->presentViewController(presented, true, nullptr);
    driver->updateInteractiveTransition(0.6);
    driver->finishInteractiveTransition();
    EXPECT_EQ(driver->percentComplete(), 0);
    // From 0.6 the clock adds 0.2 s of a 1 s animation, which makes 0.8 and a y of -400 + 320 =
    // -80. The remaining 0.2 s then completes it.
    clock->advance(0.2);
    EXPECT_NEAR(shownY(), -80, 1e-6);
    clock->advance(0.2);
    EXPECT_EQ(log, (Log{"presented viewDidLoad", "presented viewWillAppear (animated)",
                        "presented viewDidAppear (animated)"}));
    EXPECT_EQ(driver->animator->ended, (std::vector<bool>{true}));
    EXPECT_EQ(presented->view()->frame(), (Rect{0, 0, 200, 400}));
    EXPECT_EQ(driver->animator->badge->alpha(), 1);
    EXPECT_EQ(root->presentedViewController(), presented);
}

// Cancelling runs the animations back and puts the animated properties back
// where they started; the presentation is undone.
TEST_F(InteractiveTransition, CancellingRunsBackAndUndoes) {
    root->presentViewController(presented, true, nullptr);
    driver->updateInteractiveTransition(0.75);
    driver->cancelInteractiveTransition();
    // The view's own values return to the start at once, while the layers still have to travel
    // back from 0.75.
    EXPECT_EQ(presented->view()->frame(), (Rect{0, -400, 200, 400}));
    EXPECT_EQ(driver->animator->badge->alpha(), 0);
    // Running back 0.5 s from 0.75 leaves the fraction at 0.25: y is -300, and the badge is back
    // before its delayed start, so it shows 0.
    clock->advance(0.5);
    EXPECT_NEAR(shownY(), -300, 1e-6);
    EXPECT_NEAR(badgeAlpha(), 0, 1e-9);
    EXPECT_TRUE(driver->animator->ended.empty());
    clock->advance(0.25);
    EXPECT_EQ(driver->animator->ended, (std::vector<bool>{false}));
    // The appearance that never finished is answered by a disappearance, so viewDidAppear is
    // missing.
    EXPECT_EQ(log, (Log{"presented viewDidLoad", "presented viewWillAppear (animated)",
                        "presented viewWillDisappear (animated)", "presented viewDidDisappear (animated)"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(window->subviews(), (std::vector<ui::ViewPtr>{root->view()}));

    // The presenting controller can present again.
    root->presentViewController(presented, false, nullptr);
    EXPECT_EQ(root->presentedViewController(), presented);
}

} // namespace
