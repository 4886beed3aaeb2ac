/*
 * Drives modal presentation and dismissal of view controllers in a visible window and compares the
 * callbacks they log with exact expected sequences. The fixture shows a root controller named "A"
 * in a 390 by 844 window, and the recording controllers made by the tests write to the same log,
 * so the order between controllers can be checked. Animated transitions move only when a test
 * advances the manual clock. Log entries pile up, so a test clears the log just before the step it
 * examines. Beside the log, the tests check the links between presenter and presented and the list
 * of views in the window.
 */
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/RecordingViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using graphics::Rect;
using ui::ModalPresentationStyle;
using ui::ViewController;
using ui::ViewControllerPtr;
using ui::ViewPtr;
using ui::Window;
using uitest::Log;
using uitest::RecordingViewController;

namespace {

class ViewControllerPresentationTest : public ::testing::Test {
protected:
    // The body runs after the members below have been built. Showing the root logs its load and
    // appearance, and clearing the log lets each test start from an empty one with "A" already on
    // screen.
    ViewControllerPresentationTest() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        log.clear();
    }

    // Entries begin with the given name, as in "B viewDidLoad", which tells the controllers apart
    // in the one shared log.
    std::shared_ptr<RecordingViewController> make(const std::string& name) {
        return std::make_shared<RecordingViewController>(name, log);
    }
    // Completions go into the same log as the callbacks, so a test sees where a completion falls
    // in the sequence, or that it never ran. The closure holds a bare pointer to the fixture and
    // must not outlive it.
    ViewController::Completion logCompletion() {
        return [this] { log.push_back("completion"); };
    }
    // The order of the subviews counts in the comparisons: a presented view is expected after the
    // view it lies over.
    std::vector<ViewPtr> windowViews() const { return window->subviews(); }

    // The order of these members matters. The log is built before the root, which writes to it,
    // and destruction runs in reverse, so the root and the window go before the log, the clock and
    // the application scope.
    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    Log log;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect{0, 0, 390, 844});
    std::shared_ptr<RecordingViewController> root = make("A");
};

// " (animated)" after each appearance callback when `animated`.
Log marked(const Log& entries, bool animated) {
    Log result;
    for (const auto& entry : entries) {
        // "ppear" occurs in both "Appear" and "Disappear", whatever the case of the "a". With
        // animated true, "A viewWillDisappear" becomes "A viewWillDisappear (animated)", while "B
        // viewDidLoad" and "completion" stay as they are.
        const bool appearance = entry.find("ppear") != std::string::npos;
        result.push_back(animated && appearance ? entry + " (animated)" : entry);
    }
    return result;
}

} // namespace

