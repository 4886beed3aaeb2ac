/*
 * Checks a transition that springs a card up from below the window and drops it again, with an
 * optional overlay beneath it. One manager animates both directions, handed out by a fixed
 * delegate, so a test has to tell it when the next transition is a dismissal. Final values are
 * read from the views, values in motion from the presentation layer.
 */
#include "controls/TransitionManagers/OVDSpringyTransitionManager.h"

#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/controls/TransitionManagers/TransitionScene.h"

using graphics::Rect;
using uitest::Log;

namespace {

class SpringyTransition : public transitiontests::TransitionScene {
protected:
    SpringyTransition() {
        presented->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        presented->setTransitioningDelegate(delegate);
    }

    // The vertical translation as shown at this moment of the animation; the view's own transform
    // already holds the final value.
    double shownTranslationY(const ui::View& view) { return view.layer()->presentationLayer()->transform().m42; }

    // Must stay above the delegate, whose initialiser takes this pointer: members are initialised
    // in order of declaration.
    std::shared_ptr<OVDSpringyTransitionManager> manager = std::make_shared<OVDSpringyTransitionManager>();
    std::shared_ptr<transitiontests::FixedTransitioningDelegate> delegate =
        std::make_shared<transitiontests::FixedTransitioningDelegate>(manager);
};

TEST_F(SpringyTransition, InsetRectangles) {
    struct Case {
        graphics::Size size;
        Rect expected;
    };
    // Insets are a tenth of each side, or a fifth of the height when it exceeds the width, rounded
    // down. For 375 x 667 that is 37 and 133, leaving 375 - 74 = 301 by 667 - 266 = 401. A size of
    // zero both ways takes the window's; a zero height alone does not.
    for (const Case c :
         {Case{{375, 667}, {37, 133, 301, 401}}, Case{{667, 375}, {66, 37, 535, 301}},
          Case{{400, 400}, {40, 40, 320, 320}}, Case{{0, 0}, {37, 133, 301, 401}}, Case{{101, 0}, {10, 0, 81, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.size.width << " x " << c.size.height);
        EXPECT_EQ(manager->insetRectForSize(c.size), c.expected);
    }
}

TEST_F(SpringyTransition, TheCardSpringsUpAndDown) {
    root->presentViewController(presented, true, nullptr);
    const auto card = presented->view();
    const auto overlay = manager->overlayView();
    EXPECT_EQ(card->frame(), (Rect{37, 133, 301, 401}));
    EXPECT_EQ(card->layer()->cornerRadius(), 4);
    EXPECT_TRUE(card->layer()->masksToBounds());
    EXPECT_EQ(overlay->frame(), window->bounds());
    ASSERT_NE(overlay->superview(), nullptr);
    const auto& siblings = overlay->superview()->subviews();
    EXPECT_EQ(siblings, (std::vector<ui::ViewPtr>{overlay, card})) << "the overlay lies just below the card";
    EXPECT_DOUBLE_EQ(shownTranslationY(*card), 667);

    advance(0.15);
    EXPECT_LT(shownTranslationY(*card), 667);
    EXPECT_SNAPSHOT(*render(), "springy_mid_presentation", 8);
    advance(0.35);
    EXPECT_EQ(log, (Log{"presented viewWillAppear (animated)", "presented viewDidAppear (animated)"}));
    EXPECT_EQ(card->transform(), graphics::AffineTransform::identity());
    EXPECT_EQ(overlay->alpha(), 1);

    // Down by the window's height less the card's top, plus 50 points.
    log.clear();
    // The delegate returns this same manager for the dismissal, so the direction has to be
    // switched by hand first.
    manager->setPresenting(false);
    root->dismissViewControllerAnimated(true, nullptr);
    // The view takes its final transform as soon as the dismissal starts, so this needs no step of
    // the clock.
    EXPECT_DOUBLE_EQ(card->transform().ty, 667 - 133 + 50);
    EXPECT_EQ(overlay->alpha(), 0);
    advance(0.49);
    EXPECT_EQ(root->presentedViewController(), presented);
    advance(0.01);
    EXPECT_EQ(log, (Log{"presented viewWillDisappear (animated)", "presented viewDidDisappear (animated)"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(window->subviews(), (std::vector<ui::ViewPtr>{root->view()}));
}

TEST_F(SpringyTransition, WithoutOverlayNothingGoesBelowTheCard) {
    manager->setPresentWithOverlay(false);
    root->presentViewController(presented, false, nullptr);
    EXPECT_EQ(manager->overlayView()->superview(), nullptr);
    EXPECT_EQ(presented->view()->superview()->subviews().size(), 1u);
    advance(0.5);
    EXPECT_EQ(manager->overlayView()->alpha(), 1) << "its alpha animates all the same";
    EXPECT_EQ(root->presentedViewController(), presented);
}

TEST_F(SpringyTransition, WithoutKeyWindowEverythingIsZeroSized) {
    // Opened after the fixture built the manager, yet the overlay comes out empty: it is sized
    // when asked for, not when the manager is made.
    ui::Application::Scope noWindows;
    EXPECT_EQ(manager->insetRectForSize({0, 0}), Rect{});
    EXPECT_EQ(manager->overlayView()->frame(), Rect{});
}

} // namespace
