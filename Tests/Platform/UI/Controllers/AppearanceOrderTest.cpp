/*
 * Records the appearance and parent callbacks of three controllers while the screen changes, and
 * compares them with a fixed order for each kind of change. Each scenario has a step that puts
 * controllers on screen, a step that changes them and the expected log. The run function clears
 * the log between the two steps and reads it 0.3 s after the change, on a manual clock with its
 * own animation engine. A fading animator serves the custom transitions. Controllers and window
 * are made anew for every scenario, because callbacks such as viewDidLoad depend on what a
 * controller has been through.
 */
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/TabBarController.h"
#include "Platform/UI/Controllers/TransitionContext.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/RecordingViewController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using graphics::Rect;
using ui::ViewControllerPtr;
using uitest::Log;
using uitest::RecordingViewController;

namespace {

// Fades the presented view in and the dismissed one out, over 0.3 s.
class FadeAnimator : public ui::ViewControllerAnimatedTransitioning {
public:
    // The direction is fixed for the animator's life, so each transition needs one made for it.
    explicit FadeAnimator(bool presenting) : presenting_(presenting) {}

    double transitionDuration(const std::shared_ptr<ui::TransitionContext>&) override { return 0.3; }
    void animateTransition(const std::shared_ptr<ui::TransitionContext>& context) override {
        const auto view =
            context->viewForKey(presenting_ ? ui::TransitionContextKey::To : ui::TransitionContextKey::From);
        if (presenting_) {
            // The incoming view gets its place and its alpha of 0 before the block starts, so the
            // fade is the only change that animates. On dismissal the view is already in place.
            view->setFrame(
                context->finalFrameForViewController(context->viewControllerForKey(ui::TransitionContextKey::To)));
            view->setAlpha(0);
            context->containerView()->addSubview(view);
        }
        // The block runs during this call and may refer to locals. The completion runs later, so
        // it holds its own copy of the context and needs nothing from the animator. Until
        // completeTransition is called the transition stays open and the final appearance
        // callbacks do not come.
        ui::ViewAnimation::animateWithDuration(
            transitionDuration(context), 0, ui::ViewAnimationOptionCurveLinear,
            [&] { view->setAlpha(presenting_ ? 1 : 0); },
            [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
    }

private:
    bool presenting_;
};

// Hands out a new animator for each transition, set to the direction that was asked for.
class FadeDelegate : public ui::ViewControllerTransitioningDelegate {
public:
    Animator animationControllerForPresentedController(const ViewControllerPtr&, const ViewControllerPtr&,
                                                       const ViewControllerPtr&) override {
        return std::make_shared<FadeAnimator>(true);
    }
    Animator animationControllerForDismissedController(const ViewControllerPtr&) override {
        return std::make_shared<FadeAnimator>(false);
    }
};

// A window on a manual clock whose controllers log their callbacks.
class AppearanceOrder : public ::testing::Test {
public:
    // Runs tasks left in the shared run loop before the test starts, so they cannot add to its
    // results.
    AppearanceOrder() { foundation::RunLoop::main().runPendingTasks(); }
    // The members still exist while this body runs, so late tasks can use the window, the engine
    // and the log.
    ~AppearanceOrder() override { foundation::RunLoop::main().runPendingTasks(); }

    std::shared_ptr<RecordingViewController> make(const std::string& name) {
        return std::make_shared<RecordingViewController>(name, log);
    }
    // Clears the log at the end, so the callbacks of the first appearance do not count.
    void show(const ViewControllerPtr& root) {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        log.clear();
    }

    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::DefaultAnimationEngine> engine = std::make_shared<ui::DefaultAnimationEngine>();
    // The engine has to exist before it is installed, and both come before the window, whose
    // layers use it.
    ui::Layer::EngineScope installed{engine};
    // The controllers write into this log, so it is declared before them: it is built first and
    // destroyed last.
    Log log;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 390, 844});
    std::shared_ptr<RecordingViewController> a = make("A");
    std::shared_ptr<RecordingViewController> b = make("B");
    std::shared_ptr<RecordingViewController> c = make("C");
    std::shared_ptr<FadeDelegate> fade = std::make_shared<FadeDelegate>();
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<ui::TabBarController> tabs;
};

// One way of changing the screen. Both steps get the fixture as an argument, which is why its
// members are public.
struct Scenario {
    std::string name;
    // Puts the controllers on screen (the log is cleared afterwards).
    std::function<void(AppearanceOrder&)> setUp;
    // Changes what is on screen; the log is read after 0.3 s.
    std::function<void(AppearanceOrder&)> change;
    Log expected;
};

// " (animated)" after the appearance callbacks.
Log animated(Log entries) {
    // "ppear" is found in both "viewWillAppear" and "viewDidDisappear". So "B viewWillAppear" gets
    // the suffix, while "B viewDidLoad" and the parent callbacks stay as they are.
    for (auto& entry : entries)
        if (entry.find("ppear") != std::string::npos) entry += " (animated)";
    return entries;
}

void run(AppearanceOrder& t, const Scenario& scenario) {
    // Names the scenario in a failure, as all of them share one comparison.
    SCOPED_TRACE(scenario.name);
    scenario.setUp(t);
    t.log.clear();
    scenario.change(t);
    // Just as long as the FadeAnimator's transition. A longer transition would leave its last
    // callbacks out of the log.
    t.clock->advance(0.3);
    EXPECT_EQ(t.log, scenario.expected);
}

} // namespace

