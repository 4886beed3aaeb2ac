#include "Platform/UI/Layers/ShapeLayer.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Animation/BasicAnimation.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Layers/Compositor.h"
#include "Platform/UI/Layers/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

using graphics::Color;
using graphics::Path;
using graphics::Point;
using graphics::Rect;
using ui::Layer;
using ui::LayerPtr;

namespace {

// A shape that counts its drawings, its presentation copies' included.
class CountedShape : public ui::ShapeLayer {
public:
    CountedShape() = default;
    LayerPtr copyLayer() const override { return LayerPtr(new CountedShape(*this)); }
    void drawInContext(graphics::Context& context) override {
        ++*drawings_;
        ShapeLayer::drawInContext(context);
    }
    int drawings() const { return *drawings_; }

private:
    CountedShape(const CountedShape& other) = default;
    std::shared_ptr<int> drawings_ = std::make_shared<int>(0);
};

// A zigzag of 24 segments, a route's kind of path, moved by `shift` points.
Path zigzag(double shift = 0) {
    Path path;
    path.moveTo({4 + shift, 20});
    for (int i = 1; i <= 24; ++i) path.lineTo({4 + shift + i * 2.1, i % 2 ? 6.5 : 33.2});
    return path;
}

// A map's overlay in small: a route's translucent stroke on a zigzag (a
// path of many segments) in a container (the map's content) over a white
// root, with a square beside it.
class ShapeLayerTest : public ::testing::Test {
protected:
    ShapeLayerTest() { makeScene(); }

    void makeScene() {
        root_ = std::make_shared<Layer>();
        container_ = std::make_shared<Layer>();
        shape_ = std::make_shared<CountedShape>();
        square_ = std::make_shared<Layer>();
        root_->setFrame({0, 0, 90, 60});
        root_->setBackgroundColor(Color::white());
        container_->setFrame({0, 0, 90, 60});
        shape_->setFrame({10, 10, 60, 40});
        shape_->setPath(zigzag());
        shape_->setFillColor(std::nullopt);
        shape_->setStrokeColor(Color::blue().withAlpha(0.6));
        shape_->setLineWidth(2.5);
        shape_->setLineJoin(graphics::LineJoin::Round);
        square_->setFrame({72, 40, 8, 8});
        square_->setBackgroundColor(Color::green());
        root_->addSublayer(container_);
        container_->addSublayer(shape_);
        root_->addSublayer(square_);
    }

    // The shape's drawings for a frame, which must equal the one-shot
    // renderer's picture pixel for pixel.
    int drawingsForFrame(ui::Compositor& compositor) {
        const int before = shape_->drawings();
        EXPECT_TRUE(compositor.renderLayer(*root_));
        const int drawings = shape_->drawings() - before;
        expectRendererPicture(compositor);
        return drawings;
    }
    // A kept drawing blended over the frame may differ from the drawing by
    // a unit where its edge covers a pixel faintly (the two round the
    // blend apart); nowhere more.
    void expectRendererPicture(const ui::Compositor& compositor) {
        const auto frame = compositor.image();
        const auto expected = ui::Renderer(compositor.scale()).renderLayer(*root_);
        ASSERT_TRUE(frame && expected);
        ASSERT_EQ(frame->pixels().size(), expected->pixels().size());
        int difference = 0;
        for (std::size_t i = 0; i < frame->pixels().size(); ++i)
            for (int shift = 0; shift < 32; shift += 8) {
                const int channel = int(frame->pixels()[i] >> shift & 0xFF);
                difference = std::max(difference, std::abs(channel - int(expected->pixels()[i] >> shift & 0xFF)));
            }
        EXPECT_LE(difference, 1) << "the one-shot renderer's picture, to a unit";
    }

