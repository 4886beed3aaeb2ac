/*
 * Checks the navigation and tab bar controllers in a 390 by 844 window with safe area insets:
 * which controller is on show, who is whose parent, what the bars display and how children are
 * framed. Tests change the stack, the tabs or a bar item, lay the window out so the bars pick the
 * change up, and then read the bars or send a button its touch event. Animated pushes and pops run
 * on a manual clock, so a test sees the state during a transition before it advances past the end.
 * The last tests render the bars and compare them with stored images.
 */
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/TabBarController.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Support/BarGlyphs.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

using graphics::Rect;
using ui::ViewController;
using ui::ViewControllerPtr;

namespace {

// Treats the navigation bar as the diagnostics' page controllers do: a
// page that hides the bar hides it as it appears and shows it again when
// it leaves the top, and every page puts the bar right, on the main queue,
// once it has appeared; alongside a size change it lays its view out anew.
class BarHidingPage : public ViewController {
public:
    explicit BarHidingPage(bool hidesBar) : hidesBar_(hidesBar) {}

    // Counts the size changes this page was told about, by way of the block run alongside them.
    int alongsideLayouts = 0;

    void viewWillAppear(bool animated) override {
        // The bar is hidden within the transition, with the same animated flag. The page must
        // already be in a navigation controller here, as the pointer is used unchecked.
        if (hidesBar_) navigationController()->setNavigationBarHidden(true, animated);
    }
    void viewDidAppear(bool) override {
        // The block holds the page weakly, so waiting in the queue doesn't keep it alive. By the
        // time it runs the page may be gone or popped, and either case leaves the bar alone.
        foundation::DispatchQueue::main()->async([weak = weakSelf<BarHidingPage>()] {
            if (const auto page = weak.lock(); page && page->navigationController())
                page->navigationController()->setNavigationBarHidden(page->hidesBar_, false);
        });
    }
    void viewWillDisappear(bool animated) override {
        const auto navigation = navigationController();
        // Pushing a page on top and popping this one both change the top controller before this
        // call, so the test tells leaving the top from merely disappearing with the whole
        // navigation controller. A page that doesn't hide the bar stops at the first condition and
        // never touches the navigation pointer.
        if (hidesBar_ && navigation->topViewController().get() != this)
            navigation->setNavigationBarHidden(false, animated);
    }
    void viewWillTransitionToSize(graphics::Size size,
                                  const std::shared_ptr<ui::TransitionCoordinator>& coordinator) override {
        ViewController::viewWillTransitionToSize(size, coordinator);
        // The block holds a bare pointer, so the page has to live until the coordinator has run
        // it.
        coordinator->animateAlongsideTransition([this](const ui::TransitionCoordinator&) { ++alongsideLayouts; },
                                                nullptr);
    }

private:
    bool hidesBar_;
};

// Shared setup: a window with a 44-point inset at the top and 34 at the bottom, from which the
// expected bar frames follow, and two plain controllers of which just the first has a title.
class ContainerControllers : public ::testing::Test {
protected:
    ContainerControllers() {
        window->setDeviceSafeAreaInsets({44, 0, 34, 0});
        first->setTitle("First");
    }
    // Work still pending on the main run loop, such as the bar updates pages queue, runs while the
    // window, clock and application of this test still exist.
    ~ContainerControllers() override { foundation::RunLoop::main().runPendingTasks(); }

    // Ends with a layout pass, so frames and bar contents can be read straight after the call.
    void show(const ViewControllerPtr& root) {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }

    ui::Application::Scope application;
    // The scopes come before the window and controllers, so they are set up first and torn down
    // last.
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 390, 844});
    ViewControllerPtr first = std::make_shared<ViewController>();
    ViewControllerPtr second = std::make_shared<ViewController>();
};

