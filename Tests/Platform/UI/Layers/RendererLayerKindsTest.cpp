/*
 * Draws shape, gradient and text layers alone into images and checks the pixels against geometry
 * worked out by hand. Each test makes a layer through the fixture, sets its properties, renders it
 * and either probes single pixels or, for text, measures the extent of the ink. The fixture holds
 * a scope that leaves no animation engine installed, so the values a test sets are the ones drawn.
 * Several tests change one layer and render it again, so later checks build on the properties set
 * before them.
 */
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Path.h"
#include "Platform/UI/Layers/AnimationEngine.h"
#include "Platform/UI/Layers/GradientLayer.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Layers/ShapeLayer.h"
#include "Platform/UI/Layers/TextLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using graphics::Color;
using graphics::Path;
using graphics::Point;
using graphics::Rect;
using Pixel = graphics::Image::Pixel;

namespace {

const Pixel kClear{0, 0, 0, 0};
const Pixel kRed{255, 0, 0, 255};

class RendererLayerKindsTest : public ::testing::Test {
protected:
    // Returns the concrete layer type, so a test can call setters that the base layer lacks.
    template <class T>
    static std::shared_ptr<T> make(const Rect& frame) {
        auto layer = std::make_shared<T>();
        layer->setFrame(frame);
        return layer;
    }

    // At scale 1 a point is one pixel, which lets the tests use layer coordinates as pixel
    // indexes.
    static graphics::ImagePtr render(ui::Layer& layer) { return ui::Renderer(1).renderLayer(layer); }

private:
    ui::Layer::EngineScope noEngine_{nullptr}; // none for the test; the one before comes back after
};

// The leftmost and rightmost columns with ink, and the lowest row with ink.
struct Ink {
    // -1 marks that no ink was found; all three fields keep it for a blank image.
    int minX = -1;
    int maxX = -1;
    int maxY = -1;
};

Ink inkOf(const graphics::Image& image) {
    Ink ink;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x) {
            if (image.pixelAt(x, y).alpha == 0) continue;
            // The negative check lets the first inked pixel set the minimum, since no column is
            // less than -1.
            if (ink.minX < 0 || x < ink.minX) ink.minX = x;
            ink.maxX = std::max(ink.maxX, x);
            ink.maxY = std::max(ink.maxY, y);
        }
    return ink;
}

} // namespace

