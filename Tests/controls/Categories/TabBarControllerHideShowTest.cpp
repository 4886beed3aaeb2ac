/*
 * Checks how hiding and showing the tab bar moves the controller's view, and when the bar itself
 * is hidden. Hiding makes the view taller by the bar's height, which pushes the bar below the
 * screen; the old and new frames are kept on OVDHidableTabBarController until the bar is shown
 * again. An animated change runs on an animation engine driven by a manual clock, and an
 * unanimated hide finishes on the next turn of the main run loop. Tests therefore advance the
 * clock or run pending tasks before they expect the bar to be hidden.
 */
#include "controls/Categories/TabBarControllerHideShow.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Controllers/TransitionCoordinator.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Support/BarGlyphs.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

using graphics::Rect;

namespace {

class TabBarHideShow : public ::testing::Test {
protected:
    TabBarHideShow() {
        // Clears tasks left on the shared main run loop by earlier tests, so they do not run in
        // the middle of this one.
        foundation::RunLoop::main().runPendingTasks();
        tabs->setViewControllers({std::make_shared<ui::ViewController>(), std::make_shared<ui::ViewController>()},
                                 false);
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
    }
    // Runs what the test left queued while the window and controllers still exist.
    ~TabBarHideShow() override { foundation::RunLoop::main().runPendingTasks(); }

    void layOut() {
        // Marks the view first, since layoutIfNeeded passes over views that need no layout.
        tabs->view()->setNeedsLayout();
        window->layoutIfNeeded();
    }

    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::DefaultAnimationEngine> engine = std::make_shared<ui::DefaultAnimationEngine>();
    // Declared after engine, which it takes, and before the window and tabs, so the engine is in
    // place when they are built.
    ui::Layer::EngineScope installed{engine};
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 375, 667});
    std::shared_ptr<OVDHidableTabBarController> tabs = std::make_shared<OVDHidableTabBarController>();
};

TEST_F(TabBarHideShow, HidingGrowsTheViewByTheBarAndShowingTakesItBack) {
    // The bar is 49 points high at the bottom of the screen: 667 - 49 = 618.
    EXPECT_EQ(tabs->tabBar()->frame(), (Rect{0, 618, 375, 49}));
    setTabBarVisible(*tabs, false, true);
    EXPECT_FALSE(tabBarIsVisible(*tabs));
    EXPECT_EQ(tabs->originalFrameView(), (Rect{0, 0, 375, 667}));
    // The height grows by the bar: 667 + 49 = 716. The view's frame has this value at once, while
    // the slide is still to run.
    EXPECT_EQ(tabs->movedFrameView(), (Rect{0, 0, 375, 716}));
    EXPECT_EQ(tabs->view()->frame(), tabs->movedFrameView());
    EXPECT_FALSE(tabs->tabBar()->isHidden()) << "the bar hides when the slide ends";
    clock->advance(0.3);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    // The bar stays at the bottom of the taller view: 716 - 49 = 667.
    EXPECT_EQ(tabs->tabBar()->frame(), (Rect{0, 667, 375, 49})) << "below the screen";

    // Layout passes keep the moved frame.
    tabs->view()->setFrame({0, 0, 375, 667});
    layOut();
    EXPECT_EQ(tabs->view()->frame(), tabs->movedFrameView());

    // Asking again starts nothing.
    clock->advance(1);
    setTabBarVisible(*tabs, false, true);
    EXPECT_EQ(engine->runningAnimationCount(), 0u);

    setTabBarVisible(*tabs, true, true);
    EXPECT_TRUE(tabBarIsVisible(*tabs));
    EXPECT_FALSE(tabs->tabBar()->isHidden()) << "shown at once";
    EXPECT_EQ(tabs->view()->frame(), (Rect{0, 0, 375, 667}));
    // Both stored frames are empty again, so no stale frame is left for a later layout pass to
    // restore.
    EXPECT_EQ(tabs->originalFrameView(), Rect{});
    EXPECT_EQ(tabs->movedFrameView(), Rect{});
    EXPECT_GT(engine->runningAnimationCount(), 0u);
    setTabBarVisible(*tabs, true, true);
    clock->advance(0.3);
    EXPECT_EQ(engine->runningAnimationCount(), 0u);
}