// The standard Cancel and Done buttons, each in its item's own tint when
// it has one.
TEST_F(ContainerControllers, StandardBarButtonsInTheirTint) {
    const auto navigation = ui::NavigationController::create(first);
    show(navigation);
    int taps = 0;
    // There is no target; the action is a block that counts taps. It refers to a local of the
    // test, so the button may only be tapped while the test runs.
    auto cancel = std::make_shared<ui::BarButtonItem>(ui::BarButtonSystemItem::Cancel, nullptr,
                                                      ui::Selector::block([&](const auto&, const auto&) { ++taps; }));
    const auto tint = graphics::Color::rgba(0.35, 0.42, 0.49, 1);
    cancel->setTintColor(tint);
    // Has neither an action nor a tint, which makes it the case that falls back on the bar's tint.
    const auto done = std::make_shared<ui::BarButtonItem>(ui::BarButtonSystemItem::Done, nullptr, std::nullopt);
    EXPECT_EQ(cancel->title(), "Cancel");
    EXPECT_EQ(cancel->style(), ui::BarButtonItemStyle::Plain);
    EXPECT_EQ(done->title(), "Done");
    EXPECT_EQ(done->style(), ui::BarButtonItemStyle::Done);
    first->navigationItem()->setLeftBarButtonItem(done);
    first->navigationItem()->setRightBarButtonItem(cancel);
    // Items set after the bar was shown reach it with this layout pass, and the button views read
    // below come from it.
    window->layoutIfNeeded();
    const auto& bar = navigation->navigationBar();
    ASSERT_EQ(bar->rightItemViews().size(), 1u);
    // The bar hands out plain views, so the cast also proves that a titled item is shown as a
    // button.
    const auto button = std::dynamic_pointer_cast<ui::Button>(bar->rightItemViews()[0]);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->currentTitle(), "Cancel");
    EXPECT_EQ(button->tintColor(), tint);
    EXPECT_EQ(bar->leftItemViews()[0]->tintColor(), bar->tintColor()) << "the bar's own tint";
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(taps, 1);
}

TEST_F(ContainerControllers, TheNavigationBarShowsTheTopItem) {
    const auto navigation = ui::NavigationController::create(first);
    show(navigation);
    const auto& bar = navigation->navigationBar();
    // 88 is the 44-point top inset plus the bar's own 44 points.
    EXPECT_EQ(bar->frame(), (Rect{0, 0, 390, 88})) << "under the status bar, 44 points tall";
    EXPECT_EQ(bar->titleLabel()->text(), "First");
    // Nothing lies beneath the root, so there is nowhere to go back to.
    EXPECT_TRUE(bar->backButton()->isHidden());
    EXPECT_EQ(first->navigationController(), navigation);

    navigation->pushViewController(second, false);
    window->layoutIfNeeded();
    EXPECT_EQ(bar->topItem(), second->navigationItem());
    EXPECT_EQ(bar->backItem(), first->navigationItem());
    EXPECT_FALSE(bar->backButton()->isHidden());
    EXPECT_EQ(bar->backButton()->currentTitle(), "First") << "titled after the item beneath";
    // The back button is described by the item beneath, not by the one on top, so this is set on
    // the first controller's item while the second is showing.
    first->navigationItem()->setBackBarButtonItem(
        std::make_shared<ui::BarButtonItem>("Home", ui::BarButtonItemStyle::Plain, nullptr, std::nullopt));
    window->layoutIfNeeded();
    EXPECT_EQ(bar->backButton()->currentTitle(), "Home");

    // Items changed after the push show at the next layout pass.
    int taps = 0;
    second->navigationItem()->setTitle("Second");
    second->navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
        "Edit", ui::BarButtonItemStyle::Done, nullptr, ui::Selector::block([&](const auto&, const auto&) { ++taps; })));
    window->layoutIfNeeded();
    EXPECT_EQ(bar->titleLabel()->text(), "Second");
    ASSERT_EQ(bar->rightItemViews().size(), 1u);
    // Sends the touch-up event directly, which runs the item's action without any hit testing.
    std::dynamic_pointer_cast<ui::Control>(bar->rightItemViews()[0])
        ->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(taps, 1);

    second->navigationItem()->setHidesBackButton(true);
    window->layoutIfNeeded();
    EXPECT_TRUE(bar->backButton()->isHidden());
    // The back button comes back here because the pop below is started from it.
    second->navigationItem()->setHidesBackButton(false);
    window->layoutIfNeeded();

    // The back button pops, animated.
    bar->backButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The stack changes as soon as the pop starts; only the view and the parent link wait for the
    // animation, which 0.3 s on the clock brings to its end.
    EXPECT_EQ(navigation->topViewController(), first);
    EXPECT_EQ(second->view()->superview(), navigation->view()) << "until the pop ends";
    clock->advance(0.3);
    EXPECT_EQ(second->view()->superview(), nullptr);
    EXPECT_EQ(second->parentViewController(), nullptr);
}

