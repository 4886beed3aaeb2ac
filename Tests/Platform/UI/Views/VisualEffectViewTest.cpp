/*
 * Checks the geometry, tint and blur of a view that shows what lies beneath it through a
 * translucent fill. The geometry test reads frames directly, while the others mostly render a
 * ground view with the effect view on top and examine pixels of the image. Sample points are given
 * in points and multiplied by the renderer's scale to find the pixel. The last test renders the
 * styles together over coloured stripes and compares the picture with a stored snapshot.
 */
#include "Platform/UI/Views/VisualEffectView.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Text/Label.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using graphics::Color;
using graphics::Rect;
using ui::BlurEffectStyle;
using ui::VisualEffectView;

TEST(VisualEffectViewTest, TheContentViewCoversTheBoundsAndFollowsThem) {
    const auto view = std::make_shared<VisualEffectView>(BlurEffectStyle::Light);
    view->setFrame({0, 0, 100, 40});
    const auto label = std::make_shared<ui::View>(Rect{10, 10, 20, 20});
    // Content goes into the content view, not into the effect view itself, which keeps it in front
    // of the fill.
    view->contentView()->addSubview(label);
    EXPECT_EQ(view->contentView()->superview(), view);
    EXPECT_EQ(view->contentView()->frame(), (Rect{0, 0, 100, 40}));

    view->setFrame({0, 0, 200, 80});
    EXPECT_EQ(view->contentView()->frame(), (Rect{0, 0, 200, 80}));
    // The last subview is the frontmost one.
    EXPECT_EQ(view->subviews().back(), view->contentView()) << "the content is in front of the fill";
}

TEST(VisualEffectViewTest, FillsWithTheStylesTranslucentColourInsideTheRoundedCorners) {
    const auto ground = std::make_shared<ui::View>(Rect{0, 0, 40, 40});
    ground->setBackgroundColor(Color::black());
    const auto view = std::make_shared<VisualEffectView>(BlurEffectStyle::ExtraLight);
    view->setFrame({0, 0, 40, 40});
    view->layer()->setCornerRadius(10);
    view->setClipsToBounds(true);
    ground->addSubview(view);

    // Renders anew at each call, so later changes to the view show up. At scale 1 a point is one
    // pixel.
    const auto render = [&] { return ui::Renderer(1).renderView(*ground); };
    // The ground is black, and blurred black is still black, so any red in the pixels comes from
    // this fill.
    const Color fill = VisualEffectView::fillColorForStyle(BlurEffectStyle::ExtraLight);
    // Over black the fill shows as its colour times its alpha.
    const int expected = int(std::lround(fill.r * fill.a * 255));
    EXPECT_NEAR(render()->pixelAt(20, 20).red, expected, 1);
    // The corner's arc has its centre at (10, 10) and radius 10; the middle of this pixel is about
    // 13.4 away, so clipping leaves the black ground.
    EXPECT_EQ(render()->pixelAt(0, 0).red, 0) << "outside the rounded corner";

    view->setEffect(std::nullopt);
    EXPECT_EQ(render()->pixelAt(20, 20).red, 0) << "no effect, no fill";
}

// Over a sharp edge the view shows it blurred, under the tint: in the
// pixels of any scale, the edge spreads over at least the blur's radius.
TEST(VisualEffectViewTest, BlursASharpEdgeBeneathOverAtLeastTheRadius) {
    for (const auto style : {BlurEffectStyle::ExtraLight, BlurEffectStyle::Light, BlurEffectStyle::Dark}) {
        for (const double scale : {1.0, 2.0}) {
            const auto ground = std::make_shared<ui::View>(Rect{0, 0, 200, 100});
            ground->setBackgroundColor(Color::black());
            // Puts the sharp edge at x = 100, the middle of the effect view, which spans 20 to
            // 180.
            const auto white = std::make_shared<ui::View>(Rect{100, 0, 100, 100});
            white->setBackgroundColor(Color::white());
            ground->addSubview(white);
            const auto view = std::make_shared<VisualEffectView>(style);
            view->setFrame({20, 20, 160, 60});
            ground->addSubview(view);

            const auto image = ui::Renderer(scale).renderView(*ground);
            const int y = int(50 * scale);
            // Both samples lie 10 points inside the view and 70 from the edge, to read the two
            // levels away from the transition.
            const int dark = image->pixelAt(int(30 * scale), y).red, light = image->pixelAt(int(170 * scale), y).red;
            // The tint narrows the range between black and white. A range above 20 also keeps the
            // margin below at 1 or more after the integer division.
            ASSERT_GT(light - dark, 20) << "the ground shows through the tint";
            // Five per cent of the range: if the levels are 60 and 160, the margin is 5 and pixels
            // from 66 to 154 count as edge.
            const int margin = (light - dark) / 20;
            int edge = 0;
            for (int x = int(20 * scale); x < int(180 * scale); ++x) {
                const int red = image->pixelAt(x, y).red;
                // An unblurred edge would jump from one level to the other and count no pixels
                // here.
                if (red > dark + margin && red < light - margin) ++edge;
            }
            // The radius is in points, so at scale 2 the edge must cover twice as many pixels.
            EXPECT_GE(edge, int(VisualEffectView::kBlurRadius * scale)) << int(style) << " at " << scale;
        }
    }
}

