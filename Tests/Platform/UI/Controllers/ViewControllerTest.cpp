/*
 * Checks how a view controller loads its view, appears with its window, contains children, takes
 * part in the responder chain, and receives size changes, traits and safe area insets. Most checks
 * compare a shared log with an exact sequence, written by recording controllers and by small
 * helper classes that log layout and transitions. The window starts hidden, so a test can watch
 * the first appearance itself or call the fixture's show to skip past it. Deferred layout runs
 * when a test drains the run loop, and animated transitions end when it advances the manual clock.
 */
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/RecordingViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using graphics::EdgeInsets;
using graphics::Rect;
using graphics::Size;
using ui::TraitCollection;
using ui::UserInterfaceSizeClass;
using ui::View;
using ui::ViewController;
using ui::Window;
using uitest::Log;
using uitest::RecordingViewController;

namespace {

class ViewControllerTest : public ::testing::Test {
protected:
    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    // Declared before the window so that it is destroyed after it: controllers still held by the
    // window write to this log.
    Log log;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect{0, 0, 390, 844});

    // The controllers made here share the fixture's log, and their names tell the entries apart.
    std::shared_ptr<RecordingViewController> make(const std::string& name) {
        return std::make_shared<RecordingViewController>(name, log);
    }
    // A visible window whose root is `root`, with the log cleared.
    void show(const std::shared_ptr<ViewController>& root) {
        // The root goes in before the window is shown, so its load and appearance are both logged
        // by the time the log is cleared.
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        log.clear();
    }
};

// A view that logs its own layout pass into the same log.
class LayoutView : public View {
public:
    // Keeps a reference, not a copy, so the log must outlive the view.
    explicit LayoutView(Log& log) : log_(log) {}
    void layoutSubviews() override { log_.push_back("view layoutSubviews"); }

private:
    Log& log_;
};

// Turns on the recording of the layout callbacks and supplies a view that logs its own pass. The
// controller's entries and the view's land in one log, where their order can be compared.
class LayoutViewController : public RecordingViewController {
public:
    LayoutViewController(std::string name, Log& log) : RecordingViewController(std::move(name), log), log_(log) {
        logsLayout = true;
    }
    // Replaces the default view. It runs on first use of the view, when log_ has long been bound.
    void loadView() override { setView(std::make_shared<LayoutView>(log_)); }

private:
    Log& log_;
};

// Records what size and trait transitions tell it, and queues work on the coordinator.
class TransitionObserver : public ViewController {
public:
    explicit TransitionObserver(Log& log) : log_(log) {}

    void willTransitionToTraitCollection(const TraitCollection& traits,
                                         const std::shared_ptr<ui::TransitionCoordinator>& coordinator) override {
        // Logged before the base class is called, so the entry precedes whatever that call sets
        // off.
        log_.push_back("willTransitionToTraitCollection " + traits.description());
        ViewController::willTransitionToTraitCollection(traits, coordinator);
    }
    void viewWillTransitionToSize(Size size, const std::shared_ptr<ui::TransitionCoordinator>& coordinator) override {
        log_.push_back("viewWillTransitionToSize " + size.description());
        ViewController::viewWillTransitionToSize(size, coordinator);
        // The first block reads the view's size when it runs, which shows whether the new size is
        // already in place. The second reads the duration from the context it is handed. Both
        // capture a bare pointer, so the observer must live until the transition ends.
        coordinator->animateAlongsideTransition(
            [this](const ui::TransitionCoordinator&) {
                log_.push_back("alongside, view " + view()->bounds().size.description());
            },
            [this](const ui::TransitionCoordinator& context) {
                log_.push_back("completion, duration " + graphics::formatCoordinate(context.transitionDuration()));
            });
        // Kept so that a test can question the coordinator after the transition has started.
        lastCoordinator = coordinator;
    }
    // Logs the controller's current traits and not the argument, which shows that the new ones are
    // in force by the time of the call.
    void traitCollectionDidChange(const TraitCollection&) override {
        log_.push_back("traitCollectionDidChange " + traitCollection().description());
    }

    std::shared_ptr<ui::TransitionCoordinator> lastCoordinator;

private:
    Log& log_;
};

// Hands over whatever view it was built with. Given null, its loadView ends without a view, which
// is the failing case.
class CustomViewController : public ViewController {
public:
    explicit CustomViewController(ui::ViewPtr view) : view_(std::move(view)) {}
    void loadView() override { setView(view_); }

private:
    ui::ViewPtr view_;
};

} // namespace