// Runs the four combinations of animated or not and dismissed through the presenter or through the
// presented controller. The same root serves each round, so a round must end with the presentation
// fully undone, or the next one would be refused.
TEST_F(ViewControllerPresentationTest, FullScreenPresentationAndDismissal) {
    struct Case {
        bool animated;
        bool dismissFromPresented;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "animated " << c.animated << ", from presented " << c.dismissFromPresented);
        log.clear();
        // A fresh controller each round, because the expected log starts with "B viewDidLoad" and
        // a controller loads its view once.
        const auto presented = make("B");
        root->presentViewController(presented, c.animated, logCompletion());
        // The links and the final frame are in place as soon as the call returns, even when the
        // animation has yet to run.
        EXPECT_EQ(root->presentedViewController(), presented);
        EXPECT_EQ(presented->presentingViewController(), root);
        EXPECT_EQ(presented->view()->frame(), window->bounds());
        if (c.animated) {
            // Both views share the window while the new one moves in.
            const Log presenting = marked({"B viewDidLoad", "A viewWillDisappear", "B viewWillAppear"}, true);
            EXPECT_EQ(log, presenting);
            EXPECT_EQ(windowViews(), (std::vector<ViewPtr>{root->view(), presented->view()}));
            // The transition lasts 0.3 seconds. At 0.29 nothing new may be logged; the further
            // 0.01 reaches the end, where the "did" callbacks and the completion run. Without
            // animation all of that happens inside the present call, so this block is skipped.
            clock->advance(0.29);
            EXPECT_EQ(log, presenting);
            clock->advance(0.01);
        }
        EXPECT_EQ(log, marked({"B viewDidLoad", "A viewWillDisappear", "B viewWillAppear", "B viewDidAppear",
                               "A viewDidDisappear", "completion"},
                              c.animated));
        // Once covered, the root's view is taken out of the window, not just hidden behind the new
        // one.
        EXPECT_EQ(windowViews(), (std::vector<ViewPtr>{presented->view()}));

        // While the dismissal starts, A still presents B.
        log.clear();
        bool presentingWhileAppearing = false;
        // The hook runs from inside the root's callbacks and reads the link at that very moment;
        // checking after the call would not show the order. The prefix test matches whether or not
        // more text follows the callback's name.
        root->hook = [&](const std::string& callback) {
            if (callback.starts_with("viewWillAppear"))
                presentingWhileAppearing = root->presentedViewController() != nullptr;
        };
        (c.dismissFromPresented ? presented : root)->dismissViewControllerAnimated(c.animated, logCompletion());
        // The hook refers to a local of this round, so it must go before the round ends.
        // viewWillAppear has already run inside the dismiss call, animated or not, so nothing is
        // missed.
        root->hook = nullptr;
        EXPECT_TRUE(presentingWhileAppearing);
        if (c.animated) {
            // The root's view returns beneath the one that is leaving, hence first in the list.
            EXPECT_EQ(windowViews(), (std::vector<ViewPtr>{root->view(), presented->view()}));
            clock->advance(0.29);
            // Only the two "will" entries so far; the "did" entries and the completion wait for
            // the end of the animation.
            EXPECT_EQ(log.size(), 2u);
            clock->advance(0.01);
        }
        EXPECT_EQ(log, marked({"B viewWillDisappear", "A viewWillAppear", "A viewDidAppear", "B viewDidDisappear",
                               "completion"},
                              c.animated));
        EXPECT_EQ(windowViews(), (std::vector<ViewPtr>{root->view()}));
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(presented->presentingViewController(), nullptr);
    }
}

// Builds the chain A, B, C and dismisses it first from the middle, then from the bottom.
TEST_F(ViewControllerPresentationTest, NestedPresentationsDismissTogether) {
    const auto second = make("B");
    const auto third = make("C");
    root->presentViewController(second, false, nullptr);
    log.clear();
    second->presentViewController(third, false, nullptr);
    // A logs nothing, since B had already covered it; only the controller directly beneath C
    // disappears.
    EXPECT_EQ(log, (Log{"C viewDidLoad", "B viewWillDisappear", "C viewWillAppear", "C viewDidAppear",
                        "B viewDidDisappear"}));
    EXPECT_EQ(third->presentingViewController(), second);

    // The middle one dismisses what it presents.
    log.clear();
    // B is itself presented and also presents C. Asked to dismiss, it removes C and stays on
    // screen.
    second->dismissViewControllerAnimated(false, nullptr);
    EXPECT_EQ(log, (Log{"C viewWillDisappear", "B viewWillAppear", "B viewDidAppear", "C viewDidDisappear"}));

    // The root dismisses the whole stack; only the top one was on screen.
    second->presentViewController(third, false, nullptr);
    log.clear();
    root->dismissViewControllerAnimated(true, logCompletion());
    clock->advance(0.3);
    // B has no entries: it was covered by C and is not shown on the way down. C was presented
    // without animation, so the marks come from the flag given to this dismissal.
    EXPECT_EQ(log, (Log{"C viewWillDisappear (animated)", "A viewWillAppear (animated)", "A viewDidAppear (animated)",
                        "C viewDidDisappear (animated)", "completion"}));
    EXPECT_EQ(windowViews(), (std::vector<ViewPtr>{root->view()}));
    // The call named neither B nor C, yet the link between them is cleared along with the root's.
    EXPECT_EQ(second->presentedViewController(), nullptr);
    EXPECT_EQ(third->presentingViewController(), nullptr);
}