TEST(VisualEffectViewTest, EveryStyleIsTranslucent) {
    for (const auto style : {BlurEffectStyle::ExtraLight, BlurEffectStyle::Light, BlurEffectStyle::Dark,
                             BlurEffectStyle::Regular, BlurEffectStyle::Prominent}) {
        const Color fill = VisualEffectView::fillColorForStyle(style);
        // At alpha 0 there would be no tint, and at 1 nothing beneath would show.
        EXPECT_GT(fill.a, 0) << int(style);
        EXPECT_LT(fill.a, 1) << int(style);
    }
    EXPECT_LT(VisualEffectView::fillColorForStyle(BlurEffectStyle::Dark).r, 0.5);
}

namespace {

// Diagonal bands of strong colours, for something to see through the fill.
std::shared_ptr<ui::View> stripedGround(const Rect& frame) {
    const auto ground = std::make_shared<ui::View>(frame);
    // The stripes are far longer than the ground and start outside it, so they are cut at its
    // edges.
    ground->setClipsToBounds(true);
    const Color colours[] = {Color::rgba(0.95, 0.45, 0.15), Color::rgba(0.2, 0.55, 0.9), Color::rgba(0.3, 0.7, 0.35),
                             Color::rgba(0.6, 0.3, 0.75)};
    const double band = 24;
    // Starts eight bands left of the ground, because a slanted stripe centred outside can still
    // cross a corner. For 320 × 300 the centres run from -192 to 600.
    for (int i = 0; band * (i - 8) < frame.width() + frame.height(); ++i) {
        const auto stripe = std::make_shared<ui::View>(Rect{0, 0, band, 2 * (frame.width() + frame.height())});
        stripe->setBackgroundColor(colours[i % 4]);
        stripe->setCenter({band * (i - 8), frame.height() / 2});
        // A turned stripe is at least as wide along the horizontal as an upright one, so stripes
        // spaced one band apart leave no gaps.
        stripe->setTransform(graphics::AffineTransform::makeRotation(0.5));
        ground->addSubview(stripe);
    }
    return ground;
}

} // namespace

TEST(VisualEffectViewTest, RendersEachStyleOverAPatternedBackground) {
    const auto ground = stripedGround({0, 0, 320, 300});
    const struct {
        BlurEffectStyle style;
        const char* name;
    } rows[] = {{BlurEffectStyle::ExtraLight, "Extra light"},
                {BlurEffectStyle::Light, "Light"},
                {BlurEffectStyle::Regular, "Regular"},
                {BlurEffectStyle::Prominent, "Prominent"},
                {BlurEffectStyle::Dark, "Dark"}};
    // Rows are 44 high with 12 between them: they start at 16, 72, 128, 184 and 240, and the last
    // ends at 284, inside the ground's 300.
    double y = 16;
    for (const auto& row : rows) {
        const auto view = std::make_shared<VisualEffectView>(row.style);
        view->setFrame({20, y, 280, 44});
        view->layer()->setCornerRadius(10);
        view->setClipsToBounds(true);
        const auto label = std::make_shared<ui::Label>(Rect{16, 0, 248, 44});
        label->setText(std::string(row.name));
        label->setFont(graphics::Font::systemFont(17));
        // The dark fill needs light text to stay readable.
        label->setTextColor(row.style == BlurEffectStyle::Dark ? Color::white() : Color::black());
        view->contentView()->addSubview(label);
        ground->addSubview(view);
        y += 56;
    }
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*ground), "visual_effect_styles_over_stripes", 8);
}