TEST_F(ViewControllerTest, LoadsItsViewOnFirstUse) {
    const auto controller = make("c");
    // Neither of these two questions may load the view; the empty log confirms it.
    EXPECT_FALSE(controller->isViewLoaded());
    EXPECT_EQ(controller->viewIfLoaded(), nullptr);
    EXPECT_TRUE(log.empty());

    const ui::ViewPtr view = controller->view();
    EXPECT_TRUE(controller->isViewLoaded());
    // Asking again returns the same view, and loadViewIfNeeded does nothing once it exists, so
    // viewDidLoad is logged once.
    EXPECT_EQ(controller->view(), view);
    controller->loadViewIfNeeded();
    EXPECT_EQ(log, (Log{"c viewDidLoad"}));
    // The default view starts at the screen's size and stretches both ways, so it follows whatever
    // container it is put in.
    EXPECT_EQ(view->frame(), graphics::Screen::main()->bounds());
    EXPECT_EQ(view->autoresizingMask(), unsigned(ui::FlexibleWidth | ui::FlexibleHeight));

    // A controller's own loadView decides the view; one that sets none is a fault.
    const auto custom = std::make_shared<View>(Rect{0, 0, 10, 10});
    EXPECT_EQ(std::make_shared<CustomViewController>(custom)->view(), custom);
    EXPECT_THROW(std::make_shared<CustomViewController>(nullptr)->view(), foundation::Exception);
}

TEST_F(ViewControllerTest, RootOfAWindowAppearsWithTheWindow) {
    const auto root = make("root");
    window->setRootViewController(root);
    // Setting the root loads its view and fits it to the window, but a hidden window brings no
    // appearance callbacks.
    EXPECT_EQ(log, (Log{"root viewDidLoad"}));
    EXPECT_EQ(window->subviews(), (std::vector<ui::ViewPtr>{root->view()}));
    EXPECT_EQ(root->view()->frame(), (Rect{0, 0, 390, 844}));

    log.clear();
    window->makeKeyAndVisible();
    // Showing a visible window or hiding a hidden one changes nothing: the four calls give one
    // appearance and one disappearance.
    window->setHidden(false);
    window->setHidden(true);
    window->setHidden(true);
    EXPECT_EQ(log,
              (Log{"root viewWillAppear", "root viewDidAppear", "root viewWillDisappear", "root viewDidDisappear"}));

    // A new root on a visible window takes the old one's place.
    window->setHidden(false);
    log.clear();
    const auto next = make("next");
    window->setRootViewController(next);
    // The new root's view loads before the old root is told anything. The old root's "did
    // disappear" comes last, after the new one has appeared.
    EXPECT_EQ(log, (Log{"next viewDidLoad", "root viewWillDisappear", "next viewWillAppear", "next viewDidAppear",
                        "root viewDidDisappear"}));
    EXPECT_EQ(window->subviews(), (std::vector<ui::ViewPtr>{next->view()}));
    // The old root survives through the test's own pointer, but its view has left the window.
    EXPECT_EQ(root->view()->window(), nullptr);
}

TEST_F(ViewControllerTest, LayoutCallbacksSurroundTheViewsLayout) {
    const auto controller = std::make_shared<LayoutViewController>("c", log);
    show(controller);
    controller->view()->setNeedsLayout();
    // Runs the pending layout within the test. Exactly one pass is expected, with the view's entry
    // between the controller's two.
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(log, (Log{"c viewWillLayoutSubviews", "view layoutSubviews", "c viewDidLayoutSubviews"}));
}

