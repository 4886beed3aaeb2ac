/*
 * Checks how an image view sizes itself, places and tints its image, and swaps it for a
 * highlighted, mirrored or animated one. Small solid images make the outcome readable from single
 * pixels or from the bounding box of what was drawn. Where the choice of image matters rather than
 * its look, the tests compare the pointers held by the layer. The animation runs on a manual
 * clock, so the frames follow from exact time steps.
 */
#include "Platform/UI/Views/ImageView.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Layers/Renderer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

using graphics::Color;
using graphics::Image;
using graphics::ImagePtr;
using graphics::Rect;
using ui::ContentMode;
using ui::ImageView;

namespace {

// The rendering mode is left at Automatic unless a test needs a template; the 1 after the pixels
// is the image's scale, so its size in points equals its size in pixels.
ImagePtr solidImage(int width, int height, std::uint32_t pixel,
                    graphics::ImageRenderingMode mode = graphics::ImageRenderingMode::Automatic) {
    return std::make_shared<Image>(width, height, std::vector<std::uint32_t>(std::size_t(width * height), pixel), 1,
                                   mode);
}

// Pixels are packed as alpha, red, green, blue from the highest byte down.
constexpr std::uint32_t OpaqueRed = 0xFFFF0000u;
constexpr std::uint32_t OpaqueBlack = 0xFF000000u;

// The box of the pixels at least half opaque in a rendering of `view`.
Rect drawnBox(ui::View& view) {
    // Scale 1 makes one pixel one point, so the box can be compared with frames directly.
    const auto image = ui::Renderer(1).renderView(view);
    // An inverted box: the first pixel found replaces all four values, and `maxX` stays -1 if none
    // is.
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
            if (image->pixelAt(x, y).alpha < 128) continue;
            minX = std::min(minX, x), minY = std::min(minY, y);
            maxX = std::max(maxX, x), maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) return Rect{};
    // The maxima are the last pixels inside the box, so the size needs the extra 1: columns 20 to
    // 59 are 40 wide.
    return Rect{double(minX), double(minY), double(maxX - minX + 1), double(maxY - minY + 1)};
}

} // namespace

TEST(ImageViewTest, TakesTheImagesSizeAndNoTouches) {
    const auto view = std::make_shared<ImageView>(solidImage(20, 10, OpaqueRed));
    EXPECT_EQ(view->frame(), (Rect{0, 0, 20, 10}));
    EXPECT_EQ(view->intrinsicContentSize(), (graphics::Size{20, 10}));
    EXPECT_FALSE(view->isUserInteractionEnabled());
    view->setImage(nullptr);
    // Without an image there is no natural size, which is reported by the marker value and not by
    // zero.
    EXPECT_EQ(view->intrinsicContentSize(), (graphics::Size{ui::View::NoIntrinsicMetric, ui::View::NoIntrinsicMetric}));
}

// A 20 × 10 image in a 40 × 40 view at (20, 20) of an 80 × 80 container.
TEST(ImageViewTest, ContentModePlacesTheImage) {
    // The fitting mode takes the smaller of 40/20 and 40/10, so 2: 40 × 20, centred at y = 20 +
    // (40 - 20) / 2 = 30. The filling mode takes the larger, 4: 80 × 40, starting at x = 20 + (40
    // - 80) / 2 = 0. The other modes after ScaleToFill keep 20 × 10 and only move it, as in
    // Bottom, where y = 20 + 40 - 10 = 50.
    const struct {
        ContentMode mode;
        Rect drawn;
    } cases[] = {
        {ContentMode::ScaleToFill, {20, 20, 40, 40}},
        {ContentMode::ScaleAspectFit, {20, 30, 40, 20}},
        {ContentMode::ScaleAspectFill, {0, 20, 80, 40}},
        {ContentMode::Center, {30, 35, 20, 10}},
        {ContentMode::Top, {30, 20, 20, 10}},
        {ContentMode::Bottom, {30, 50, 20, 10}},
        {ContentMode::Left, {20, 35, 20, 10}},
        {ContentMode::Right, {40, 35, 20, 10}},
        {ContentMode::TopLeft, {20, 20, 20, 10}},
        {ContentMode::BottomRight, {40, 50, 20, 10}},
    };
    for (const auto& c : cases) {
        const auto container = std::make_shared<ui::View>(Rect{0, 0, 80, 80});
        const auto view = std::make_shared<ImageView>(solidImage(20, 10, OpaqueRed));
        view->setFrame({20, 20, 40, 40});
        view->setContentMode(c.mode);
        container->addSubview(view);
        // The container is rendered instead of the view, so an image that spills over the view's
        // edges is measured too; 80 points hold the widest case exactly.
        EXPECT_EQ(drawnBox(*container), c.drawn) << "content mode " << int(c.mode);
    }
}