TEST_F(RendererLayerKindsTest, ShapeLayersStrokeThePartBetweenStrokeStartAndStrokeEnd) {
    Path line;
    line.moveTo({10, 10});
    line.lineTo({90, 10});
    // Centre (50, 20), radius 20, so half the outline runs from (70, 20) through (50, 40) to (30,
    // 20).
    Path circle = Path::withEllipseInRect({30, 0, 40, 40}); // starts at its right, going down
    struct Case {
        std::string name;
        Path path;
        double start;
        double end;
        std::vector<Point> stroked;
        std::vector<Point> bare;
    };
    // The line is 80 long from x 10, so 0.25 to 0.75 strokes x 30 to 70. Probes stand 2 or more
    // from each end, clear of blended edge pixels, because the comparison is exact.
    const std::vector<Case> cases = {
        {"whole line", line, 0, 1, {{12, 10}, {88, 10}}, {{5, 10}, {95, 10}}},
        {"first half", line, 0, 0.5, {{12, 10}, {48, 10}}, {{52, 10}, {88, 10}}},
        {"middle", line, 0.25, 0.75, {{32, 10}, {68, 10}}, {{28, 10}, {72, 10}}},
        {"nothing", line, 0.6, 0.6, {}, {{50, 10}, {70, 10}}},
        {"lower half of a circle", circle, 0, 0.5, {{50, 39}, {69, 23}, {31, 23}}, {{50, 0}, {64, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shape = make<ui::ShapeLayer>({0, 0, 100, 40});
        shape->setPath(c.path);
        // The default black fill would otherwise cover the circle's inside and ink its bare
        // probes.
        shape->setFillColor(std::nullopt);
        shape->setStrokeColor(Color::red());
        shape->setLineWidth(4);
        shape->setStrokeStart(c.start);
        shape->setStrokeEnd(c.end);
        const auto image = render(*shape);
        for (const auto& p : c.stroked) EXPECT_EQ(image->pixelAt(int(p.x), int(p.y)), kRed) << p.description();
        for (const auto& p : c.bare) EXPECT_EQ(image->pixelAt(int(p.x), int(p.y)), kClear) << p.description();
    }

    // The fill ignores the stroke's range; black unless set.
    const auto filled = make<ui::ShapeLayer>({0, 0, 100, 40});
    filled->setPath(circle);
    filled->setStrokeEnd(0);
    EXPECT_EQ(render(*filled)->pixelAt(50, 20), (Pixel{0, 0, 0, 255}));
}

TEST_F(RendererLayerKindsTest, GradientLayersRunBetweenTheirEndPoints) {
    const auto gradient = make<ui::GradientLayer>({0, 0, 100, 100});
    gradient->setColors({Color::red(), Color::blue()});
    // Unit coordinates of the bounds: the blend runs from x 25 to x 75, with its middle at 50.
    gradient->setStartPoint({0.25, 0.5});
    gradient->setEndPoint({0.75, 0.5});
    auto image = render(*gradient);
    // The end colours go on beyond the ends; halfway is half of each.
    EXPECT_EQ(image->pixelAt(5, 50), kRed);
    EXPECT_EQ(image->pixelAt(94, 50), (Pixel{0, 0, 255, 255}));
    const Pixel middle = image->pixelAt(50, 50);
    EXPECT_NEAR(middle.red, 128, 4);
    EXPECT_NEAR(middle.blue, 128, 4);
    EXPECT_LT(image->pixelAt(30, 50).blue, image->pixelAt(70, 50).blue);

    // Radial: from the centre out to the ellipse through the bounds' edges.
    gradient->setType(ui::GradientType::Radial);
    gradient->setStartPoint({0.5, 0.5});
    // Half the bounds away on each axis gives radii of 50. Pixel 74 is about 24.5 from the centre,
    // so near half of each colour; (98, 98) lies beyond the ellipse.
    gradient->setEndPoint({1, 1});
    image = render(*gradient);
    EXPECT_GT(image->pixelAt(50, 50).red, 250);
    EXPECT_NEAR(image->pixelAt(74, 50).red, 128, 8);
    EXPECT_NEAR(image->pixelAt(50, 74).red, 128, 8);
    EXPECT_EQ(image->pixelAt(98, 98), (Pixel{0, 0, 255, 255}));
}

TEST_F(RendererLayerKindsTest, TextLayersAlignAndWrapTheirString) {
    const auto text = make<ui::TextLayer>({0, 0, 200, 60});
    text->setString("Level 2");
    text->setFontSize(20);
    text->setForegroundColor(Color::red());

    text->setAlignmentMode(ui::TextAlignment::Left);
    const Ink left = inkOf(*render(*text));
    // Also proves that something was drawn, as a blank image gives -1.
    EXPECT_GE(left.minX, 0);
    EXPECT_LT(left.minX, 5);
    EXPECT_LT(left.maxX, 100);
    // Row 30 is half the layer's height; one line at size 20 ends above it, which the wrapping
    // checks below rely on.
    EXPECT_LT(left.maxY, 30);

    text->setAlignmentMode(ui::TextAlignment::Right);
    const Ink right = inkOf(*render(*text));
    EXPECT_GT(right.minX, 100);
    EXPECT_GT(right.maxX, 190);
    // Alignment moves the string without changing its width; one pixel is allowed for edges that
    // land differently on the grid.
    EXPECT_NEAR(right.maxX - right.minX, left.maxX - left.minX, 1);

    // A long string stays on one line unless wrapped.
    text->setAlignmentMode(ui::TextAlignment::Left);
    text->setString("Stairs to the upper floor and the lift lobby");
    EXPECT_LT(inkOf(*render(*text)).maxY, 30);
    text->setWrapped(true);
    EXPECT_GT(inkOf(*render(*text)).maxY, 30);
}