TEST_F(ViewControllerPresentationTest, PresentationFromAChild) {
    const auto child = make("child");
    root->addChildViewController(child);
    root->view()->addSubview(child->view());
    // The child fills only part of the root's view, so a sheet laid over the child can be told
    // from one laid over the whole window.
    child->view()->setFrame({0, 100, 390, 300});
    child->didMoveToParentViewController(root);

    // Over the current context: over the child that defines it; nothing beneath disappears.
    child->setDefinesPresentationContext(true);
    const auto sheet = make("sheet");
    sheet->setModalPresentationStyle(ModalPresentationStyle::OverCurrentContext);
    log.clear();
    child->presentViewController(sheet, false, logCompletion());
    EXPECT_EQ(log, (Log{"sheet viewDidLoad", "sheet viewWillAppear", "sheet viewDidAppear", "completion"}));
    EXPECT_EQ(sheet->presentingViewController(), child);
    // The sheet's view sits in the window but takes the child's area. The root's view starts at
    // the window's origin, so the child's frame carries over with the same numbers.
    EXPECT_EQ(sheet->view()->frame(), (Rect{0, 100, 390, 300}));
    EXPECT_EQ(windowViews(), (std::vector<ViewPtr>{root->view(), sheet->view()}));
    log.clear();
    // Neither A nor the child logs an appearance here, because neither disappeared when the sheet
    // came.
    sheet->dismissViewControllerAnimated(false, nullptr);
    EXPECT_EQ(log, (Log{"sheet viewWillDisappear", "sheet viewDidDisappear"}));
    EXPECT_EQ(windowViews(), (std::vector<ViewPtr>{root->view()}));

    // Full screen: presented by the top of the chain, covering the parent and its child.
    const auto cover = make("cover");
    log.clear();
    child->presentViewController(cover, false, nullptr);
    // In each phase the parent comes before its child. Both hear "will disappear" before the
    // cover's viewWillAppear and "did disappear" after its viewDidAppear.
    EXPECT_EQ(log, (Log{"cover viewDidLoad", "A viewWillDisappear", "child viewWillDisappear", "cover viewWillAppear",
                        "cover viewDidAppear", "A viewDidDisappear", "child viewDidDisappear"}));
    // The child asked, but the root is recorded as presenter. The child still reports the cover as
    // its presented controller, and can dismiss it below.
    EXPECT_EQ(cover->presentingViewController(), root);
    EXPECT_EQ(child->presentedViewController(), cover);
    log.clear();
    child->dismissViewControllerAnimated(false, nullptr);
    EXPECT_EQ(log, (Log{"cover viewWillDisappear", "A viewWillAppear", "child viewWillAppear", "A viewDidAppear",
                        "child viewDidAppear", "cover viewDidDisappear"}));
}

TEST_F(ViewControllerPresentationTest, WindowVisibilityReachesTheControllersOnScreen) {
    const auto cover = make("B");
    const auto sheet = make("C");
    sheet->setModalPresentationStyle(ModalPresentationStyle::OverCurrentContext);
    root->presentViewController(cover, false, nullptr);
    cover->presentViewController(sheet, false, nullptr);
    log.clear();
    window->setHidden(true);
    window->setHidden(false);
    // Cover and sheet are both visible, so both are told, the lower one first and one phase at a
    // time. A lies covered and hears nothing.
    EXPECT_EQ(log, (Log{"B viewWillDisappear", "C viewWillDisappear", "B viewDidDisappear", "C viewDidDisappear",
                        "B viewWillAppear", "C viewWillAppear", "B viewDidAppear", "C viewDidAppear"}));

    // Dismissed in a hidden window: links and views change, no callbacks.
    window->setHidden(true);
    log.clear();
    // One call on the root takes down both the sheet and the cover, and the completion still runs.
    root->dismissViewControllerAnimated(false, logCompletion());
    EXPECT_EQ(log, (Log{"completion"}));
    EXPECT_EQ(windowViews(), (std::vector<ViewPtr>{root->view()}));
    window->setHidden(false);
    // A's appearance was held back while the window was hidden and comes when it is shown again.
    EXPECT_EQ(log, (Log{"completion", "A viewWillAppear", "A viewDidAppear"}));
}