// A left item takes the back button's place unless the item supplements it;
// a ready-made Done item keeps its identifier on the bar's button.
TEST_F(ContainerControllers, LeftItemsReplaceTheBackButtonUnlessTheySupplementIt) {
    const auto navigation = ui::NavigationController::create(first);
    show(navigation);
    navigation->pushViewController(second, false);
    int taps = 0;
    // The action again counts taps, to show further down that the item still works beside the back
    // button.
    const auto done = std::make_shared<ui::BarButtonItem>(
        ui::BarButtonSystemItem::Done, nullptr, ui::Selector::block([&](const auto&, const auto&) { ++taps; }));
    done->setAccessibilityIdentifier("Done");
    EXPECT_EQ(done->title(), "Done");
    EXPECT_EQ(done->style(), ui::BarButtonItemStyle::Done);
    second->navigationItem()->setLeftBarButtonItem(done);
    window->layoutIfNeeded();
    const auto& bar = navigation->navigationBar();
    ASSERT_EQ(bar->leftItemViews().size(), 1u);
    const auto button = std::dynamic_pointer_cast<ui::Button>(bar->leftItemViews()[0]);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->accessibilityIdentifier(), "Done");
    EXPECT_EQ(button->currentTitle(), "Done");
    // The second controller isn't the root, so it is the left item alone that hides the back
    // button.
    EXPECT_TRUE(bar->backButton()->isHidden());

    second->navigationItem()->setLeftItemsSupplementBackButton(true);
    window->layoutIfNeeded();
    EXPECT_FALSE(bar->backButton()->isHidden());
    // Compares edges: the back button has to end at or before the point where the left item
    // begins.
    EXPECT_LE(bar->backButton()->frame().maxX(), button->frame().minX()) << "the back button first";
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(taps, 1);
}

TEST_F(ContainerControllers, ChildrenExtendUnderTheBarUnlessTheyAskNotTo) {
    const auto navigation = ui::NavigationController::create(first);
    // Set before the push, so the second controller's first layout already keeps clear of the bar.
    // The first controller keeps the default and serves as the contrast.
    second->setEdgesForExtendedLayout(ui::RectEdgeNone);
    show(navigation);
    EXPECT_EQ(first->view()->frame(), (Rect{0, 0, 390, 844}));
    navigation->pushViewController(second, false);
    window->layoutIfNeeded();
    // The view starts below the 88-point bar and takes what is left of the height: 844 - 88 = 756.
    EXPECT_EQ(second->view()->frame(), (Rect{0, 88, 390, 756}));
    // Hidden with animation, but the clock isn't advanced: the bar already counts as hidden, and
    // the next layout gives the child the full height.
    navigation->setNavigationBarHidden(true, true);
    window->layoutIfNeeded();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(navigation->navigationBar()->isHidden());
    EXPECT_EQ(second->view()->frame(), (Rect{0, 0, 390, 844}));
}

