#include "Platform/UI/Layers/Compositor.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Layers/AnimationEngine.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/View.h"

#include <gtest/gtest.h>

#include <memory>

using graphics::Color;
using graphics::Rect;
using ui::Layer;
using ui::LayerPtr;

namespace {

class CompositorTest : public ::testing::Test {
protected:
    static LayerPtr makeLayer(const Rect& frame, Color background) {
        auto layer = std::make_shared<Layer>();
        layer->setFrame(frame);
        layer->setBackgroundColor(background);
        return layer;
    }
    // The frame equals what the one-shot renderer draws, pixel for pixel.
    static void expectRendered(ui::Compositor& compositor, Layer& root) {
        ASSERT_TRUE(compositor.renderLayer(root));
        const auto frame = compositor.image();
        const auto expected = ui::Renderer(compositor.scale()).renderLayer(root);
        ASSERT_TRUE(frame && expected);
        ASSERT_EQ(frame->pixelWidth(), expected->pixelWidth());
        ASSERT_EQ(frame->pixelHeight(), expected->pixelHeight());
        EXPECT_EQ(frame->pixels(), expected->pixels());
    }

private:
    ui::Layer::EngineScope noEngine_{nullptr};
};

// Frame after frame into the same buffer: what moved leaves nothing behind,
// a translucent layer is not drawn over its last frame, and a new size
// takes a new buffer.
TEST_F(CompositorTest, EachFrameShowsTheTreeAsItIsNow) {
    const auto root = std::make_shared<Layer>();
    root->setFrame({0, 0, 40, 30});
    const auto square = makeLayer({5, 5, 10, 10}, Color::red());
    const auto veil = makeLayer({0, 0, 40, 30}, Color::blue().withAlpha(0.3));
    root->addSublayer(square);
    root->addSublayer(veil);
    ui::Compositor compositor(2);
    EXPECT_FALSE(compositor.frame());
    expectRendered(compositor, *root);
    const auto* buffer = compositor.frame();

    square->setPosition({30, 20});
    expectRendered(compositor, *root);
    expectRendered(compositor, *root);
    EXPECT_EQ(compositor.frame(), buffer) << "the same buffer";

    root->setBounds({0, 0, 50, 30});
    expectRendered(compositor, *root);
    EXPECT_EQ(compositor.image()->pixelWidth(), 100);

    root->setBounds({0, 0, 0, 30});
    EXPECT_FALSE(compositor.renderLayer(*root));
}

// A view that draws nothing keeps no bitmap; one that draws keeps its own.
TEST_F(CompositorTest, AViewThatDrawsNothingKeepsNoBitmap) {
    struct Painted : ui::View {
        using View::View;
        void drawRect(const Rect& rect) override {
            const auto context = graphics::Context::current();
            context->setFillColor(Color::green());
            context->fill(rect);
        }
    };
    const auto plain = std::make_shared<ui::View>(Rect{0, 0, 20, 20});
    const auto painted = std::make_shared<Painted>(Rect{0, 0, 20, 20});
    plain->layer()->displayIfNeeded();
    painted->layer()->displayIfNeeded();
    EXPECT_EQ(plain->layer()->drawnContents(), nullptr);
    ASSERT_TRUE(painted->layer()->drawnContents());
}

} // namespace
