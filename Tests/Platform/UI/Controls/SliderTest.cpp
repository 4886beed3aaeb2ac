/*
 * Checks a slider's number handling, its dragging and its drawing. The fixture places one slider
 * of 300 points in a window, and the tests either set values directly or drag the thumb with
 * synthesized touches. Where a drag has to begin on the thumb, the thumb's place is asked from the
 * slider itself. Animation is checked by comparing the layer's final position with the one
 * presented at the current time of the manual clock. The last test compares a column of sliders
 * with a stored picture.
 */
#include "Platform/UI/Controls/Slider.h"
#include "Tests/Platform/UI/ControlsTestFixture.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using graphics::Color;
using graphics::Point;
using graphics::Rect;
using ui::Slider;

namespace {

// The slider is a member with an initializer, so it exists before the constructor body adds it to
// the window that the base fixture made.
class SliderTest : public uitests::ControlsTestFixture {
protected:
    SliderTest() { window->addSubview(slider); }

    // The thumb's centre in the window for the slider's value.
    Point thumbCenter() const {
        // The thumb's rectangle depends on the track's, which depends on the bounds, so they are
        // asked in that order. At value 0 the centre is 14 points into the slider, at window x 24.
        const Rect bounds = slider->bounds();
        const Rect thumb = slider->thumbRectForBounds(bounds, slider->trackRectForBounds(bounds), slider->value());
        return slider->convertPointToView(thumb.center(), nullptr);
    }

    // 300 wide: the thumb travels 272 points.
    std::shared_ptr<Slider> slider = std::make_shared<Slider>(Rect{10, 100, 300, 31});
};

} // namespace

TEST_F(SliderTest, ValuesAreSinglePrecisionAndClampedToTheRange) {
    struct Case {
        float minimum;
        float maximum;
        float requested;
        float value;
    };
    // A request outside the range ends at the nearer limit. In the last row the literal 16777217
    // is 2^24 + 1, which a float cannot hold, so it is already 16777216 when it is passed.
    const std::vector<Case> cases = {
        {0, 1, 0.5f, 0.5f},
        {0, 1, 2, 1},
        {0, 1, -1, 0},
        {-10, 10, -3.25f, -3.25f},
        {0, 1, 0.1f, 0.1f},
        // Beyond 2^24 a float holds only even integers.
        {0, 1e8f, 16777217.0f, 16777216.0f},
    };
    for (const auto& c : cases) {
        Slider view;
        // The range goes first: a value is clamped to the range in force when it is set, and a
        // request such as 1e7 would be lost in a narrow one.
        view.setMaximumValue(c.maximum);
        view.setMinimumValue(c.minimum);
        view.setValue(c.requested);
        EXPECT_EQ(view.value(), c.value) << c.requested;
    }
    Slider view;
    view.setValue(0.1f);
    // As a float 0.1 is slightly more than the double 0.1. The difference shows that the value is
    // kept in single precision.
    EXPECT_NE(double(view.value()), 0.1);
    EXPECT_DOUBLE_EQ(double(view.value()), double(0.1f));
}

TEST_F(SliderTest, ARangeChangeKeepsMinimumBelowMaximumAndTheValueInside) {
    slider->setValue(0.8f);
    slider->setMaximumValue(0.5f);
    EXPECT_EQ(slider->value(), 0.5f);
    // A minimum above the maximum of 0.5 pushes the maximum up with it, and the value follows to
    // 2. Below, a maximum of -1 pulls the minimum down in the same way.
    slider->setMinimumValue(2);
    EXPECT_EQ(slider->maximumValue(), 2);
    EXPECT_EQ(slider->value(), 2);
    slider->setMaximumValue(-1);
    EXPECT_EQ(slider->minimumValue(), -1);
    EXPECT_EQ(slider->value(), -1);
}