TEST_F(ContainerControllers, PagesHideAndShowTheBarAsTheyComeAndGo) {
    const auto showing = std::make_shared<BarHidingPage>(false);
    const auto hiding = std::make_shared<BarHidingPage>(true);
    const auto navigation = ui::NavigationController::create(showing);
    show(navigation);
    // Asks the controller afresh on each call, so the same check serves before and after every
    // step.
    const auto barHidden = [&] { return navigation->isNavigationBarHidden(); };

    navigation->pushViewController(hiding, true);
    // Hidden as soon as the push starts, since viewWillAppear does it, and still hidden once the
    // animation has ended.
    EXPECT_TRUE(barHidden());
    clock->advance(0.3);
    EXPECT_TRUE(barHidden());

    // By the time the hiding page is told it will disappear, the showing page is already on top,
    // so it brings the bar back before the clock moves.
    navigation->popViewControllerAnimated(true);
    EXPECT_FALSE(barHidden()) << "shown again as the hiding page leaves the top";
    clock->advance(0.3);
    EXPECT_FALSE(barHidden());

    // Turns the window's size from portrait to landscape. The call reaches the children of the
    // navigation controller, and the popped page is no longer one of them.
    window->transitionToSize({844, 390}, std::nullopt, true);
    EXPECT_EQ(showing->alongsideLayouts, 1);
    EXPECT_EQ(hiding->alongsideLayouts, 0) << "no longer a child";
}

TEST_F(ContainerControllers, TheStackRefusesWhatItCannotDo) {
    const auto navigation = ui::NavigationController::create(first);
    show(navigation);
    // Popping at the root is not an error; it returns null and leaves the stack alone. The three
    // calls after it do throw: pushing a controller already on the stack, pushing null, and
    // popping to one that isn't on the stack.
    EXPECT_EQ(navigation->popViewControllerAnimated(true), nullptr) << "the root stays";
    EXPECT_THROW(navigation->pushViewController(first, false), foundation::Exception);
    EXPECT_THROW(navigation->pushViewController(nullptr, false), foundation::Exception);
    EXPECT_THROW(navigation->popToViewController(second, false), foundation::Exception);
    // Already at the root, so the list of popped controllers is empty.
    EXPECT_TRUE(navigation->popToRootViewControllerAnimated(false).empty());

    // A push during an animated push ends the first at once.
    const auto third = std::make_shared<ViewController>();
    navigation->pushViewController(second, true);
    navigation->pushViewController(third, true);
    // The clock hasn't moved, so the first view is gone because the second push ended the first
    // one, not because time ran out.
    EXPECT_EQ(first->view()->superview(), nullptr);
    // Ending the push early completes it rather than undoing it: the second controller stays on
    // the stack as a child.
    EXPECT_EQ(second->parentViewController(), navigation);
    clock->advance(0.3);
    EXPECT_EQ(navigation->viewControllers(), (std::vector<ViewControllerPtr>{first, second, third}));
    EXPECT_EQ(navigation->view()->subviews().size(), 2u) << "the bar and the top view";

    // Replacing the stack keeps the controller found in the new list and releases the other two
    // from their parent.
    navigation->setViewControllers({third}, false);
    EXPECT_EQ(navigation->childViewControllers(), (std::vector<ViewControllerPtr>{third}));
    EXPECT_EQ(first->parentViewController(), nullptr);
}

TEST_F(ContainerControllers, TheTabBarSelectsTheTappedController) {
    const auto tabs = std::make_shared<ui::TabBarController>();
    // The second tab takes its title from its tab bar item, the first from the controller's own
    // title.
    second->tabBarItem()->setTitle("Second");
    tabs->setViewControllers({first, second}, false);
    show(tabs);
    // 83 is the bar's 49 points plus the 34-point bottom inset, and 844 - 83 = 761 puts its lower
    // edge at the window's.
    EXPECT_EQ(tabs->tabBar()->frame(), (Rect{0, 761, 390, 83})) << "above the home indicator, 49 points tall";
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_EQ(first->tabBarController(), tabs);
    ASSERT_EQ(tabs->tabBar()->itemButtons().size(), 2u);
    EXPECT_EQ(tabs->tabBar()->itemButtons()[0]->currentTitle(), "First");
    EXPECT_TRUE(tabs->tabBar()->itemButtons()[0]->isSelected());

    tabs->tabBar()->itemButtons()[1]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(tabs->selectedViewController(), second);
    // Only the selected controller's view is in the hierarchy; the other is taken out, though its
    // controller stays a child.
    EXPECT_EQ(second->view()->superview(), tabs->view());
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_TRUE(tabs->tabBar()->itemButtons()[1]->isSelected());

    // With two controllers index 7 is out of range; it is ignored and the selection stays at 1.
    tabs->setSelectedIndex(7);
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    // The selected controller is missing from the new list, so the selection falls to the one that
    // remains, and the dropped controller loses both its parent and its place on screen.
    tabs->setViewControllers({first}, false);
    EXPECT_EQ(tabs->selectedViewController(), first);
    EXPECT_EQ(second->parentViewController(), nullptr);
    EXPECT_EQ(second->view()->superview(), nullptr);
    // An empty list leaves nothing to select, which is reported as NotFound instead of an index.
    tabs->setViewControllers({}, false);
    EXPECT_EQ(tabs->selectedIndex(), ui::TabBarController::NotFound);
    EXPECT_EQ(first->view()->superview(), nullptr);
}