TEST(ImageViewTest, TemplateImagesTakeTheTintColourAndFollowItsChanges) {
    const auto container = std::make_shared<ui::View>(Rect{0, 0, 10, 10});
    // The tint is set on the container and reaches the image view by inheritance.
    container->setTintColor(Color::green());
    const auto view =
        std::make_shared<ImageView>(solidImage(10, 10, OpaqueBlack, graphics::ImageRenderingMode::AlwaysTemplate));
    container->addSubview(view);
    const auto centre = [&] { return ui::Renderer(1).renderView(*container)->pixelAt(5, 5); };
    // The black of the template doesn't show: its opacity is kept and the tint supplies the
    // colour.
    EXPECT_EQ(centre(), (Image::Pixel{0, 255, 0, 255}));

    container->setTintColor(Color::blue());
    // The image view itself was not touched, so a change further up must lead to its being drawn
    // again.
    EXPECT_EQ(centre(), (Image::Pixel{0, 0, 255, 255}));

    view->setImage(solidImage(10, 10, OpaqueBlack));
    EXPECT_EQ(centre(), (Image::Pixel{0, 0, 0, 255})) << "an original image keeps its colours";
}

// A 2 × 1 image, red at the left and black at the right, marked to flip or
// not, shown in a container forced to one layout direction; the image view
// joins the container after its image is set.
TEST(ImageViewTest, ImagesThatFlipForRightToLeftShowMirroredInARightToLeftView) {
    const struct {
        bool flips;
        ui::SemanticContentAttribute direction;
        // Red level expected in the left pixel: 255 when the red half is still at the left, 0 when
        // mirrored. The right pixel holds the complement.
        std::uint8_t leftRed;
    } cases[] = {
        {false, ui::SemanticContentAttribute::ForceLeftToRight, 255},
        {false, ui::SemanticContentAttribute::ForceRightToLeft, 255},
        {true, ui::SemanticContentAttribute::ForceLeftToRight, 255},
        {true, ui::SemanticContentAttribute::ForceRightToLeft, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flips " << c.flips << ", direction " << int(c.direction));
        ImagePtr image = std::make_shared<Image>(2, 1, std::vector<std::uint32_t>{OpaqueRed, OpaqueBlack});
        // The call returns the marked image, which replaces the unmarked one here and is the
        // pointer compared at the end.
        if (c.flips) image = image->imageFlippedForRightToLeftLayoutDirection();
        const auto container = std::make_shared<ui::View>(Rect{0, 0, 2, 1});
        container->setSemanticContentAttribute(c.direction);
        const auto view = std::make_shared<ImageView>(image);
        container->addSubview(view);
        const auto drawn = ui::Renderer(1).renderView(*container);
        EXPECT_EQ(drawn->pixelAt(0, 0).red, c.leftRed);
        EXPECT_EQ(drawn->pixelAt(1, 0).red, 255 - c.leftRed);
        // Mirroring belongs to the showing alone; the property hands back the same pointer.
        EXPECT_EQ(view->image(), image) << "the image itself stays as set";
    }
}

TEST(ImageViewTest, ShowsTheHighlightedImageWhileHighlighted) {
    // Different sizes let the intrinsic size tell which of the two is in use.
    const auto normal = solidImage(2, 2, OpaqueRed), highlighted = solidImage(4, 4, OpaqueBlack);
    const auto view = std::make_shared<ImageView>(normal, highlighted);
    view->setHighlighted(true);
    EXPECT_EQ(view->displayedImage(), highlighted);
    EXPECT_EQ(view->layer()->contents(), highlighted);
    EXPECT_EQ(view->intrinsicContentSize(), (graphics::Size{4, 4}));
    // The view is still highlighted here, so this tests the fallback and not the end of the
    // highlight.
    view->setHighlightedImage(nullptr);
    EXPECT_EQ(view->displayedImage(), normal) << "without a highlighted image the image shows";
    view->setHighlighted(false);
    EXPECT_EQ(view->layer()->contents(), normal);
}

TEST(ImageViewTest, AnimationImagesAdvanceOnTheClockAndStopAfterTheRepeats) {
    foundation::ManualClock::Scope clock;
    // Frames are told apart by pointer when the lists are compared, so their colours play no part
    // in the result.
    const std::vector<ImagePtr> frames{solidImage(1, 1, 0xFF000001u), solidImage(1, 1, 0xFF000002u),
                                       solidImage(1, 1, 0xFF000003u), solidImage(1, 1, 0xFF000004u)};
    const auto still = solidImage(1, 1, OpaqueRed);
    const auto view = std::make_shared<ImageView>(still);
    view->setAnimationImages(frames);
    // Four frames in one second last 0.25 each, and two runs take 2 seconds, which is eight steps
    // of the loop below.
    view->setAnimationDuration(1);
    view->setAnimationRepeatCount(2);

    view->startAnimating();
    ASSERT_TRUE(view->isAnimating());
    // The first frame has to show at once, before the clock moves.
    std::vector<ImagePtr> shown{view->layer()->contents()};
    for (int step = 0; step < 8; ++step) {
        // A quarter is exact in binary, so the steps add up to the frame boundaries without drift.
        clock->advance(0.25);
        shown.push_back(view->layer()->contents());
    }
    // One entry from the start and eight from the steps. The last falls on second 2, where the
    // second run ends and the still image returns.
    const std::vector<ImagePtr> expected{frames[0], frames[1], frames[2], frames[3], frames[0],
                                         frames[1], frames[2], frames[3], still};
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(view->isAnimating());

    view->setAnimationRepeatCount(0);
    view->startAnimating();
    // Ten seconds would be ten full runs, well past the two allowed before.
    clock->advance(10);
    EXPECT_TRUE(view->isAnimating()) << "no repeat count repeats forever";
    view->stopAnimating();
    EXPECT_EQ(view->layer()->contents(), still);
}
