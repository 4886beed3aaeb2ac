/*
 * Checks that safeBounds shrinks a view's bounds by its safe area insets, also when the bounds are
 * scrolled, and returns them whole for a view outside a window.
 */
#include "controls/Categories/ViewSafeAreaInsets.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

using graphics::EdgeInsets;
using graphics::Rect;

TEST(ViewSafeAreaInsets, SafeBoundsAreTheBoundsLessTheInsets) {
    struct Case {
        const char* name;
        EdgeInsets deviceInsets;
        graphics::Point boundsOrigin;
        Rect expected;
    };
    // Notched: y starts at 44 and the height is 480 - 44 - 34 = 402. Landscape: the insets add to
    // the scrolled origin, giving (44, 100), and the width is 320 - 44 - 44 = 232.
    const Case cases[] = {
        {"notched phone", {44, 0, 34, 0}, {0, 0}, {0, 44, 320, 402}},
        {"landscape, scrolled", {0, 44, 21, 44}, {0, 100}, {44, 100, 232, 459}},
        {"no insets", {}, {0, 0}, {0, 0, 320, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Application::Scope application;
        auto window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
        window->makeKeyAndVisible();
        window->setDeviceSafeAreaInsets(c.deviceInsets);
        auto view = std::make_shared<ui::View>(Rect{0, 0, 320, 480});
        window->addSubview(view);
        view->setBounds({c.boundsOrigin, {320, 480}});
        EXPECT_EQ(safeBounds(*view), c.expected);
    }
}

TEST(ViewSafeAreaInsets, AViewOutsideAWindowHasItsBounds) {
    ui::View view(Rect{10, 20, 30, 40});
    // The bounds start at zero, not at the frame's origin of (10, 20).
    EXPECT_EQ(safeBounds(view), (Rect{0, 0, 30, 40}));
    UIViewSafeAreaInsetsCategoriesInclude();
}