// The bars as a user sees them, on a notched phone cut short below the
// content: the status bar's strip above the navigation bar, the home
// indicator's below the tab bar.
class BarSnapshots : public ContainerControllers {
protected:
    // Runs after the base fixture's constructor, so the safe area insets are already set and just
    // the height shrinks, from 844 to 240.
    BarSnapshots() {
        window->setFrame({0, 0, 390, 240});
        window->setBackgroundColor(graphics::Color::white());
    }

    graphics::ImagePtr render() {
        // Lays out first so that item changes and pushes made since the last picture are in this
        // one.
        window->layoutIfNeeded();
        return ui::Renderer(2).renderView(*window);
    }
};

TEST_F(BarSnapshots, NavigationBarWithItemsAndBackButton) {
    const auto navigation = ui::NavigationController::create(first);
    first->setTitle("Floors");
    first->navigationItem()->setLeftBarButtonItem(
        std::make_shared<ui::BarButtonItem>("Close", ui::BarButtonItemStyle::Plain, nullptr, std::nullopt));
    first->navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
        testsupport::barGlyph(testsupport::BarGlyph::Plus), ui::BarButtonItemStyle::Plain, nullptr, std::nullopt));
    show(navigation);
    // The root's picture has a text item on the left, an image item on the right and no back
    // button.
    EXPECT_SNAPSHOT(*render(), "navigation_bar_root", 16);

    second->navigationItem()->setTitle("Level 2, North Tower");
    second->navigationItem()->setRightBarButtonItem(
        std::make_shared<ui::BarButtonItem>("Edit", ui::BarButtonItemStyle::Done, nullptr, std::nullopt));
    // The push isn't animated, so the picture taken next shows the settled bar, with a back button
    // for the Floors page beneath.
    navigation->pushViewController(second, false);
    EXPECT_SNAPSHOT(*render(), "navigation_bar_pushed", 16);
}

TEST_F(BarSnapshots, TabBarWithTheSecondTabSelected) {
    const auto tabs = std::make_shared<ui::TabBarController>();
    struct Tab {
        const char* title;
        testsupport::BarGlyph glyph;
    };
    std::vector<ViewControllerPtr> controllers;
    for (const Tab tab :
         {Tab{"Map", testsupport::BarGlyph::Map}, Tab{"Search", testsupport::BarGlyph::Search},
          Tab{"Favourites", testsupport::BarGlyph::Star}, Tab{"Profile", testsupport::BarGlyph::Person}}) {
        auto controller = std::make_shared<ViewController>();
        controller->tabBarItem()->setTitle(tab.title);
        controller->tabBarItem()->setImage(testsupport::barGlyph(tab.glyph));
        controllers.push_back(std::move(controller));
    }
    tabs->setViewControllers(controllers, false);
    // Has to follow setViewControllers, as an index is only accepted when a controller exists for
    // it.
    tabs->setSelectedIndex(1);
    show(tabs);
    EXPECT_SNAPSHOT(*render(), "tab_bar_second_selected", 16);
}

} // namespace