TEST_F(SliderTest, DraggingTheThumbMovesTheValueAlongTheTrack) {
    struct Case {
        bool continuous;
        double dx;
        float value;
        // How many ValueChanged events: at least, at most.
        int fewest;
        int most;
    };
    // The thumb travels 272 points, so 136 / 272 gives 0.5 and 68 / 272 gives 0.25. A drag of 500
    // runs past the end and stays at 1.
    const std::vector<Case> cases = {
        {true, 136, 0.5f, 5, 100}, // half the thumb's travel, reported on the way
        {true, 500, 1, 5, 100},    // past the end
        {false, 68, 0.25f, 1, 1},  // reported once, at the end
        {false, 0, 0, 0, 0},       // no movement: nothing reported
    };
    for (const auto& c : cases) {
        // All rows share one slider, so the value goes back to 0 before the thumb's place is read.
        slider->setValue(0);
        slider->setContinuous(c.continuous);
        const auto changes = countEvents(*slider);
        const Point start = thumbCenter();
        // The drag also drifts 5 points down, which must not affect the value.
        touches.drag(start, {start.x + c.dx, start.y + 5}, 600);
        EXPECT_EQ(slider->value(), c.value) << c.dx;
        EXPECT_GE(*changes, c.fewest) << c.dx;
        EXPECT_LE(*changes, c.most) << c.dx;
        // Takes this row's counter off, so that it does not stay on the shared slider.
        slider->removeTarget(nullptr, std::nullopt, ui::ControlEventAllEvents);
    }
}

TEST_F(SliderTest, ATouchOffTheThumbDoesNothing) {
    slider->setValue(0.5f);
    const auto changes = countEvents(*slider);
    // At 0.5 the thumb's centre is at window x 160, and the thumb reaches 14 points to each side.
    // The drag starts outside it and crosses it on the way, and even then must not pick it up.
    touches.drag({30, 115}, {250, 115}, 600);
    touches.tap({290, 115});
    EXPECT_EQ(slider->value(), 0.5f);
    EXPECT_EQ(*changes, 0);
}

TEST_F(SliderTest, SetValueAnimatesTheThumbWhenAsked) {
    const auto thumb = sublayerNamed(*slider, "thumb");
    slider->setValue(1, true);
    // The layer's own position jumps to the target at once, while the presented one starts at the
    // old place and arrives after 0.25 s.
    EXPECT_EQ(thumb->position(), (Point{286, 15.5}));
    EXPECT_EQ(thumb->presentationLayer()->position(), (Point{14, 15.5}));
    advance(0.25);
    EXPECT_EQ(thumb->presentationLayer()->position(), (Point{286, 15.5}));
    slider->setValue(0);
    // Setting without animation also leaves no earlier animation behind, so the presented position
    // matches at once.
    EXPECT_TRUE(thumb->animationKeys().empty());
    EXPECT_EQ(thumb->presentationLayer()->position(), (Point{14, 15.5}));
}

TEST_F(SliderTest, DrawsTheTrackPartsInTheirTints) {
    window->setBackgroundColor(Color::white());
    slider->setValue(0.5f);
    // Each call renders the window anew, so a tint set between two calls is seen. At value 0.5 the
    // thumb is centred at x 160, with 50 to its left and 250 to its right.
    const auto pixel = [&](double x) { return pixelAt({x, 115.5}); };
    EXPECT_EQ(pixel(50), (graphics::Image::Pixel{0, 122, 255, 255})); // the tint colour
    slider->setMinimumTrackTintColor(Color::red());
    slider->setMaximumTrackTintColor(Color::green());
    EXPECT_EQ(pixel(50), (graphics::Image::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixel(250), (graphics::Image::Pixel{0, 255, 0, 255}));
    EXPECT_EQ(pixel(160), (graphics::Image::Pixel{255, 255, 255, 255})); // the thumb
}

TEST_F(SliderTest, RendersItsTrackAndThumbAcrossTheRange) {
    const auto ground = std::make_shared<ui::View>(Rect{0, 0, 320, 150});
    ground->setBackgroundColor(Color::white());
    const struct {
        float value;
        std::optional<Color> minimumTrack;
    } rows[] = {{0, std::nullopt}, {0.35f, std::nullopt}, {1, std::nullopt}, {0.7f, Color::rgba(0.2, 0.6, 0.3)}};
    // The sliders are stacked downwards from here, 4 points apart.
    double y = 12;
    for (const auto& row : rows) {
        const auto shown = std::make_shared<Slider>(Rect{20, y, 280, Slider::Height});
        shown->setValue(row.value);
        // A row without a colour passes none, which leaves the track in its default tint.
        shown->setMinimumTrackTintColor(row.minimumTrack);
        ground->addSubview(shown);
        y += Slider::Height + 4;
    }
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*ground), "slider_values", 8);
}