TEST_F(ViewControllerTest, ChildrenAppearWithTheirViewsAndTheirParent) {
    const auto root = make("root");
    const auto child = make("child");
    show(root);

    // Each step has its own entries: adding the child logs willMoveToParent, asking for its view
    // loads it, and inserting that view into a visible window makes the child appear at once. The
    // final notice comes only from the explicit didMoveToParentViewController call.
    root->addChildViewController(child);
    root->view()->addSubview(child->view());
    child->didMoveToParentViewController(root);
    EXPECT_EQ(log, (Log{"child willMoveToParent", "child viewDidLoad", "child viewWillAppear", "child viewDidAppear",
                        "child didMoveToParent"}));
    EXPECT_EQ(child->parentViewController(), root);
    EXPECT_EQ(root->childViewControllers(), (std::vector<ui::ViewControllerPtr>{child}));

    log.clear();
    window->setHidden(true);
    window->setHidden(false);
    // The parent goes first in each phase, and both finish "will" before either gets "did".
    EXPECT_EQ(log, (Log{"root viewWillDisappear", "child viewWillDisappear", "root viewDidDisappear",
                        "child viewDidDisappear", "root viewWillAppear", "child viewWillAppear", "root viewDidAppear",
                        "child viewDidAppear"}));

    log.clear();
    // Removal mirrors insertion. The caller announces it, taking the view out makes the child
    // disappear, and removeFromParentViewController sends the closing notice itself.
    child->willMoveToParentViewController(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParentViewController();
    EXPECT_EQ(log, (Log{"child willMoveToParent(none)", "child viewWillDisappear", "child viewDidDisappear",
                        "child didMoveToParent(none)"}));
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_TRUE(root->childViewControllers().empty());

    // A controller cannot contain itself or an ancestor.
    root->addChildViewController(child);
    // The child is under the root again, so adding the root to it would close a loop.
    EXPECT_THROW(child->addChildViewController(root), foundation::Exception);
    EXPECT_THROW(child->addChildViewController(child), foundation::Exception);
}

TEST_F(ViewControllerTest, ChildAddedWhileItsParentAppearsFinishesWithTheParent) {
    const auto root = make("root");
    const auto child = make("child");
    window->setRootViewController(root);
    // Adds the child from inside the root's viewWillAppear. The early return skips the other
    // callbacks, and the window is shown only once while the hook is set, so the child is added
    // once.
    root->hook = [&](const std::string& callback) {
        if (callback != "viewWillAppear") return;
        root->addChildViewController(child);
        root->view()->addSubview(child->view());
        child->didMoveToParentViewController(root);
    };
    log.clear();
    window->makeKeyAndVisible();
    // The child catches up with viewWillAppear at once, but its viewDidAppear waits until the root
    // has had its own.
    EXPECT_EQ(log, (Log{"root viewWillAppear", "child willMoveToParent", "child viewDidLoad", "child viewWillAppear",
                        "child didMoveToParent", "root viewDidAppear", "child viewDidAppear"}));

    // In a hidden window a child gets no appearance callbacks.
    const auto hiddenChild = make("hidden");
    window->setHidden(true);
    log.clear();
    root->addChildViewController(hiddenChild);
    root->view()->addSubview(hiddenChild->view());
    // The view still loads, because the test asks for it; only the appearance callbacks are
    // withheld.
    EXPECT_EQ(log, (Log{"hidden willMoveToParent", "hidden viewDidLoad"}));
}

TEST_F(ViewControllerTest, ResponderChainRunsThroughTheControllers) {
    const auto root = make("root");
    const auto child = make("child");
    const auto orphan = make("orphan");
    show(root);
    root->addChildViewController(child);
    // With no superview to go to, the chain falls back to the parent controller. Once the view is
    // inserted, the next responder is the superview instead, as checked below.
    EXPECT_EQ(child->nextResponder(), root); // view not in a superview yet
    root->view()->addSubview(child->view());
    EXPECT_EQ(root->view()->nextResponder(), root);
    EXPECT_EQ(root->nextResponder(), window);
    EXPECT_EQ(child->view()->nextResponder(), child);
    EXPECT_EQ(child->nextResponder(), root->view());
    // Neither a superview, a parent nor a presenter, so the chain ends here.
    EXPECT_EQ(orphan->nextResponder(), nullptr);

    const auto presented = make("presented");
    root->presentViewController(presented, false, nullptr);
    // A presented controller passes on to its presenter.
    EXPECT_EQ(presented->nextResponder(), root);
}

TEST_F(ViewControllerTest, SizeTransitionReachesEveryControllerThroughTheCoordinator) {
    // The two collections differ in the second size class alone, which is enough to count as a
    // trait change.
    const TraitCollection portrait{UserInterfaceSizeClass::Compact, UserInterfaceSizeClass::Regular, 3};
    const TraitCollection landscape{UserInterfaceSizeClass::Compact, UserInterfaceSizeClass::Compact, 3};
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        // A new window each round, since the last one was resized, given other traits and left
        // with a presented controller.
        window = std::make_shared<Window>(Rect{0, 0, 390, 844});
        window->setWindowTraitCollection(portrait);
        const auto root = make("root");
        const auto child = make("child");
        const auto observer = std::make_shared<TransitionObserver>(log);
        show(root);
        // Reached through a child and a presented controller.
        root->addChildViewController(child);
        root->view()->addSubview(child->view());
        child->view()->setFrame(root->view()->bounds());
        const auto presented = make("presented");
        // The observer sits at the far end of the path from root to child to presented controller,
        // so its entries show that each link passes the transition on.
        child->presentViewController(presented, false, nullptr);
        presented->addChildViewController(observer);
        presented->view()->addSubview(observer->view());
        // The view starts as large as its container and has the default flexible mask, so it
        // follows the resize from 390 by 844 to 844 by 390, the size expected in the "alongside"
        // entry.
        observer->view()->setFrame(presented->view()->bounds());
        log.clear();

        window->transitionToSize({844, 390}, landscape, animated);
        Log expected{"willTransitionToTraitCollection " + landscape.description(),
                     "viewWillTransitionToSize {844, 390}", "traitCollectionDidChange " + landscape.description(),
                     "alongside, view {844, 390}"};
        // Without animation the completion runs inside the call and reports duration 0. With
        // animation it must still be absent here.
        if (!animated) expected.push_back("completion, duration 0");
        EXPECT_EQ(log, expected);
        EXPECT_EQ(window->bounds(), (Rect{0, 0, 844, 390}));
        EXPECT_EQ(observer->lastCoordinator->isAnimated(), animated);
        // Too late to join the animation.
        EXPECT_FALSE(observer->lastCoordinator->animateAlongsideTransition(nullptr, nullptr));

        if (animated) {
            clock->advance(0.29);
            // Still the four entries from the start of the transition; the completion is due at
            // 0.3 seconds, not at 0.29.
            EXPECT_EQ(log.size(), 4u);
            clock->advance(0.01);
            EXPECT_EQ(log.back(), "completion, duration 0.3");
        }

        // Same traits: no trait transition.
        log.clear();
        // With no traits given, the current ones stay and both trait entries drop out. The size
        // entry and the coordinator's two blocks still run.
        window->transitionToSize({390, 844}, std::nullopt, false);
        EXPECT_EQ(log,
                  (Log{"viewWillTransitionToSize {390, 844}", "alongside, view {390, 844}", "completion, duration 0"}));
    }
}