TEST_F(ViewControllerPresentationTest, RevealedControllerMayHideItsWindowWhenItAppears) {
    // A window that goes away once what it presented is dismissed, seen
    // through its root's appearance.
    const auto menu = make("B");
    root->presentViewController(menu, true, nullptr);
    // The presentation must be over before the dismissal below, because a dismissal asked during a
    // transition is ignored.
    clock->advance(0.3);
    bool sawPresented = false;
    // The hook acts in two steps: viewWillAppear notes whether the root still presents something,
    // and viewDidAppear hides the window only in that case. An appearance that does not come from
    // a dismissal leaves the window alone.
    root->hook = [&](const std::string& callback) {
        if (callback.starts_with("viewWillAppear")) sawPresented = root->presentedViewController() != nullptr;
        if (callback.starts_with("viewDidAppear") && sawPresented) window->setHidden(true);
    };
    log.clear();
    menu->dismissViewControllerAnimated(true, logCompletion());
    clock->advance(0.3);
    // Hiding the window from within viewDidAppear puts A's disappearance, unmarked because it is
    // not animated, in the middle of the dismissal's end. B's viewDidDisappear and the completion
    // must still follow, once each.
    EXPECT_EQ(log, (Log{"B viewWillDisappear (animated)", "A viewWillAppear (animated)", "A viewDidAppear (animated)",
                        "A viewWillDisappear", "A viewDidDisappear", "B viewDidDisappear (animated)", "completion"}));
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ViewControllerPresentationTest, RefusedPresentationsChangeNothing) {
    const auto presented = make("B");
    root->presentViewController(presented, true, logCompletion());

    // During the transition, and while presenting, no second presentation.
    const auto other = make("C");
    // This presentation and the dismissal after it arrive mid-transition. Both are dropped without
    // an exception, and their completions do not run.
    root->presentViewController(other, false, logCompletion());
    root->dismissViewControllerAnimated(false, logCompletion());
    clock->advance(0.3);
    // The transition is over now, but the root already presents a controller, which is reason
    // enough to refuse another.
    root->presentViewController(other, false, logCompletion());
    EXPECT_EQ(root->presentedViewController(), presented);
    EXPECT_EQ(other->presentingViewController(), nullptr);
    // Four calls have passed a completion; the one that ran belongs to the first presentation.
    EXPECT_EQ(std::count(log.begin(), log.end(), "completion"), 1);

    // Outside a window, or with nothing to dismiss, nothing happens.
    const auto loose = make("loose");
    loose->presentViewController(other, false, logCompletion());
    loose->dismissViewControllerAnimated(false, logCompletion());
    EXPECT_EQ(other->presentingViewController(), nullptr);
    EXPECT_EQ(std::count(log.begin(), log.end(), "completion"), 1);

    // Presenting nothing, itself or an active controller is a fault.
    for (const ViewControllerPtr& bad : std::vector<ViewControllerPtr>{nullptr, presented, root}) {
        // These throw, unlike the refusals above, which pass silently. The root counts as active
        // because it is presenting the very controller that is asked to present it.
        EXPECT_THROW(presented->presentViewController(bad, false, nullptr), foundation::Exception);
    }
}

TEST_F(ViewControllerPresentationTest, StatusBarFollowsTheControllerCoveringTheWindow) {
    const auto application = ui::Application::shared();
    root->statusBarHidden = true;
    // After the preference changes, this call makes the application read it again.
    root->setNeedsStatusBarAppearanceUpdate();
    EXPECT_TRUE(application->isStatusBarHidden());
    EXPECT_EQ(application->statusBarStyle(), ui::StatusBarStyle::Default);

    const auto cover = make("B");
    cover->statusBarStyle = ui::StatusBarStyle::LightContent;
    // Presenting updates the status bar without a further call. The cover's preferences replace
    // the root's as a whole, so the bar is no longer hidden either.
    root->presentViewController(cover, false, nullptr);
    EXPECT_EQ(application->statusBarStyle(), ui::StatusBarStyle::LightContent);
    EXPECT_FALSE(application->isStatusBarHidden());

    // A controller over the current context leaves the status bar to the one beneath.
    const auto sheet = make("C");
    sheet->statusBarStyle = ui::StatusBarStyle::DarkContent;
    sheet->setModalPresentationStyle(ModalPresentationStyle::OverCurrentContext);
    cover->presentViewController(sheet, false, nullptr);
    EXPECT_EQ(application->statusBarStyle(), ui::StatusBarStyle::LightContent);

    cover->statusBarStyle = ui::StatusBarStyle::Default;
    // The sheet may ask for the update, but the answer comes from the cover: the style becomes the
    // cover's Default, not the sheet's DarkContent.
    sheet->setNeedsStatusBarAppearanceUpdate();
    EXPECT_EQ(application->statusBarStyle(), ui::StatusBarStyle::Default);
}

