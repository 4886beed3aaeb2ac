/*
 * Checks the transition that moves a gallery image between a small starting frame and its final
 * frame while two screens swap. The fixture hands the manager to the presented controller through
 * a transitioning delegate, and the tests then step the time forward and look at views, alphas and
 * the log of appearance calls. One manager serves both directions, so its presenting flag has to
 * be set before each presentation or dismissal.
 */
#include "controls/TransitionManagers/OVDImageGalleryTransitionManager.h"

#include "Platform/Graphics/ImageContext.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/controls/TransitionManagers/TransitionScene.h"

using graphics::Rect;
using uitest::Log;

namespace {

graphics::ImagePtr checkerboard() {
    return graphics::ImageContext::render(
        {40, 40},
        [](graphics::Context& context) {
            // Green fills the whole image first and the yellow squares go over two opposite
            // corners, so the order of the fills matters.
            context.setFillColor(graphics::Color::rgba(0.1, 0.6, 0.3, 1));
            context.fill(Rect{0, 0, 40, 40});
            context.setFillColor(graphics::Color::rgba(0.9, 0.9, 0.2, 1));
            context.fill(Rect{0, 0, 20, 20});
            context.fill(Rect{20, 20, 20, 20});
        },
        true, 1);
}

class GalleryTransition : public transitiontests::TransitionScene {
protected:
    // The custom style and the delegate must be in place before the controller is presented, or
    // the manager would not run the transition.
    GalleryTransition() {
        presented->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        presented->setTransitioningDelegate(delegate);
        manager->setImage(checkerboard());
        manager->setInitialFrame({20, 500, 60, 60});
    }

    // Declared before the delegate, whose initializer uses it, since members are initialized in
    // the order of declaration.
    std::shared_ptr<OVDImageGalleryTransitionManager> manager = OVDImageGalleryTransitionManager::create();
    std::shared_ptr<transitiontests::FixedTransitioningDelegate> delegate =
        std::make_shared<transitiontests::FixedTransitioningDelegate>(manager);
};

TEST_F(GalleryTransition, DefaultFinalFrameIsASquareOfTheShorterSide) {
    struct Case {
        Rect windowFrame;
        Rect expected;
    };
    // The side is the shorter one of the window, centred only vertically. For 375 by 667 the top
    // is (667 - 375) / 2 = 146; for 667 by 375 it is 0, and x stays 0 in both.
    for (const Case c : {Case{{0, 0, 375, 667}, {0, 146, 375, 375}}, Case{{0, 0, 667, 375}, {0, 0, 375, 375}}}) {
        window->setFrame(c.windowFrame);
        EXPECT_EQ(manager->defaultFinalFrame(), c.expected);
        EXPECT_EQ(manager->finalFrame(), c.expected);
    }
    manager->setFinalFrame({1, 2, 3, 4});
    EXPECT_EQ(manager->finalFrame(), (Rect{1, 2, 3, 4}));
    // An empty frame removes the one set above and brings back the default, here for the 667 by
    // 375 window the loop ended with.
    manager->setFinalFrame({});
    EXPECT_EQ(manager->finalFrame(), (Rect{0, 0, 375, 375}));

    ui::Application::Scope noWindows;
    EXPECT_EQ(manager->defaultFinalFrame(), (Rect{0, 146, 375, 375})) << "the main screen's bounds";
}

TEST_F(GalleryTransition, TheImageTravelsAndTheScreensSwap) {
    struct Case {
        bool fadeIn;
        // The incoming view's alpha 0.27 s in.
        double lateAlpha;
    };
    // The fixture's views and manager are used for both cases, so the way back has to restore the
    // state the second one starts from.
    for (const Case c : {Case{false, 0}, Case{true, 0.6}}) {
        SCOPED_TRACE(c.fadeIn);
        manager->setFadeToViewControllerIn(c.fadeIn);
        manager->setPresenting(true);
        root->presentViewController(presented, true, nullptr);
        const auto imageView = manager->imageView();
        const auto container = imageView->superview();
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->backgroundColor(), graphics::Color::white());
        EXPECT_EQ(container->subviews(), (std::vector<ui::ViewPtr>{imageView, presented->view()}));
        // No time has passed yet, so the image is still shown at the initial frame from the
        // constructor.
        EXPECT_EQ(shownFrame(*imageView), (Rect{20, 500, 60, 60}));
        advance(0.15);
        if (!c.fadeIn) {
            EXPECT_SNAPSHOT(*render(), "gallery_mid_presentation", 8);
        }
        advance(0.12);
        // At 0.15 + 0.12 = 0.27 s the incoming view is still invisible without the fade, and at
        // 0.6 with it.
        EXPECT_NEAR(shownAlpha(*presented->view()), c.lateAlpha, 1e-6);
        // This step completes the 0.3 s. The image view then leaves the container, and the
        // presented view takes over at full alpha.
        advance(0.03);
        EXPECT_EQ(log, (Log{"presented viewWillAppear (animated)", "presented viewDidAppear (animated)"}));
        EXPECT_EQ(imageView->superview(), nullptr);
        EXPECT_EQ(presented->view()->alpha(), 1);
        EXPECT_EQ(root->view()->alpha(), 0);

        // Back: the presenting view joins the container for the way back
        // and stays in the window when the container goes.
        log.clear();
        manager->setPresenting(false);
        presented->dismissViewControllerAnimated(true, nullptr);
        // The way back starts from the final frame, which is the default one for a 375 by 667
        // window.
        EXPECT_EQ(shownFrame(*imageView), (Rect{0, 146, 375, 375}));
        advance(0.3);
        EXPECT_EQ(log, (Log{"presented viewWillDisappear (animated)", "presented viewDidDisappear (animated)"}));
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(root->view()->alpha(), 1);
        // With the container gone the window holds only the root view, as before the presentation.
        EXPECT_EQ(window->subviews(), (std::vector<ui::ViewPtr>{root->view()}));
        log.clear();
    }
}

TEST_F(GalleryTransition, AReplacedImageViewTakesLaterImages) {
    auto replacement = std::make_shared<ui::ImageView>();
    // Later images go to the new view. The manager does not turn on clipping or the
    // inverted-colours setting for it.
    manager->setImageView(replacement);
    const auto image = checkerboard();
    manager->setImage(image);
    EXPECT_EQ(replacement->image(), image);
    EXPECT_FALSE(replacement->layer()->masksToBounds());
    EXPECT_FALSE(replacement->accessibilityIgnoresInvertColors());
}

} // namespace
