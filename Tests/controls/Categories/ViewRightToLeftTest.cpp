/*
 * Checks the right-to-left helpers: how a view's direction is resolved, how its contents are
 * mirrored and how an image is marked for flipping. Direction comes from the view's semantic
 * attribute, and from the application's layout direction if the attribute is unspecified.
 * Mirroring works on frames within the safe width, so its test needs a window with side insets.
 * Image flipping sets a mark on a copy and leaves the pixels alone.
 */
#include "controls/Categories/ViewRightToLeft.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

using graphics::Rect;
using ui::SemanticContentAttribute;
using ui::UserInterfaceLayoutDirection;

TEST(ViewRightToLeft, TheAttributeResolvesTheDirection) {
    struct Case {
        SemanticContentAttribute attribute;
        UserInterfaceLayoutDirection application;
        bool rightToLeft;
    };
    // Forced attributes win over the application, and Playback stays left to right even in a
    // right-to-left application.
    const Case cases[] = {
        {SemanticContentAttribute::ForceRightToLeft, UserInterfaceLayoutDirection::LeftToRight, true},
        {SemanticContentAttribute::ForceLeftToRight, UserInterfaceLayoutDirection::RightToLeft, false},
        {SemanticContentAttribute::Unspecified, UserInterfaceLayoutDirection::LeftToRight, false},
        {SemanticContentAttribute::Unspecified, UserInterfaceLayoutDirection::RightToLeft, true},
        {SemanticContentAttribute::Playback, UserInterfaceLayoutDirection::RightToLeft, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.attribute));
        // A new application for the case, so the direction set by the one before does not carry
        // over.
        ui::Application::Scope application;
        application->setUserInterfaceLayoutDirection(c.application);
        ui::View view;
        view.setSemanticContentAttribute(c.attribute);
        EXPECT_EQ(OVIsRightToLeft(view), c.rightToLeft);
    }
}

TEST(ViewRightToLeft, SublayersAreMirroredInTheSafeWidth) {
    ui::Application::Scope application;
    auto window = std::make_shared<ui::Window>(Rect{0, 0, 340, 200});
    window->makeKeyAndVisible();
    window->setDeviceSafeAreaInsets({0, 25, 0, 15});
    auto view = std::make_shared<ui::View>(Rect{0, 0, 340, 200});
    window->addSubview(view);
    auto subview = std::make_shared<ui::View>(Rect{10, 5, 50, 20});
    view->addSubview(subview);
    auto sublayer = std::make_shared<ui::Layer>();
    sublayer->setFrame({0, 30, 300, 10});
    view->layer()->addSublayer(sublayer);

    // The safe width is 340 - 25 - 15 = 300.
    OVFlipSubviewsRightToLeft(*view);
    // The new x is the safe width less the old right edge: 300 - (10 + 50) = 240. The y and the
    // size stay.
    EXPECT_EQ(subview->frame(), (Rect{240, 5, 50, 20}));
    // A layer as wide as the safe area maps onto itself: 300 - (0 + 300) = 0. The full width of
    // 340 would have moved it to 40.
    EXPECT_EQ(sublayer->frame(), (Rect{0, 30, 300, 10}));

    OVFlipSubviewsRightToLeft(*view);
    EXPECT_EQ(subview->frame(), (Rect{10, 5, 50, 20})) << "mirroring twice restores the frame";
    UIViewRightToLeftCategoriesInclude();
}

TEST(ViewRightToLeft, AnImageMarkedToFlip) {
    const graphics::Image image(2, 1, {0xFFFF0000, 0xFF0000FF}, 2);
    EXPECT_FALSE(OVFlipsForRightToLeftLayoutDirection(image));
    const auto flipped = OVImageFlippedForRightToLeftLayoutDirection(image);
    ASSERT_NE(flipped, nullptr);
    EXPECT_TRUE(OVFlipsForRightToLeftLayoutDirection(*flipped));
    EXPECT_EQ(flipped->pixels(), image.pixels()) << "the pixels stay; views mirror them";
    EXPECT_EQ(flipped->scale(), 2);
    EXPECT_FALSE(OVFlipsForRightToLeftLayoutDirection(image));
}