// A controller presented on its own or inside a navigation controller can
// tell in viewDidLoad that it is presented, and by whom.
TEST_F(ViewControllerPresentationTest, ViewDidLoadKnowsThePresenter) {
    // Stores the presenter as seen during viewDidLoad, so the test fails if the link is set only
    // after the view has loaded.
    struct Presented : ViewController {
        void viewDidLoad() override { presenterAtLoad = presentingViewController(); }
        // Weak: the presenter holds this controller while it is presented.
        std::weak_ptr<ViewController> presenterAtLoad;
    };
    const auto alone = std::make_shared<Presented>();
    root->presentViewController(alone, false, nullptr);
    EXPECT_EQ(alone->presenterAtLoad.lock(), root);
    // The root can present one controller at a time, so the first must go before the next is
    // presented.
    root->dismissViewControllerAnimated(false, nullptr);

    const auto wrapped = std::make_shared<Presented>();
    root->presentViewController(ui::NavigationController::create(wrapped), false, nullptr);
    // Layout is forced so that the wrapped controller's view has loaded before the stored
    // presenter is read.
    window->layoutIfNeeded();
    EXPECT_EQ(wrapped->presenterAtLoad.lock(), root);
}

// A dismissal asked of the presented controller, or of a child of it, is
// the presenting controller's to carry out: one that overrides the call
// sees it, with its completion.
TEST_F(ViewControllerPresentationTest, ThePresentingControllerCarriesOutEveryDismissal) {
    // Counts the dismissals that reach it and hands each to the base class, which does the work.
    struct Presenter : ViewController {
        int dismissals = 0;
        void dismissViewControllerAnimated(bool animated, Completion completion) override {
            ++dismissals;
            ViewController::dismissViewControllerAnimated(animated, std::move(completion));
        }
    };
    const auto presenter = std::make_shared<Presenter>();
    window->setRootViewController(presenter);
    const auto presented = make("B");
    const auto child = make("C");
    // Only the parent link is made; the child's view is never added. The request therefore travels
    // from child to parent to presenter through the controllers alone.
    presented->addChildViewController(child);
    presenter->presentViewController(presented, false, nullptr);
    child->dismissViewControllerAnimated(false, logCompletion());
    // Exactly one, so the override is neither bypassed nor entered again as the request moves up.
    EXPECT_EQ(presenter->dismissals, 1);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    EXPECT_EQ(log.back(), "completion");
}

// The presenter and the presented controller, let go of while an animated
// presentation runs (the window's root replaced), go at once, not when the
// animation's time is up; its end then only takes the presenter's view out
// of the window.
TEST_F(ViewControllerPresentationTest, ControllersLetGoOfWhileTheirPresentationRunsGoAtOnce) {
    auto presenter = make("P");
    auto presented = make("Q");
    window->setRootViewController(presenter);
    presenter->presentViewController(presented, true, nullptr);
    // Weak pointers watch both controllers without keeping them alive. The test then drops its own
    // references, which leaves the window holding the presenter and the presenter holding the
    // presented one.
    const std::weak_ptr<ViewController> presenterGone = presenter, presentedGone = presented;
    presenter.reset();
    presented.reset();
    window->setRootViewController(root);
    // Checked before the clock moves, so a running animation that still owned either controller
    // would fail here.
    EXPECT_TRUE(presenterGone.expired()) << "the presenter outlived the window's hold on it";
    EXPECT_TRUE(presentedGone.expired()) << "the presented controller outlived its presenter";
    // The end of the transition now runs with both controllers gone.
    clock->advance(ViewController::TransitionDuration);
    EXPECT_EQ(windowViews(), (std::vector<ViewPtr>{root->view()}));
}