TEST_F(AppearanceOrder, EveryPathReportsInThePlatformsOrder) {
    using T = AppearanceOrder;
    const auto onNavigation = [](T& t) {
        t.navigation = ui::NavigationController::create(t.a);
        t.show(t.navigation);
    };
    // Builds on the step above, so B is pushed only after A's own appearance has been cleared from
    // the log.
    const auto withBPushed = [=](T& t) {
        onNavigation(t);
        t.navigation->pushViewController(t.b, false);
    };
    const Scenario scenarios[] = {
        {"window root",
         [](T&) {},
         [](T& t) {
             t.show(t.a);
             t.log = {};
             // The old root hears that it has disappeared only after the new one has appeared. In
             // a push or a tab switch it is the other way round.
             t.window->setRootViewController(t.b);
         },
         {"B viewDidLoad", "A viewWillDisappear", "B viewWillAppear", "B viewDidAppear", "A viewDidDisappear"}},
        {"window hidden",
         [](T& t) { t.show(ui::NavigationController::create(t.a)); },
         [](T& t) { t.window->setHidden(true); },
         {"A viewWillDisappear", "A viewDidDisappear"}},
        {"push",
         onNavigation,
         [](T& t) { t.navigation->pushViewController(t.b, false); },
         {"B willMoveToParent", "B viewDidLoad", "A viewWillDisappear", "B viewWillAppear", "A viewDidDisappear",
          "B viewDidAppear", "B didMoveToParent"}},
        {"animated push", onNavigation, [](T& t) { t.navigation->pushViewController(t.b, true); },
         animated({"B willMoveToParent", "B viewDidLoad", "A viewWillDisappear", "B viewWillAppear",
                   "A viewDidDisappear", "B viewDidAppear", "B didMoveToParent"})},
        {"animated pop", withBPushed, [](T& t) { t.navigation->popViewControllerAnimated(true); },
         animated({"B willMoveToParent(none)", "B viewWillDisappear", "A viewWillAppear", "B viewDidDisappear",
                   "A viewDidAppear", "B didMoveToParent(none)"})},
        {"pop to root",
         [=](T& t) {
             // Gives the stack A, B, C with C on top. B is covered when the stack is popped, so it
             // gets parent callbacks but none about appearing.
             withBPushed(t);
             t.navigation->pushViewController(t.c, false);
         },
         [](T& t) { t.navigation->popToRootViewControllerAnimated(false); },
         {"B willMoveToParent(none)", "C willMoveToParent(none)", "C viewWillDisappear", "A viewWillAppear",
          "C viewDidDisappear", "A viewDidAppear", "B didMoveToParent(none)", "C didMoveToParent(none)"}},
        {"present over a navigation stack", onNavigation, [](T& t) { t.a->presentViewController(t.b, true, nullptr); },
         animated(
             {"B viewDidLoad", "A viewWillDisappear", "B viewWillAppear", "B viewDidAppear", "A viewDidDisappear"})},
        {"dismiss back to a navigation stack",
         [=](T& t) {
             onNavigation(t);
             // Presented without animation. Only the dismissal is animated, and only its callbacks
             // are expected.
             t.a->presentViewController(t.b, false, nullptr);
         },
         [](T& t) { t.b->dismissViewControllerAnimated(true, nullptr); },
         animated({"B viewWillDisappear", "A viewWillAppear", "A viewDidAppear", "B viewDidDisappear"})},
        {"custom presentation", [](T& t) { t.show(t.a); },
         [](T& t) {
             // This style leaves the presenter's view in place, so A gets no callbacks. The next
             // scenario uses the same fade without the style, and there A disappears.
             t.b->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
             t.b->setTransitioningDelegate(t.fade);
             t.a->presentViewController(t.b, true, nullptr);
         },
         animated({"B viewDidLoad", "B viewWillAppear", "B viewDidAppear"})},
        {"custom full-screen presentation", [](T& t) { t.show(t.a); },
         [](T& t) {
             t.b->setTransitioningDelegate(t.fade);
             t.a->presentViewController(t.b, true, nullptr);
         },
         animated(
             {"B viewDidLoad", "A viewWillDisappear", "B viewWillAppear", "B viewDidAppear", "A viewDidDisappear"})},
        {"custom full-screen dismissal",
         [](T& t) {
             t.show(t.a);
             t.b->setTransitioningDelegate(t.fade);
             t.a->presentViewController(t.b, false, nullptr);
             // Ends the presentation before the dismissal starts, so the two do not overlap.
             t.clock->advance(0.3);
         },
         [](T& t) { t.a->dismissViewControllerAnimated(true, nullptr); },
         animated({"B viewWillDisappear", "A viewWillAppear", "A viewDidAppear", "B viewDidDisappear"})},
        {"tab switch",
         [](T& t) {
             t.tabs = std::make_shared<ui::TabBarController>();
             // Only the selected tab has its view loaded, so B's viewDidLoad belongs to the
             // switch.
             t.tabs->setViewControllers({t.a, t.b}, false);
             t.show(t.tabs);
         },
         [](T& t) { t.tabs->setSelectedIndex(1); },
         {"B viewDidLoad", "A viewWillDisappear", "B viewWillAppear", "A viewDidDisappear", "B viewDidAppear"}},
        {"tab switch into a navigation stack",
         [](T& t) {
             t.tabs = std::make_shared<ui::TabBarController>();
             // B sits in a navigation controller here, yet the log must match the plain tab
             // switch: the container passes the callbacks on.
             t.tabs->setViewControllers({t.a, ui::NavigationController::create(t.b)}, false);
             t.show(t.tabs);
         },
         [](T& t) { t.tabs->setSelectedIndex(1); },
         {"B viewDidLoad", "A viewWillDisappear", "B viewWillAppear", "A viewDidDisappear", "B viewDidAppear"}},
        {"child added",
         [](T& t) { t.show(t.a); },
         [](T& t) {
             // Adding the child sends willMoveToParent by itself, asking for its view loads it,
             // and putting that view on screen makes it appear. The closing didMoveToParent is up
             // to the caller.
             t.a->addChildViewController(t.b);
             t.a->view()->addSubview(t.b->view());
             t.b->didMoveToParentViewController(t.a);
         },
         {"B willMoveToParent", "B viewDidLoad", "B viewWillAppear", "B viewDidAppear", "B didMoveToParent"}},
        {"child removed",
         [](T& t) {
             t.show(t.a);
             t.a->addChildViewController(t.b);
             t.a->view()->addSubview(t.b->view());
             t.b->didMoveToParentViewController(t.a);
         },
         [](T& t) {
             // The mirror of adding: here the caller sends willMoveToParent with null, and
             // removeFromParentViewController sends the closing call itself.
             t.b->willMoveToParentViewController(nullptr);
             t.b->view()->removeFromSuperview();
             t.b->removeFromParentViewController();
         },
         {"B willMoveToParent(none)", "B viewWillDisappear", "B viewDidDisappear", "B didMoveToParent(none)"}},
    };
    for (const auto& scenario : scenarios) {
        // A used controller has already loaded its view and may still have a parent or a
        // transitioning delegate, so it would report other callbacks.
        a = make("A");
        b = make("B");
        c = make("C");
        window = std::make_shared<ui::Window>(Rect{0, 0, 390, 844});
        run(*this, scenario);
        // Lets anything still running end before the controllers and the window are replaced. What
        // it logs is cleared before the next change.
        clock->advance(1);
    }
}