    LayerPtr root_, container_, square_;
    std::shared_ptr<CountedShape> shape_;

private:
    Layer::EngineScope noEngine_{nullptr};
};

// Frame after frame, a shape whose path, style and scale stay is not drawn
// again, however it moves on whole pixels or what is around it changes; a
// change of any of them draws it again. Every frame is the renderer's
// picture, at 1x and at 2x.
TEST_F(ShapeLayerTest, TheCompositorDrawsAShapeAgainOnlyWhenItChanges) {
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        makeScene();
        ui::Compositor compositor(scale);
        EXPECT_EQ(drawingsForFrame(compositor), 1);
        // Frames that draw over the shape, and frames that move it.
        square_->setPosition({30, 30});
        EXPECT_EQ(drawingsForFrame(compositor), 0) << "a layer moved over it";
        square_->setPosition({76, 44});
        shape_->setPosition({41, 31});
        EXPECT_EQ(drawingsForFrame(compositor), 0) << "moved by whole pixels";
        container_->setPosition({43, 28});
        EXPECT_EQ(drawingsForFrame(compositor), 0) << "its superlayer moved by whole pixels";

        // What a change draws in the next frames: at once, then nothing
        // more unless it turns or scales (drawn while it might move on).
        const struct {
            const char* change;
            std::function<void()> make;
            int next;
        } changes[] = {
            {"the path", [&] { shape_->setPath(zigzag(3)); }, 0},
            {"the colour", [&] { shape_->setStrokeColor(Color::black().withAlpha(0.5)); }, 0},
            {"the stroke's end", [&] { shape_->setStrokeEnd(0.6); }, 0},
            {"the line width", [&] { shape_->setLineWidth(4); }, 0},
            {"the scale", [&] { container_->setAffineTransform(graphics::AffineTransform::makeScale(1.5, 1.5)); }, 1},
        };
        for (const auto& change : changes) {
            change.make();
            EXPECT_EQ(drawingsForFrame(compositor), 1) << change.change;
            square_->setPosition({76, 20});
            EXPECT_EQ(drawingsForFrame(compositor), change.next) << change.change << ", the next frame";
            square_->setPosition({76, 44});
            EXPECT_EQ(drawingsForFrame(compositor), 0) << change.change << ", then copied";
        }
    }
}

// A fill, or a stroke of few segments, is drawn at every frame: a kept
// copy would cost more than the drawing.
TEST_F(ShapeLayerTest, AFillOrAStrokeOfFewSegmentsIsDrawnEachFrame) {
    const struct {
        const char* shape;
        std::function<void()> make;
    } shapes[] = {
        {"filled", [&] { shape_->setFillColor(Color::red().withAlpha(0.3)); }},
        {"of few segments",
         [&] {
             shape_->setPath(Path::withRect({5, 5, 30, 20}));
         }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.shape);
        makeScene();
        shape.make();
        ui::Compositor compositor(2);
        for (const double x : {40.0, 41.0, 42.0}) {
            shape_->setPosition({x, 30});
            EXPECT_EQ(drawingsForFrame(compositor), 1) << x;
        }
    }
}

// A shape that moves by fractions of a pixel is copied onto whole pixels
// while it moves; the first frame at rest draws it again where it is, and
// that frame is the renderer's picture.
TEST_F(ShapeLayerTest, AShapeMovedByFractionsOfAPixelIsDrawnExactlyOnceItStops) {
    ui::Compositor compositor(2);
    EXPECT_EQ(drawingsForFrame(compositor), 1);
    for (const double x : {40.3, 40.55, 41.1}) {
        shape_->setPosition({x, 30.2});
        const int before = shape_->drawings();
        ASSERT_TRUE(compositor.renderLayer(*root_));
        EXPECT_EQ(shape_->drawings(), before) << "copied while it moves, at " << x;
    }
    const std::size_t drawn = compositor.framesDrawn();
    EXPECT_EQ(drawingsForFrame(compositor), 1) << "drawn at rest";
    EXPECT_EQ(compositor.framesDrawn(), drawn + 1) << "the frame at rest comes";
    EXPECT_EQ(drawingsForFrame(compositor), 0) << "and then nothing changed";
}

// The route drawing itself in (an animated strokeEnd) shows each step of
// the animation in its frame.
TEST_F(ShapeLayerTest, AnAnimatedStrokeEndStillAnimates) {
    foundation::ManualClock::Scope clock;
    Layer::EngineScope engine{std::make_shared<ui::DefaultAnimationEngine>()};
    ui::Compositor compositor(2);
    EXPECT_EQ(drawingsForFrame(compositor), 1);
    auto drawIn = std::make_shared<ui::BasicAnimation>("strokeEnd");
    drawIn->setFromValue(0.0);
    drawIn->setToValue(1.0);
    drawIn->setDuration(1);
    shape_->addAnimation(drawIn, "drawIn");
    graphics::ImagePtr last = compositor.image();
    for (int step = 1; step <= 3; ++step) {
        clock->advance(0.25);
        EXPECT_GE(drawingsForFrame(compositor), 1) << "step " << step;
        const auto frame = compositor.image();
        EXPECT_NE(frame->pixels(), last->pixels()) << "step " << step << " shows more of the stroke";
        last = frame;
    }
}

} // namespace
