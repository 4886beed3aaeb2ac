/*
 * Checks the search for the controller that is on top in a window, in both copies of the function.
 * The search starts at a window's root or at a given controller and goes down through presented
 * controllers, the selected tab and the top of a navigation stack. Scene supplies the key window
 * and its root; expectVisible asks both copies, so they have to agree. Presentations are
 * unanimated, so the result can be checked right after the call.
 */
#include "controls/Categories/WindowVisibleViewController.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/TabBarController.h"
#include "Platform/UI/Views/Application.h"
#include "controls/Categories/WindowOVDVisibleViewController.h"

#include <gtest/gtest.h>

using ui::ViewController;
using ui::ViewControllerPtr;

namespace {

struct Scene {
    // Comes before the window, which is made key in it, and goes away after it.
    ui::Application::Scope application;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    ViewControllerPtr root = std::make_shared<ViewController>();

    Scene() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
};

void expectVisible(const ui::Window& window, const ViewControllerPtr& expected) {
    EXPECT_EQ(ov_visibleViewController(window), expected);
    EXPECT_EQ(ovd_visibleViewController(window), expected);
}

} // namespace

TEST(WindowVisibleViewController, ARootThatPresentsNothingIsVisible) {
    Scene scene;
    expectVisible(*scene.window, scene.root);
    // Null is a valid start and gives null; the window without a root below ends the same way.
    EXPECT_EQ(getVisibleViewControllerFrom(nullptr), nullptr);
    EXPECT_EQ(ovd_getVisibleViewControllerFrom(nullptr), nullptr);

    ui::Application::Scope application;
    expectVisible(ui::Window(), nullptr);
    UIWindowVisibileViewControllerInclude();
}

TEST(WindowVisibleViewController, TheWalkFollowsPresentedControllers) {
    Scene scene;
    auto child = std::make_shared<ViewController>();
    // Full containment in the usual order: the child is added, then its view, then it is told of
    // its parent. The presentation below relies on that parent.
    scene.root->addChildViewController(child);
    scene.root->view()->addSubview(child->view());
    child->didMoveToParentViewController(scene.root);

    // A child presents through its parent; the walk from either ends there.
    auto sheet = std::make_shared<ViewController>();
    child->presentViewController(sheet, false, nullptr);
    expectVisible(*scene.window, sheet);
    EXPECT_EQ(getVisibleViewControllerFrom(child), sheet);

    auto alert = std::make_shared<ViewController>();
    sheet->presentViewController(alert, false, nullptr);
    expectVisible(*scene.window, alert);
    EXPECT_EQ(ovd_getVisibleViewControllerFrom(sheet), alert);

    alert->dismissViewControllerAnimated(false, nullptr);
    // With the alert gone the search ends one step earlier, at the sheet.
    expectVisible(*scene.window, sheet);
}

TEST(WindowVisibleViewController, TheWalkGoesThroughTabsAndNavigationStacks) {
    Scene scene;
    auto top = std::make_shared<ViewController>();
    auto navigation = ui::NavigationController::create(std::make_shared<ViewController>());
    navigation->pushViewController(top, false);
    auto tabs = std::make_shared<ui::TabBarController>();
    tabs->setViewControllers({std::make_shared<ViewController>(), navigation}, false);
    scene.window->setRootViewController(tabs);
    // The first tab is selected at the start, so the controller pushed in the second tab does not
    // count yet.
    expectVisible(*scene.window, tabs->viewControllers()[0]);

    tabs->setSelectedIndex(1);
    expectVisible(*scene.window, top);

    // The navigation stack's top presents: the presented one is visible.
    auto presented = std::make_shared<ViewController>();
    top->presentViewController(presented, false, nullptr);
    expectVisible(*scene.window, presented);
    // The navigation controller's own idea of its visible controller has to match the search.
    EXPECT_EQ(navigation->visibleViewController(), presented);
}