TEST_F(TabBarHideShow, WithoutAnimationTheBarHidesOnTheNextTurn) {
    setTabBarVisible(*tabs, false, false);
    EXPECT_EQ(tabs->view()->frame(), (Rect{0, 0, 375, 716}));
    // Even without animation the bar is not hidden within the call; that waits for the run loop.
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_TRUE(tabs->tabBar()->isHidden());
}

TEST_F(TabBarHideShow, ARotationWhileHiddenStoresTheFramesForTheNewSize) {
    setTabBarVisible(*tabs, false, false);
    window->transitionToSize({667, 375}, std::nullopt, false);
    // Both frames follow the new size: 375 high, and 375 + 49 = 424 with the bar added.
    EXPECT_EQ(tabs->originalFrameView(), (Rect{0, 0, 667, 375}));
    EXPECT_EQ(tabs->movedFrameView(), (Rect{0, 0, 667, 424}));
    layOut();
    EXPECT_EQ(tabs->view()->frame(), (Rect{0, 0, 667, 424}));
    EXPECT_FALSE(tabBarIsVisible(*tabs));
}

// A view without height when its bar hides still knows the bar is hidden
// and can show it again.
TEST_F(TabBarHideShow, AViewWithoutHeightCanShowItsBarAgain) {
    // The height to go back to is 0 here, so a zero height must not be read as having no stored
    // frame.
    tabs->view()->setFrame({0, 0, 375, 0});
    setTabBarVisible(*tabs, false, false);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_FALSE(tabBarIsVisible(*tabs));
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    setTabBarVisible(*tabs, true, false);
    EXPECT_TRUE(tabBarIsVisible(*tabs));
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    EXPECT_EQ(tabs->view()->frame(), (Rect{0, 0, 375, 0}));
}

TEST_F(TabBarHideShow, OtherTabBarControllersKeepTheirBar) {
    // Not an OVDHidableTabBarController, so the call must leave its bar and frame alone and start
    // no animation.
    auto plain = std::make_shared<ui::TabBarController>();
    plain->setViewControllers({std::make_shared<ui::ViewController>()}, false);
    window->setRootViewController(plain);
    setTabBarVisible(*plain, false, true);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_TRUE(tabBarIsVisible(*plain));
    EXPECT_FALSE(plain->tabBar()->isHidden());
    EXPECT_EQ(plain->view()->frame(), (Rect{0, 0, 375, 667}));
    EXPECT_EQ(engine->runningAnimationCount(), 0u);
}

// On a notched phone: the bar above the home indicator, then slid away,
// the home indicator's strip with it, the selected tab's view reaching the
// bottom edge.
TEST_F(TabBarHideShow, RendersTheBarShownAndHidden) {
    window->setDeviceSafeAreaInsets({44, 0, 34, 0});
    window->setBackgroundColor(graphics::Color::white());
    std::vector<ui::ViewControllerPtr> controllers;
    for (const auto glyph : {testsupport::BarGlyph::Map, testsupport::BarGlyph::Search, testsupport::BarGlyph::Star}) {
        auto controller = std::make_shared<ui::ViewController>();
        controller->tabBarItem()->setImage(testsupport::barGlyph(glyph));
        controller->view()->setBackgroundColor(graphics::Color::rgba(0.85, 0.88, 0.9, 1));
        controllers.push_back(std::move(controller));
    }
    controllers[0]->tabBarItem()->setTitle("Map");
    controllers[1]->tabBarItem()->setTitle("Search");
    controllers[2]->tabBarItem()->setTitle("Favourites");
    tabs->setViewControllers(controllers, false);
    layOut();
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*window), "tab_bar_shown", 16);

    setTabBarVisible(*tabs, false, true);
    // Completes the slide, so the picture shows the end state with the bar hidden.
    clock->advance(0.3);
    layOut();
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*window), "tab_bar_hidden", 16);
}

} // namespace