TEST_F(ViewControllerTest, SafeAreaAndTraitsComeFromTheWindow) {
    const TraitCollection traits{UserInterfaceSizeClass::Regular, UserInterfaceSizeClass::Regular, 2};
    window->setDeviceSafeAreaInsets({44, 0, 34, 0});
    window->setWindowTraitCollection(traits);
    const auto root = make("root");
    // Outside a window a controller reports default traits, although the window's are already set.
    EXPECT_EQ(root->traitCollection(), TraitCollection{});
    show(root);
    EXPECT_EQ(root->traitCollection(), traits);
    EXPECT_EQ(root->view()->safeAreaInsets(), (EdgeInsets{44, 0, 34, 0}));

    // Counts the notices, so the test can tell one change from several.
    struct Insets : ViewController {
        int changes = 0;
        void viewSafeAreaInsetsDidChange() override { ++changes; }
    };
    const auto child = std::make_shared<Insets>();
    root->addChildViewController(child);
    // The child covers the whole root view and the inner view covers the child, so insets pass
    // down without being reduced by position.
    child->view()->setFrame({0, 0, 390, 844});
    const auto inner = std::make_shared<View>(Rect{0, 0, 390, 844});
    child->view()->addSubview(inner);
    child->setAdditionalSafeAreaInsets({0, 0, 50, 0}); // not in a window yet: no effect
    EXPECT_EQ(child->view()->safeAreaInsets(), EdgeInsets{});
    root->view()->addSubview(child->view());
    // The additional insets set earlier take effect on entering the window: 34 + 50 = 84, while 44
    // stays. The inner view gets the same sum.
    EXPECT_EQ(child->view()->safeAreaInsets(), (EdgeInsets{44, 0, 84, 0}));
    EXPECT_EQ(inner->safeAreaInsets(), (EdgeInsets{44, 0, 84, 0}));
    // Setting the additional insets outside the window did not count; entering it did, once.
    EXPECT_EQ(child->changes, 1);

    child->setAdditionalSafeAreaInsets({10, 0, 0, 0});
    EXPECT_EQ(child->additionalSafeAreaInsets(), (EdgeInsets{10, 0, 0, 0}));
    // New additional insets replace the old ones: 44 + 10 = 54, and 84 falls back to 34.
    EXPECT_EQ(child->view()->safeAreaInsets(), (EdgeInsets{54, 0, 34, 0}));
    EXPECT_EQ(inner->safeAreaInsets(), (EdgeInsets{54, 0, 34, 0}));
    EXPECT_EQ(child->changes, 2);
    // A child's additional insets reach its own view and those below, not its parent's.
    EXPECT_EQ(root->view()->safeAreaInsets(), (EdgeInsets{44, 0, 34, 0}));
}
