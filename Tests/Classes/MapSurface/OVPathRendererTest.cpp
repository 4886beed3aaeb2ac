/*
 * Checks how a path renderer turns an overlay's path, its width, joins and gradient into the state
 * of real layers. The renderer draws with a shape layer; layer() returns that one, or a gradient
 * layer masked by it while the gradient is on. The width put on the layer is the set width divided
 * by the map's zoom scale, whichever of the two was set last. The animation tests step time with
 * advance() and then run the main loop's pending tasks before they look for a finished animation.
 */
#include "Classes/MapSurface/OVPathRenderer.h"

#include "Platform/Graphics/Context.h"
#include "Platform/UI/Animation/Animation.h"
#include "Platform/UI/Animation/Transaction.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using graphics::Color;
using graphics::Path;

namespace {

class OVPathRendererTest : public uitests::AnimationTestFixture {
protected:
    // Declared first, because the renderer's initialiser reads it.
    std::shared_ptr<OVPathOverlay> overlay = OVPathOverlay::withPolylineOfPoints({{0, 0}, {100, 0}});
    std::shared_ptr<OVPathRenderer> renderer = std::make_shared<OVPathRenderer>(overlay);
};

} // namespace

TEST_F(OVPathRendererTest, StartsClearWithTheOverlaysPathReadOnce) {
    EXPECT_EQ(renderer->overlay(), overlay);
    EXPECT_EQ(renderer->path(), overlay->path());
    EXPECT_TRUE(renderer->animates());
    EXPECT_EQ(renderer->fillColor(), Color::clear());
    EXPECT_EQ(renderer->strokeColor(), Color::clear());
    EXPECT_EQ(renderer->lineWidth(), 0);
    EXPECT_EQ(renderer->mapZoomScale(), 0);
    EXPECT_EQ(renderer->layer(), renderer->shapeLayer());

    // The renderer took the path when it was built, so a later change to the overlay does not
    // reach it.
    overlay->setPath(Path::withRect({0, 0, 5, 5}));
    EXPECT_NE(renderer->path(), overlay->path());

    // No colour differs from a clear one: the layer's fill becomes empty instead of transparent.
    renderer->setFillColor(std::nullopt);
    EXPECT_FALSE(renderer->shapeLayer()->fillColor().has_value());
}

TEST_F(OVPathRendererTest, TheStrokeKeepsItsScreenWidthAtEveryZoom) {
    const struct {
        const char* name;
        std::optional<double> width;
        double scale;
        double layerWidth;
    } cases[] = {
        {"width 8 at zoom 4", 8, 4, 2},
        {"width 8 at zoom 0.5", 8, 0.5, 16},
        {"width never set", std::nullopt, 2, 0},
        // Nothing to divide by yet: the layer keeps its width (1, the shape layer's own).
        {"zoom still 0", 8, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Width and scale stay on a renderer, so each case starts with a new one. The case at zoom
        // 0 in particular needs a layer whose width was never touched.
        auto fresh = std::make_shared<OVPathRenderer>(overlay);
        if (c.width) fresh->setLineWidth(*c.width);
        fresh->setMapZoomScale(c.scale);
        EXPECT_EQ(fresh->shapeLayer()->lineWidth(), c.layerWidth);
    }

    // Set the other way round: the scale first, then the width.
    renderer->setMapZoomScale(4);
    // Setting the width must recompute the layer's width with the known scale: 6 / 4 = 1.5.
    renderer->setLineWidth(6);
    EXPECT_EQ(renderer->shapeLayer()->lineWidth(), 1.5);
}

TEST_F(OVPathRendererTest, ZoomChangesOnScreenDoNotAnimateTheWidth) {
    const auto window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 100, 100});
    // On screen, a change to a layer property starts an implicit animation. Without the window the
    // check for no animation would pass whatever the renderer did.
    window->layer()->addSublayer(renderer->layer());
    // The scale is still 0 here, so the layer's width does not change yet. The next line makes it
    // 8 / 2 = 4, and that is the change that must not animate.
    renderer->setLineWidth(8);
    renderer->setMapZoomScale(2);
    EXPECT_EQ(renderer->shapeLayer()->animationForKey("lineWidth"), nullptr);
    EXPECT_EQ(renderer->shapeLayer()->lineWidth(), 4);

    // A width change goes by the caller's transaction: here an implicit animation.
    renderer->setLineWidth(16);
    EXPECT_NE(renderer->shapeLayer()->animationForKey("lineWidth"), nullptr);
}

TEST_F(OVPathRendererTest, JoinsAndCapsByNumber) {
    const struct {
        std::int64_t number;
        graphics::LineJoin join;
        graphics::LineCap cap;
        // 1 means round and other numbers fall back to miter and butt, so 2 and -1 read back as 0
        // and not as what was set.
        std::int64_t readBack;
    } cases[] = {
        {0, graphics::LineJoin::Miter, graphics::LineCap::Butt, 0},
        {1, graphics::LineJoin::Round, graphics::LineCap::Round, 1},
        {2, graphics::LineJoin::Miter, graphics::LineCap::Butt, 0},
        {-1, graphics::LineJoin::Miter, graphics::LineCap::Butt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        renderer->setLineJoin(c.number);
        renderer->setLineCap(c.number);
        EXPECT_EQ(renderer->shapeLayer()->lineJoin(), c.join);
        EXPECT_EQ(renderer->shapeLayer()->lineCap(), c.cap);
        EXPECT_EQ(renderer->lineJoin(), c.readBack);
        EXPECT_EQ(renderer->lineCap(), c.readBack);
    }
    // The getter reads the layer and not a stored number. Bevel has no number of its own here and
    // comes back as 0, the same as miter.
    renderer->shapeLayer()->setLineJoin(graphics::LineJoin::Bevel);
    EXPECT_EQ(renderer->lineJoin(), 0);
}

TEST_F(OVPathRendererTest, PathChangesAnimateInTheCallersTransactionWhileAnimatesIsOn) {
    const struct {
        const char* name;
        bool animates;
        bool disableActions;
        // Empty where no animation may be added at all.
        std::optional<double> duration;
    } cases[] = {
        {"animates", true, false, 1.0},
        {"animates off", false, false, std::nullopt},
        {"actions disabled", true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In a tree that is not on screen, where the shape layer's standard action is none.
        auto fresh = std::make_shared<OVPathRenderer>(std::make_shared<OVPathOverlay>(Path::withRect({0, 0, 10, 10})));
        const auto host = std::make_shared<ui::Layer>();
        host->addSublayer(fresh->layer());
        EXPECT_EQ(fresh->shapeLayer()->animationForKey("path"), nullptr);
        fresh->setAnimates(c.animates);
        // The transaction limits the duration and the disabled actions to this one path change.
        // The renderer must take up both, since they belong to the caller.
        ui::Transaction::begin();
        ui::Transaction::setAnimationDuration(1.0);
        ui::Transaction::setDisableActions(c.disableActions);
        fresh->setPath(Path::withRect({0, 0, 50, 50}));
        ui::Transaction::commit();
        const auto animation = fresh->shapeLayer()->animationForKey("path");
        // An ASSERT leaves the test on a mismatch. After it, a null animation is the expected
        // outcome and the loop moves on.
        ASSERT_EQ(animation != nullptr, c.duration.has_value());
        if (!animation) continue;
        EXPECT_EQ(animation->duration(), *c.duration);
        EXPECT_EQ(animation->keyPath(), "path");
        // Halfway through the second, the presentation layer is still on its way, while the shape
        // layer itself already holds the final path.
        advance(0.5);
        EXPECT_NE(fresh->shapeLayer()->presentationLayer()->valueForKeyPath("path"),
                  fresh->shapeLayer()->valueForKeyPath("path"));
        // 0.5 + 0.6 = 1.1 goes past the duration of 1.0, so the animation is over and has to be
        // gone from the layer once the pending tasks have run.
        advance(0.6);
        foundation::RunLoop::main().runPendingTasks();
        EXPECT_EQ(fresh->shapeLayer()->animationForKey("path"), nullptr);
    }
}

TEST_F(OVPathRendererTest, TheGradientTakesTheShapesPlaceAndGivesItBack) {
    const auto host = std::make_shared<ui::Layer>();
    // A neighbour on each side shows that the swap keeps the position among the sublayers, not
    // just the membership.
    const auto below = std::make_shared<ui::Layer>();
    const auto above = std::make_shared<ui::Layer>();
    host->addSublayer(below);
    host->addSublayer(renderer->layer());
    host->addSublayer(above);
    // Set before the gradient is switched on, because the new gradient layer takes its size from
    // the shape layer.
    renderer->shapeLayer()->setFrame({0, 0, 40, 30});

    renderer->setHasGradient(true);
    const auto gradient = renderer->gradientLayer();
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(renderer->layer(), gradient);
    EXPECT_EQ(host->sublayers(), (std::vector<ui::LayerPtr>{below, gradient, above}));
    EXPECT_EQ(gradient->mask(), renderer->shapeLayer());
    EXPECT_EQ(gradient->bounds(), (graphics::Rect{0, 0, 40, 30}));

    // Switching on twice must keep the same gradient layer, or the shape layer would be moved to a
    // second one.
    renderer->setHasGradient(true);
    EXPECT_EQ(renderer->gradientLayer(), gradient);

    renderer->setHasGradient(false);
    EXPECT_EQ(renderer->gradientLayer(), nullptr);
    EXPECT_EQ(renderer->layer(), renderer->shapeLayer());
    // The local pointer keeps the dropped layer alive for this check. The shape layer must stop
    // being its mask before it can serve as an ordinary sublayer again.
    EXPECT_EQ(gradient->mask(), nullptr);
    EXPECT_EQ(host->sublayers(), (std::vector<ui::LayerPtr>{below, renderer->shapeLayer(), above}));

    // Without a superlayer there is nothing to replace.
    auto loose = std::make_shared<OVPathRenderer>(overlay);
    loose->setHasGradient(true);
    EXPECT_EQ(loose->layer(), loose->gradientLayer());
    loose->setHasGradient(false);
    EXPECT_EQ(loose->layer(), loose->shapeLayer());
}
