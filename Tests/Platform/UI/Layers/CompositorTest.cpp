#include "Platform/UI/Layers/Compositor.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Animation/BasicAnimation.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Layers/AnimationEngine.h"
#include "Platform/UI/Layers/BackdropLayer.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/LayerPainter.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/View.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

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

    // Nothing when the pictures are alike pixel for pixel; else how many
    // pixels differ, and by how much at most in a channel.
    static std::string unlike(const graphics::Image& drawn, const graphics::Image& whole) {
        if (drawn.pixels().size() != whole.pixels().size()) return "a picture of another size";
        int differing = 0, most = 0;
        for (std::size_t i = 0; i < whole.pixels().size(); ++i) {
            const std::uint32_t a = drawn.pixels()[i], b = whole.pixels()[i];
            if (a == b) continue;
            ++differing;
            for (int shift = 0; shift < 32; shift += 8)
                most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
        }
        if (differing == 0) return {};
        return std::to_string(differing) + " pixels unlike the whole drawing, by up to " + std::to_string(most);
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

// The same picture is not drawn twice: a frame draws only after a change
// of the tree, or while an animation runs at a new time.
TEST_F(CompositorTest, AFrameWithNothingChangedDrawsNothing) {
    foundation::ManualClock::Scope clock;
    // An engine that runs the animations below.
    ui::Layer::EngineScope engine{std::make_shared<ui::DefaultAnimationEngine>()};
    const auto root = makeLayer({0, 0, 40, 30}, Color::white());
    const auto square = makeLayer({5, 5, 10, 10}, Color::red());
    root->addSublayer(square);
    ui::Compositor compositor(1);
    const auto drawsAgain = [&] {
        const std::size_t drawn = compositor.framesDrawn();
        compositor.renderLayer(*root);
        return compositor.framesDrawn() > drawn;
    };
    EXPECT_TRUE(drawsAgain());
    EXPECT_FALSE(drawsAgain());
    EXPECT_EQ(compositor.framesSkipped(), 1u);

    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"a property",
         [&] {
             square->setPosition({20, 20});
         }},
        {"a property set directly", [&] { square->setMaskedCorners(ui::MinXMinYCorner); }},
        {"a new sublayer",
         [&] {
             square->addSublayer(makeLayer({0, 0, 2, 2}, Color::blue()));
         }},
        {"a sublayer removed", [&] { square->sublayers().front()->removeFromSuperlayer(); }},
        {"a mark for display", [&] { square->setNeedsDisplay(); }},
        {"an animation", [&] { square->addAnimation(std::make_shared<ui::BasicAnimation>("opacity"), "fade"); }},
    };
    for (const auto& change : changes) {
        change.make();
        EXPECT_TRUE(drawsAgain()) << change.change;
        EXPECT_FALSE(drawsAgain()) << change.change << ", then nothing";
    }
    clock->advance(0.1);
    EXPECT_TRUE(drawsAgain()) << "the animation at a new time";
    EXPECT_FALSE(drawsAgain());
    square->removeAnimationForKey("fade");
    EXPECT_TRUE(drawsAgain());
    clock->advance(0.1);
    EXPECT_FALSE(drawsAgain()) << "time alone changes no still picture";

    // An animation that ends and stays attached (not removed on completion)
    // shows its last value from then on: one more frame, then none.
    auto kept = std::make_shared<ui::BasicAnimation>("opacity");
    kept->setFromValue(0.2);
    kept->setDuration(0.2);
    kept->setRemovedOnCompletion(false);
    kept->setFillMode(ui::FillMode::Forwards);
    square->addAnimation(kept, "kept");
    EXPECT_TRUE(drawsAgain());
    clock->advance(0.5);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_TRUE(square->hasAnimations());
    EXPECT_TRUE(drawsAgain()) << "its last value";
    clock->advance(0.1);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_FALSE(drawsAgain()) << "an ended animation that stays changes nothing";
    EXPECT_EQ(compositor.image()->pixels(), ui::Renderer(1).renderLayer(*root)->pixels());
}

// Only the pixels that can differ are drawn again: where a changed,
// moved, animated, added or removed layer was and is (with its
// sublayers), in whole pixels; the frame is still the renderer's picture.
TEST_F(CompositorTest, AFrameDrawsAgainOnlyWhereLayersChanged) {
    foundation::ManualClock::Scope clock;
    const auto root = makeLayer({0, 0, 100, 80}, Color::white());
    const auto mover = makeLayer({10, 10, 10, 10}, Color::red());
    const auto still = makeLayer({60, 40, 20, 20}, Color::blue());
    const auto veil = makeLayer({0, 0, 100, 80}, Color::green().withAlpha(0.2));
    veil->setHidden(true);
    root->addSublayer(mover);
    root->addSublayer(still);
    root->addSublayer(veil);
    ui::Compositor compositor(2);
    expectRendered(compositor, *root);
    EXPECT_EQ(compositor.lastDamage(), (Rect{0, 0, 100, 80})) << "the first frame is whole";

    LayerPtr added;
    const struct {
        const char* change;
        std::function<void()> make;
        Rect damage;
    } changes[] = {
        {"moved",
         [&] {
             mover->setPosition({30.25, 15});
         },
         {10, 10, 25.5, 10}},
        {"recoloured", [&] { still->setBackgroundColor(Color::black()); }, {60, 40, 20, 20}},
        {"a sublayer added",
         [&] {
             added = makeLayer({2, 2, 4, 4}, Color::blue());
             still->addSublayer(added);
         },
         {60, 40, 20, 20}},
        {"a sublayer removed", [&] { added->removeFromSuperlayer(); }, {60, 40, 20, 20}},
        {"animated",
         [&] { mover->addAnimation(std::make_shared<ui::BasicAnimation>("opacity"), "fade"); },
         {25, 10, 10.5, 10}},
        {"shown over everything", [&] { veil->setHidden(false); }, {0, 0, 100, 80}},
    };
    for (const auto& change : changes) {
        change.make();
        expectRendered(compositor, *root);
        EXPECT_EQ(compositor.lastDamage(), change.damage) << change.change;
    }
    clock->advance(0.1);
    veil->setHidden(true);
    mover->removeAnimationForKey("fade");
    expectRendered(compositor, *root);
    const std::size_t drawn = compositor.framesDrawn();
    compositor.renderLayer(*root);
    EXPECT_EQ(compositor.framesDrawn(), drawn);
    EXPECT_TRUE(compositor.lastDamage().isEmpty()) << "nothing changed";
}

// An image that moves by fractions of a pixel lands on whole pixels, each
// frame redrawing where it was and is: no column of it is left behind.
TEST_F(CompositorTest, AnImageMovedByFractionsOfAPixelLeavesNothingBehind) {
    const auto root = makeLayer({0, 0, 60, 20}, Color::white());
    const auto marker = std::make_shared<Layer>();
    marker->setContents(std::make_shared<graphics::Image>(20, 10, std::vector<std::uint32_t>(200, 0xFFFF0000u), 2));
    marker->setContentsScale(2);
    marker->setFrame({10.2, 5, 10, 5});
    root->addSublayer(marker);
    ui::Compositor compositor(2);
    expectRendered(compositor, *root);
    for (const double x : {10.45, 10.7, 11.1, 10.9, 10.2}) {
        marker->setPosition({x + 5, 7.5});
        expectRendered(compositor, *root);
    }
}

// What a frame showed is cleared before drawing again unless the root's
// background paints over all of it: a translucent or rounded one does not.
TEST_F(CompositorTest, WhatMovedLeavesNothingBehindWhateverTheRootsBackground) {
    const struct {
        const char* root;
        Color background;
        double cornerRadius;
    } cases[] = {{"opaque", Color::white(), 0},
                 {"translucent", Color::white().withAlpha(0.5), 0},
                 {"rounded", Color::white(), 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        const auto root = makeLayer({0, 0, 40, 30}, c.background);
        root->setCornerRadius(c.cornerRadius);
        const auto square = makeLayer({0, 0, 10, 10}, Color::red());
        root->addSublayer(square);
        ui::Compositor compositor(2);
        expectRendered(compositor, *root);
        square->setPosition({30, 20});
        expectRendered(compositor, *root);
    }
}

// A view that paints itself green.
struct Painted : ui::View {
    using View::View;
    void drawRect(const Rect& rect) override {
        const auto context = graphics::Context::current();
        context->setFillColor(Color::green());
        context->fill(rect);
    }
};

// A view that draws nothing keeps no bitmap; one that draws keeps its own.
TEST_F(CompositorTest, AViewThatDrawsNothingKeepsNoBitmap) {
    const auto plain = std::make_shared<ui::View>(Rect{0, 0, 20, 20});
    const auto painted = std::make_shared<Painted>(Rect{0, 0, 20, 20});
    plain->layer()->displayIfNeeded();
    painted->layer()->displayIfNeeded();
    EXPECT_EQ(plain->layer()->drawnContents(), nullptr);
    ASSERT_TRUE(painted->layer()->drawnContents());
}

// A view that shows nothing, hidden or transparent, gives up what it
// displayed, the bitmap it drew or the contents it set while displaying, and
// displays again once it shows; giving it up changes no frame. Contents set
// otherwise (an image view's image) stay, and so does the bitmap of a view
// that an animation may still bring back.
TEST_F(CompositorTest, AViewThatShowsNothingKeepsNoBitmap) {
    struct Displayed : ui::View {
        using View::View;
        bool displayLayer(ui::Layer& layer) override {
            layer.setContents(image);
            return true;
        }
        graphics::ImagePtr image =
            std::make_shared<graphics::Image>(20, 20, std::vector<std::uint32_t>(400, 0xFF0000FF));
    };
    const auto root = std::make_shared<ui::View>(Rect{0, 0, 60, 20});
    const auto painted = std::make_shared<Painted>(Rect{0, 0, 20, 20});
    const auto displayed = std::make_shared<Displayed>(Rect{20, 0, 20, 20});
    const auto picture = std::make_shared<ui::ImageView>(
        std::make_shared<graphics::Image>(20, 20, std::vector<std::uint32_t>(400, 0xFFFF0000)));
    picture->setFrame({40, 0, 20, 20});
    const std::vector<ui::ViewPtr> views{painted, displayed, picture};
    for (const auto& view : views) root->addSubview(view);
    const struct {
        const char* way;
        std::function<void(ui::View&, bool)> show;
    } ways[] = {
        {"hidden", [](ui::View& view, bool shown) { view.setHidden(!shown); }},
        {"transparent", [](ui::View& view, bool shown) { view.setAlpha(shown ? 1 : 0); }},
    };
    ui::Compositor compositor(2);
    for (const auto& way : ways) {
        expectRendered(compositor, *root->layer());
        ASSERT_TRUE(painted->layer()->drawnContents()) << way.way;
        ASSERT_EQ(displayed->layer()->contents(), displayed->image) << way.way;
        for (const auto& view : views) way.show(*view, false);
        expectRendered(compositor, *root->layer());
        EXPECT_EQ(painted->layer()->drawnContents(), nullptr) << way.way;
        EXPECT_EQ(displayed->layer()->contents(), nullptr) << way.way;
        EXPECT_NE(picture->layer()->contents(), nullptr) << way.way << ": an image view keeps its image";
        const std::size_t drawn = compositor.framesDrawn();
        compositor.renderView(*root);
        EXPECT_EQ(compositor.framesDrawn(), drawn) << way.way << ": giving up a bitmap changes no frame";

        for (const auto& view : views) way.show(*view, true);
        expectRendered(compositor, *root->layer());
        EXPECT_TRUE(painted->layer()->drawnContents()) << way.way << ": drawn again once it shows";
        EXPECT_EQ(displayed->layer()->contents(), displayed->image) << way.way;
        EXPECT_EQ(compositor.image()->pixelAt(10, 10), (graphics::Image::Pixel{0, 255, 0, 255})) << way.way;
    }

    painted->layer()->addAnimation(std::make_shared<ui::BasicAnimation>("opacity"), "fade");
    painted->setAlpha(0);
    expectRendered(compositor, *root->layer());
    EXPECT_TRUE(painted->layer()->drawnContents()) << "a fade may still show it";
}

} // namespace

namespace {

// A layer that notes the pixel size of every bitmap it is drawn into.
class DrawnIntoLayer : public Layer {
public:
    explicit DrawnIntoLayer(std::shared_ptr<std::vector<graphics::Size>> sizes) : sizes_(std::move(sizes)) {}
    LayerPtr copyLayer() const override { return std::make_shared<DrawnIntoLayer>(*this); }
    bool renderOwnContent(graphics::Context& context) override {
        sizes_->push_back(context.pixelSize());
        return true;
    }

private:
    std::shared_ptr<std::vector<graphics::Size>> sizes_;
};

} // namespace

// A layer drawn as one group (it casts a shadow, fades or is masked) over
// a small change is drawn again only about the change: its group's bitmap
// covers the pixels redrawn and, for a shadow, those the shadow there comes
// from (and so does a group inside it); not the whole layer, whose bitmaps
// of several megabytes a frame would be made and given back for every frame
// a dot pulses under a sheet. The frame is still the renderer's picture.
TEST_F(CompositorTest, AGroupIsDrawnAgainOnlyAboutTheChange) {
    const struct {
        const char* group;
        std::function<void(Layer&)> make;
    } groups[] = {
        {"a shadow along a path",
         [](Layer& sheet) {
             sheet.setShadowPath(graphics::Path::withRoundedRect(sheet.bounds(), 10, 10));
             sheet.setShadowOpacity(0.5);
             sheet.setShadowRadius(4);
         }},
        {"a shadow of its own outline, moved",
         [](Layer& sheet) {
             sheet.setShadowOpacity(0.5);
             sheet.setShadowRadius(3);
             sheet.setShadowOffset({4, -6});
         }},
        {"a fade", [](Layer& sheet) { sheet.setOpacity(0.6); }},
        {"a fade holding a card that casts a shadow, the card's group drawn into",
         [](Layer& sheet) {
             sheet.setOpacity(0.6);
             const auto card = makeLayer(sheet.bounds(), Color::red());
             card->setShadowOpacity(0.5);
             card->setShadowRadius(4);
             card->addSublayer(sheet.sublayers().front());
             sheet.addSublayer(card);
         }},
        {"a mask",
         [](Layer& sheet) {
             sheet.setMask(makeLayer({10, 10, 180, 80}, Color::black().withAlpha(0.5)));
         }},
    };
    for (const auto& group : groups) {
        SCOPED_TRACE(group.group);
        const auto root = makeLayer({0, 0, 200, 150}, Color::white());
        const auto dot = makeLayer({95, 70, 10, 10}, Color::blue());
        const auto sheet = makeLayer({0, 50, 200, 100}, Color::white().withAlpha(0.8));
        const auto sizes = std::make_shared<std::vector<graphics::Size>>();
        const auto drawnInto = std::make_shared<DrawnIntoLayer>(sizes);
        drawnInto->setFrame({0, 0, 200, 100});
        sheet->addSublayer(drawnInto);
        group.make(*sheet);
        root->addSublayer(dot);
        root->addSublayer(sheet);
        ui::Compositor compositor(2);
        expectRendered(compositor, *root);
        for (const Color colour : {Color::red(), Color::green(), Color::blue()}) {
            sizes->clear();
            dot->setBackgroundColor(colour);
            expectRendered(compositor, *root);
            EXPECT_EQ(compositor.lastDamage(), (Rect{95, 70, 10, 10}));
            ASSERT_FALSE(sizes->empty());
            // Each side: the 20 pixels redrawn, and for a shadow twice its
            // reach (3 × 4 points of blur, and 2 pixels more, at 2x) and
            // its offset; far from the whole sheet's 400 × 200.
            EXPECT_LE(sizes->front().width, 20 + 2 * (24 + 2) + 8) << "pixels wide";
            EXPECT_LE(sizes->front().height, 20 + 2 * (24 + 2) + 12) << "pixels high";
        }
    }
}

// A group drawn again about a change is the group drawn whole, there, when
// groups lie inside it: each shadow inside is cast from all it is cast
// from, not from what the outer group's cut leaves. A dot pulses and walks
// under a sheet, frame after frame, at three scales; every frame is the
// renderer's picture of the whole tree, pixel for pixel.
TEST_F(CompositorTest, AGroupDrawnAgainAboutAChangeHoldsItsInnerShadowsWhole) {
    const auto shadowed = [](Layer& layer, double radius, graphics::Size offset = {0, 0}) {
        layer.setShadowOpacity(0.8);
        layer.setShadowRadius(radius);
        layer.setShadowOffset(offset);
    };
    const struct {
        const char* group;
        std::function<void(Layer&)> make;
    } groups[] = {
        {"a faded sheet holding a shadowed card",
         [&](Layer& sheet) {
             sheet.setOpacity(0.7);
             const auto card = makeLayer({30, 20, 60, 40}, Color::red());
             shadowed(*card, 6, {0, 3});
             sheet.addSublayer(card);
         }},
        {"a shadowed sheet holding a shadowed card",
         [&](Layer& sheet) {
             shadowed(sheet, 3);
             const auto card = makeLayer({30, 20, 60, 40}, Color::red());
             shadowed(*card, 8);
             sheet.addSublayer(card);
         }},
        {"three groups deep through a plain layer, each shadow moved",
         [&](Layer& sheet) {
             sheet.setOpacity(0.8);
             const auto plain = makeLayer({8, 6, 140, 86}, Color::clear());
             const auto panel = makeLayer({4, 4, 120, 70}, Color::green().withAlpha(0.6));
             shadowed(*panel, 3, {5, -4});
             const auto card = makeLayer({20, 15, 40, 30}, Color::red());
             shadowed(*card, 6, {-7, 6});
             panel->addSublayer(card);
             plain->addSublayer(panel);
             sheet.addSublayer(plain);
         }},
        {"a shadowed card turned and scaled, a wide blur on a card moved far",
         [&](Layer& sheet) {
             sheet.setOpacity(0.75);
             const auto card = makeLayer({40, 25, 50, 30}, Color::red());
             // A quarter turn: its edges stay on whole pixels' edges.
             card->setAffineTransform(graphics::AffineTransform::makeRotation(std::numbers::pi / 2)
                                          .concatenating(graphics::AffineTransform::makeScale(1.3, 0.8)));
             shadowed(*card, 4, {6, 2});
             const auto far = makeLayer({110, 60, 20, 20}, Color::blue());
             shadowed(*far, 15, {-30, -25});
             sheet.addSublayer(card);
             sheet.addSublayer(far);
         }},
        {"masks inside: a masked shadowed card, and a mask that holds a shadow",
         [&](Layer& sheet) {
             sheet.setOpacity(0.8);
             const auto card = makeLayer({30, 20, 60, 40}, Color::red());
             const auto cardMask = makeLayer({5, 0, 50, 45}, Color::black());
             cardMask->setCornerRadius(15);
             card->setMask(cardMask);
             shadowed(*card, 5, {3, 3});
             const auto window = makeLayer({100, 10, 50, 80}, Color::blue());
             const auto windowMask = makeLayer({0, 0, 50, 80}, Color::clear());
             const auto shape = makeLayer({10, 20, 30, 40}, Color::black());
             shadowed(*shape, 7, {4, -5});
             windowMask->addSublayer(shape);
             window->setMask(windowMask);
             sheet.addSublayer(card);
             sheet.addSublayer(window);
         }},
        {"a hidden shadowed card and one outside the sheet",
         [&](Layer& sheet) {
             sheet.setOpacity(0.7);
             const auto hidden = makeLayer({30, 20, 60, 40}, Color::red());
             shadowed(*hidden, 6);
             hidden->setHidden(true);
             const auto outside = makeLayer({-15, 70, 50, 45}, Color::red());
             shadowed(*outside, 5, {4, 4});
             sheet.addSublayer(hidden);
             sheet.addSublayer(outside);
         }},
        {"a sheet that clips a shadowed card across its edge",
         [&](Layer& sheet) {
             sheet.setOpacity(0.8);
             sheet.setMasksToBounds(true);
             const auto card = makeLayer({130, -10, 60, 40}, Color::red());
             shadowed(*card, 6, {-4, 5});
             sheet.addSublayer(card);
         }},
        {"a faded sheet holding a frosted panel over a card",
         [&](Layer& sheet) {
             sheet.setOpacity(0.8);
             sheet.addSublayer(makeLayer({20, 10, 50, 60}, Color::red()));
             const auto frost = std::make_shared<ui::BackdropLayer>();
             frost->setFrame({40, 20, 90, 50});
             frost->setBlurRadius(6);
             frost->setBackgroundColor(Color::white().withAlpha(0.3));
             sheet.addSublayer(frost);
         }},
        {"a frosted panel inside a shadowed card of a faded sheet",
         [&](Layer& sheet) {
             sheet.setOpacity(0.85);
             const auto card = makeLayer({15, 10, 120, 70}, Color::green().withAlpha(0.5));
             shadowed(*card, 5, {2, 4});
             card->addSublayer(makeLayer({10, 10, 30, 40}, Color::red()));
             const auto frost = std::make_shared<ui::BackdropLayer>();
             frost->setFrame({25, 15, 80, 40});
             frost->setBlurRadius(8);
             card->addSublayer(frost);
             sheet.addSublayer(card);
         }},
        {"a sheet turned a little and scaled, holding a shadowed card",
         [&](Layer& sheet) {
             sheet.setOpacity(0.8);
             sheet.setAffineTransform(graphics::AffineTransform::makeRotation(0.3).concatenating(
                 graphics::AffineTransform::makeScale(0.9, 1.1)));
             const auto card = makeLayer({30, 20, 60, 40}, Color::red());
             shadowed(*card, 6, {3, 3});
             sheet.addSublayer(card);
         }},
        {"a card with a shadow wider than the picture, and one far off it",
         [&](Layer& sheet) {
             sheet.setOpacity(0.7);
             const auto card = makeLayer({60, 30, 30, 30}, Color::red());
             shadowed(*card, 120, {10, 10});
             const auto far = makeLayer({-2000, -1500, 40, 40}, Color::blue());
             shadowed(*far, 400, {1990, 1520});
             sheet.addSublayer(card);
             sheet.addSublayer(far);
         }},
    };
    for (const double scale : {1.0, 2.0, 1.5}) {
        for (const auto& group : groups) {
            SCOPED_TRACE(testing::Message() << group.group << " at " << scale << "x");
            const auto root = makeLayer({0, 0, 200, 160}, Color::white());
            const auto dot = makeLayer({0, 0, 8, 8}, Color::blue());
            const auto sheet = makeLayer({20, 30, 160, 100}, Color::white().withAlpha(0.9));
            group.make(*sheet);
            root->addSublayer(dot);
            root->addSublayer(sheet);
            ui::Compositor compositor(scale);
            ASSERT_TRUE(compositor.renderLayer(*root));
            // The dot walks over the sheet and its shadows and pulses, so
            // that each frame's cut falls somewhere else across them.
            for (int frame = 0; frame < 24; ++frame) {
                const double size = 6 + frame % 3 * 3.5;
                const double x = 10 + frame * 37 % 180 + frame % 4 * 0.25, y = 20 + frame * 23 % 130;
                dot->setFrame({x, y, size, size});
                dot->setBackgroundColor(frame % 2 ? Color::blue() : Color::red());
                ASSERT_TRUE(compositor.renderLayer(*root));
                ASSERT_FALSE(compositor.lastDamage().isEmpty());
                ASSERT_NE(compositor.lastDamage(), (Rect{0, 0, 200, 160})) << "frame " << frame << " is drawn whole";
                const auto drawn = compositor.image();
                const auto whole = ui::Renderer(scale).renderLayer(*root);
                ASSERT_TRUE(drawn && whole);
                ASSERT_EQ(drawn->pixels().size(), whole->pixels().size());
                const std::string differences = unlike(*drawn, *whole);
                if (differences.empty()) continue;
                // The wrong pixels stay until drawn again: the next frames
                // would tell the same.
                ADD_FAILURE() << "frame " << frame << ": " << differences;
                break;
            }
        }
    }
}

// A group drawn again about a change leaves out each group inside it that
// cannot reach the pixels it must get right (those drawn, and for a
// shadow around it those its shadow is cast from), however far the group's
// own shadow would widen it: a card with a wide shadow beside a change is
// not drawn whole at every frame. One that reaches them only through the
// shadow of a panel holding it, or through the scale of a layer holding
// it, is drawn. A dot under a sheet changes colour; the card notes whether
// it was drawn, and the frame is the renderer's picture at three scales.
TEST_F(CompositorTest, AGroupDrawnAgainAboutAChangeLeavesOutTheShadowsThatCannotReachIt) {
    const auto shadowed = [](Layer& layer, double radius, double opacity) {
        layer.setShadowOpacity(opacity);
        layer.setShadowRadius(radius);
    };
    // The sheet lies at {20, 30} of the root: a card at {10, 10, 30, 30} in
    // it ends at x = 60, 18 points short of a change at x = 78.
    const auto cardIn = [](Layer& superlayer, const LayerPtr& card, Rect frame) {
        card->setFrame(frame);
        superlayer.addSublayer(card);
    };
    const struct {
        const char* group;
        Rect dot;
        bool cardDrawn;
        std::function<void(Layer& sheet, const LayerPtr& card)> make;
    } cases[] = {
        // Its blur spreads 12 points and 2 pixels, and so would a group
        // widened about the change for it.
        {"a faded sheet holding a card whose shadow ends short of the change",
         {78, 53, 4, 4},
         false,
         [&](Layer& sheet, const LayerPtr& card) {
             sheet.setOpacity(0.8);
             shadowed(*card, 4, 0.8);
             cardIn(sheet, card, {10, 10, 30, 30});
         }},
        {"a faded sheet holding a card whose shadow lies under the change",
         {70, 53, 4, 4},
         true,
         [&](Layer& sheet, const LayerPtr& card) {
             sheet.setOpacity(0.8);
             shadowed(*card, 4, 0.8);
             cardIn(sheet, card, {10, 10, 30, 30});
         }},
        // A wide blur reads farther than it leaves values: the radius-20
        // shadow spreads at most 54 points (at 1x) and reads 61 (at 2x), so
        // the change lies beyond the shadow yet within what a part of it
        // would be made of.
        {"a faded sheet holding a card whose wide shadow ends short of the change",
         {116, 53, 4, 4},
         false,
         [&](Layer& sheet, const LayerPtr& card) {
             sheet.setOpacity(0.8);
             shadowed(*card, 20, 0.8);
             cardIn(sheet, card, {10, 10, 30, 30});
         }},
        {"a card whose shadow ends short of the change in a sheet that is no group",
         {78, 53, 4, 4},
         false,
         [&](Layer& sheet, const LayerPtr& card) {
             shadowed(*card, 4, 0.8);
             cardIn(sheet, card, {10, 10, 30, 30});
         }},
        // The sheet's group reaches 9 points and 2 pixels about the change.
        {"a shadowed sheet holding a card whose shadow ends short of the sheet's reach",
         {90, 53, 4, 4},
         false,
         [&](Layer& sheet, const LayerPtr& card) {
             shadowed(sheet, 3, 0.5);
             shadowed(*card, 4, 0.8);
             cardIn(sheet, card, {10, 10, 30, 30});
         }},
        // The card's own blur spreads 6 points and 2 pixels; the panel's
        // shadow, cast from the card, 24 and 2.
        {"a card reaching the change only through the shadow of the panel holding it",
         {72, 53, 4, 4},
         true,
         [&](Layer& sheet, const LayerPtr& card) {
             sheet.setOpacity(0.8);
             const auto panel = makeLayer({5, 5, 150, 90}, Color::clear());
             shadowed(*panel, 8, 0.9);
             shadowed(*card, 2, 0.8);
             cardIn(*panel, card, {5, 5, 30, 30});
             sheet.addSublayer(panel);
         }},
        // Scaled three times, the card's blur spreads 18 points and 2
        // pixels, not 6.
        {"a card reaching the change only through the scale of the layer holding it",
         {59, 43, 4, 4},
         true,
         [&](Layer& sheet, const LayerPtr& card) {
             sheet.setOpacity(0.8);
             const auto holder = makeLayer({10, 10, 10, 10}, Color::clear());
             holder->setAffineTransform(graphics::AffineTransform::makeScale(3, 3));
             shadowed(*card, 2, 0.8);
             cardIn(*holder, card, {0, 0, 10, 10});
             sheet.addSublayer(holder);
         }},
    };
    for (const double scale : {1.0, 2.0, 1.5}) {
        for (const auto& test : cases) {
            SCOPED_TRACE(testing::Message() << test.group << " at " << scale << "x");
            const auto root = makeLayer({0, 0, 200, 160}, Color::white());
            const auto dot = makeLayer(test.dot, Color::blue());
            const auto sheet = makeLayer({20, 30, 160, 100}, Color::white().withAlpha(0.9));
            const auto sizes = std::make_shared<std::vector<graphics::Size>>();
            const auto card = std::make_shared<DrawnIntoLayer>(sizes);
            card->setBackgroundColor(Color::red());
            test.make(*sheet, card);
            root->addSublayer(dot);
            root->addSublayer(sheet);
            ui::Compositor compositor(scale);
            expectRendered(compositor, *root);
            ASSERT_FALSE(sizes->empty()) << "the whole picture draws the card";
            sizes->clear();
            dot->setBackgroundColor(Color::green());
            ASSERT_TRUE(compositor.renderLayer(*root));
            const std::vector<graphics::Size> drawnInto = *sizes; // before the renderer's picture draws the card
            EXPECT_EQ(unlike(*compositor.image(), *ui::Renderer(scale).renderLayer(*root)), "");
            ASSERT_TRUE(compositor.lastDamage().containsRect(test.dot)) << "the change is drawn";
            ASSERT_LT(compositor.lastDamage().size.width, 6) << "the frame is drawn only about the change";
            if (test.cardDrawn) EXPECT_FALSE(drawnInto.empty()) << "the card is drawn";
            else
                EXPECT_EQ(drawnInto.size(), 0u) << "the card is drawn into a bitmap of " << drawnInto.front().width
                                                << " x " << drawnInto.front().height << " pixels";
        }
    }
}

// A group drawn again about a change within its shadow's reach draws its
// content only (what the shadow there is cast from), not the part of its
// extent its shadow alone covers: a card with a wide shadow beside a dot is
// drawn into a bitmap no larger than the card. A dot under a sheet changes
// colour; the card notes the bitmaps it is drawn into, and the frame is the
// renderer's picture at three scales.
TEST_F(CompositorTest, AShadowedGroupDrawnAgainAboutAChangeDrawsNoMoreThanItsContent) {
    const auto shadowed = [](Layer& layer, double radius, graphics::Size offset) {
        layer.setShadowOpacity(0.8);
        layer.setShadowRadius(radius);
        layer.setShadowOffset(offset);
    };
    // The sheet lies at {20, 30} of the root; the card, 30 points square at
    // {10, 10} in it, ends at x = 60.
    const struct {
        const char* group;
        Rect dot;
        std::function<void(Layer& sheet, const LayerPtr& card)> make;
    } cases[] = {
        {"a faded sheet holding a card whose wide shadow lies under the change",
         {70, 53, 4, 4},
         [&](Layer& sheet, const LayerPtr& card) {
             sheet.setOpacity(0.8);
             shadowed(*card, 20, {0, 0});
             sheet.addSublayer(card);
         }},
        {"a faded sheet holding a card whose moved shadow lies under the change",
         {88, 53, 4, 4},
         [&](Layer& sheet, const LayerPtr& card) {
             sheet.setOpacity(0.8);
             shadowed(*card, 8, {40, 0});
             sheet.addSublayer(card);
         }},
        {"a shadowed sheet holding a card whose wide shadow lies under the change",
         {70, 53, 4, 4},
         [&](Layer& sheet, const LayerPtr& card) {
             shadowed(sheet, 6, {0, 3});
             shadowed(*card, 20, {0, 0});
             sheet.addSublayer(card);
         }},
    };
    for (const double scale : {1.0, 2.0, 1.5}) {
        for (const auto& test : cases) {
            SCOPED_TRACE(testing::Message() << test.group << " at " << scale << "x");
            const auto root = makeLayer({0, 0, 200, 160}, Color::white());
            const auto dot = makeLayer(test.dot, Color::blue());
            const auto sheet = makeLayer({20, 30, 160, 100}, Color::white().withAlpha(0.9));
            const auto sizes = std::make_shared<std::vector<graphics::Size>>();
            const auto card = std::make_shared<DrawnIntoLayer>(sizes);
            card->setFrame({10, 10, 30, 30});
            card->setBackgroundColor(Color::red());
            test.make(*sheet, card);
            root->addSublayer(dot);
            root->addSublayer(sheet);
            ui::Compositor compositor(scale);
            expectRendered(compositor, *root);
            sizes->clear();
            dot->setBackgroundColor(Color::green());
            ASSERT_TRUE(compositor.renderLayer(*root));
            const std::vector<graphics::Size> drawnInto = *sizes; // before the renderer's picture draws the card
            EXPECT_EQ(unlike(*compositor.image(), *ui::Renderer(scale).renderLayer(*root)), "");
            ASSERT_TRUE(compositor.lastDamage().containsRect(test.dot)) << "the change is drawn";
            ASSERT_LT(compositor.lastDamage().size.width, 6) << "the frame is drawn only about the change";
            ASSERT_FALSE(drawnInto.empty()) << "the card is drawn";
            const double side = std::ceil(30 * scale);
            for (const graphics::Size& size : drawnInto) {
                EXPECT_LE(size.width, side) << "pixels wide";
                EXPECT_LE(size.height, side) << "pixels high";
            }
        }
    }
}

// A frame drawn again about a change within a still card's wide shadow
// shows the card's whole shadow kept from the frame before rather than
// blurring afresh the part of it about the change: a partial frame would
// blur at every frame what a whole one, which shows the kept shadow, never
// does, and cost more than drawing the frame whole. A dot walks beside the
// card in a sheet; the shadow kept is the one the first frame made, the
// card is drawn into bitmaps no larger than itself, and every frame is the
// renderer's picture, at three scales.
TEST_F(CompositorTest, APartialFrameShowsAKeptShadowRatherThanBlurringAPartOfIt) {
    const struct {
        const char* group;
        std::function<void(Layer& sheet)> make;
    } cases[] = {
        {"a faded sheet", [](Layer& sheet) { sheet.setOpacity(0.8); }},
        {"a shadowed sheet",
         [](Layer& sheet) {
             sheet.setShadowOpacity(0.5);
             sheet.setShadowRadius(3);
         }},
    };
    for (const double scale : {1.0, 2.0, 1.5}) {
        for (const auto& test : cases) {
            SCOPED_TRACE(testing::Message() << test.group << " at " << scale << "x");
            const auto root = makeLayer({0, 0, 300, 240}, Color::white());
            const auto dot = makeLayer({160, 105, 4, 4}, Color::blue());
            const auto sheet = makeLayer({20, 30, 260, 180}, Color::white().withAlpha(0.9));
            const auto sizes = std::make_shared<std::vector<graphics::Size>>();
            // 40 points square at {80, 90} of the root; its radius-20 shadow
            // spreads 52 to 54 points, past the dot, and the part about the
            // dot is cast from the card's right part alone.
            const auto card = std::make_shared<DrawnIntoLayer>(sizes);
            card->setFrame({60, 60, 40, 40});
            card->setBackgroundColor(Color::red());
            card->setShadowOpacity(0.8);
            card->setShadowRadius(20);
            test.make(*sheet);
            sheet->addSublayer(card);
            root->addSublayer(dot);
            root->addSublayer(sheet);
            ui::Compositor compositor(scale);
            expectRendered(compositor, *root);
            const auto* kept = card->shadowMemo().get();
            ASSERT_NE(kept, nullptr) << "the whole frame keeps the card's shadow";
            for (int frame = 0; frame < 6; ++frame) {
                sizes->clear();
                dot->setFrame({156 + frame * 1.5, 102 + frame * 2.0, 4, 4});
                dot->setBackgroundColor(frame % 2 ? Color::green() : Color::blue());
                ASSERT_TRUE(compositor.renderLayer(*root));
                ASSERT_LT(compositor.lastDamage().size.width, 12)
                    << "frame " << frame << " is drawn only about the dot";
                EXPECT_EQ(card->shadowMemo().get(), kept) << "frame " << frame << " blurred the card's shadow again";
                const std::vector<graphics::Size> drawnInto = *sizes; // before the renderer's picture draws the card
                ASSERT_FALSE(drawnInto.empty()) << "frame " << frame << " draws the card";
                for (const graphics::Size& size : drawnInto) {
                    EXPECT_LE(size.width, std::ceil(40 * scale)) << "pixels wide";
                    EXPECT_LE(size.height, std::ceil(40 * scale)) << "pixels high";
                }
                EXPECT_EQ(unlike(*compositor.image(), *ui::Renderer(scale).renderLayer(*root)), "")
                    << "frame " << frame;
            }
        }
    }
}

// A change that comes back to one place within a sheet of nested shadowed
// groups (a badge changing colour), at 2x: the sheet, whose whole shadow is
// kept, is drawn about the badge rather than whole with the groups inside
// it, and the parts of the shadows about the badge, kept apart from the
// whole ones, are not blurred again: from the second frame on, a frame works
// through fewer pixels than the first, and far fewer than a whole frame.
TEST_F(CompositorTest, AChangeComingBackToOnePlaceInNestedShadowsBlursTheirPartsOnce) {
    const auto root = makeLayer({0, 0, 300, 300}, Color::white());
    const auto sheet = makeLayer({10, 10, 200, 280}, Color::white().withAlpha(0.92));
    const auto panel = makeLayer({10, 40, 180, 160}, Color::green().withAlpha(0.8));
    const auto sizes = std::make_shared<std::vector<graphics::Size>>();
    const auto card = std::make_shared<DrawnIntoLayer>(sizes);
    card->setFrame({10, 10, 160, 60});
    card->setBackgroundColor(Color::red());
    const auto badge = makeLayer({150, 240, 30, 16}, Color::blue());
    for (Layer* layer : {sheet.get(), panel.get(), static_cast<Layer*>(card.get())}) {
        layer->setShadowOpacity(0.4);
        layer->setShadowRadius(12);
    }
    panel->addSublayer(card);
    sheet->addSublayer(panel);
    sheet->addSublayer(badge);
    root->addSublayer(sheet);
    ui::Compositor compositor(2);
    expectRendered(compositor, *root);
    const graphics::Size pixels{600, 600};
    const Rect aboutTheBadge{160, 250, 30, 16};
    const double whole = ui::LayerPainter::work(*root, 2, pixels, {0, 0, 300, 300});
    const double first = ui::LayerPainter::work(*root, 2, pixels, aboutTheBadge);
    for (int frame = 0; frame < 4; ++frame) {
        sizes->clear();
        badge->setBackgroundColor(frame % 2 ? Color::blue() : Color::red());
        ASSERT_TRUE(compositor.renderLayer(*root));
        ASSERT_EQ(compositor.lastDamage(), aboutTheBadge) << "frame " << frame << " is drawn only about the badge";
        EXPECT_TRUE(sizes->empty()) << "frame " << frame << " draws the card, beyond the badge's reach";
        EXPECT_EQ(unlike(*compositor.image(), *ui::Renderer(2).renderLayer(*root)), "") << "frame " << frame;
        const double next = ui::LayerPainter::work(*root, 2, pixels, aboutTheBadge);
        EXPECT_LT(next, first * 0.6) << "frame " << frame << " left the next one parts of shadows to blur again";
        EXPECT_LT(next, whole / 10);
    }
}

namespace {

// A layer that counts the copies made of it: a drawing, or a count of a
// drawing's work, makes a presentation copy of every layer it visits.
class CopiedLayer : public Layer {
public:
    explicit CopiedLayer(std::shared_ptr<std::size_t> copies) : copies_(std::move(copies)) {}
    LayerPtr copyLayer() const override {
        ++*copies_;
        return std::make_shared<CopiedLayer>(*this);
    }

private:
    std::shared_ptr<std::size_t> copies_;
};

} // namespace

// A frame drawn again about a badge changing within nested shadowed layers
// weighs, at each level, drawing the layer whole with its kept shadow
// against drawing the part about the badge, the groups within counted each
// way; those counts are not made again for the level's own count, so the
// badge, innermost, is visited at most three times the square of the
// depth a frame (36, 166 and 378 times at depths 4, 8 and 12), where
// counting again at each level doubled its visits with each (58, 1,014 and
// 4,082).
// Every frame is the renderer's picture.
TEST_F(CompositorTest, NestedShadowedLayersAreWeighedOnceALevel) {
    for (const int depth : {4, 8, 12}) {
        SCOPED_TRACE(testing::Message() << depth << " levels");
        const auto root = makeLayer({0, 0, 300, 300}, Color::white());
        LayerPtr holder = root;
        Rect frame{10, 10, 280, 280};
        for (int level = 0; level < depth; ++level) {
            const auto layer = makeLayer(frame, Color::green().withAlpha(0.2));
            layer->setShadowOpacity(0.4);
            layer->setShadowRadius(4);
            holder->addSublayer(layer);
            holder = layer;
            frame = {8, 8, frame.size.width - 16, frame.size.height - 16};
        }
        const auto copies = std::make_shared<std::size_t>(0);
        const auto badge = std::make_shared<CopiedLayer>(copies);
        badge->setFrame({4, 4, 10, 6});
        badge->setBackgroundColor(Color::blue());
        holder->addSublayer(badge);
        ui::Compositor compositor(2);
        expectRendered(compositor, *root);
        for (int frame = 0; frame < 3; ++frame) {
            badge->setBackgroundColor(frame % 2 ? Color::blue() : Color::red());
            *copies = 0;
            ASSERT_TRUE(compositor.renderLayer(*root));
            const std::size_t visits = *copies;
            ASSERT_LT(compositor.lastDamage().size.width, 20) << "frame " << frame << " is drawn about the badge";
            EXPECT_LE(visits, std::size_t(3 * depth * depth)) << "frame " << frame;
            EXPECT_EQ(unlike(*compositor.image(), *ui::Renderer(2).renderLayer(*root)), "") << "frame " << frame;
        }
    }
}

// A frame drawn again about a change within a still card's kept shadow
// weighs drawing the card whole, showing its kept shadow, against drawing
// the part about the change and blurring the part of the shadow there,
// whichever works through fewer pixels: a small card with a wide shadow
// is drawn whole, and no part of its shadow is blurred and kept; a large
// card with a narrow shadow, changing near a corner, is drawn in part. A dot
// beneath the sheet changes; every frame is the renderer's picture, at
// three scales.
TEST_F(CompositorTest, AStillCardIsDrawnWholeOrInPartWhicheverWorksThroughFewerPixels) {
    // The sheet lies at {20, 30} of the root.
    const struct {
        const char* card;
        Rect frame;
        double radius;
        Rect dot;
        bool whole;
    } cases[] = {
        {"a small card with a wide shadow", {60, 60, 40, 40}, 20, {160, 105, 4, 4}, true},
        {"a large card with a narrow shadow", {20, 20, 220, 140}, 4, {220, 165, 4, 4}, false},
    };
    for (const double scale : {1.0, 2.0, 1.5}) {
        for (const auto& test : cases) {
            SCOPED_TRACE(testing::Message() << test.card << " at " << scale << "x");
            const auto root = makeLayer({0, 0, 300, 240}, Color::white());
            const auto dot = makeLayer(test.dot, Color::blue());
            const auto sheet = makeLayer({20, 30, 260, 180}, Color::white().withAlpha(0.9));
            sheet->setOpacity(0.8);
            const auto sizes = std::make_shared<std::vector<graphics::Size>>();
            const auto card = std::make_shared<DrawnIntoLayer>(sizes);
            card->setFrame(test.frame);
            card->setBackgroundColor(Color::red());
            card->setShadowOpacity(0.8);
            card->setShadowRadius(test.radius);
            sheet->addSublayer(card);
            root->addSublayer(dot);
            root->addSublayer(sheet);
            ui::Compositor compositor(scale);
            expectRendered(compositor, *root);
            const std::size_t kept = ui::LayerPainter::keptShadowPixels(*card);
            ASSERT_GT(kept, 0u) << "the whole frame keeps the card's shadow";
            const graphics::Size cardPixels{test.frame.size.width * scale, test.frame.size.height * scale};
            for (int frame = 0; frame < 3; ++frame) {
                sizes->clear();
                dot->setBackgroundColor(frame % 2 ? Color::green() : Color::red());
                ASSERT_TRUE(compositor.renderLayer(*root));
                const std::vector<graphics::Size> drawnInto = *sizes; // before the renderer's picture draws the card
                ASSERT_LT(compositor.lastDamage().size.width, 12) << "frame " << frame << " is drawn about the dot";
                EXPECT_EQ(unlike(*compositor.image(), *ui::Renderer(scale).renderLayer(*root)), "")
                    << "frame " << frame;
                ASSERT_FALSE(drawnInto.empty()) << "frame " << frame << " draws the card";
                for (const graphics::Size& size : drawnInto) {
                    const bool whole = size.width >= cardPixels.width && size.height >= cardPixels.height;
                    const bool inPart = size.width < cardPixels.width && size.height < cardPixels.height;
                    EXPECT_TRUE(test.whole ? whole : inPart) << "frame " << frame << " draws the card into "
                                                             << size.width << " x " << size.height << " pixels";
                }
                if (test.whole) {
                    EXPECT_EQ(ui::LayerPainter::keptShadowPixels(*card), kept)
                        << "frame " << frame << " blurred and kept a part of the card's shadow";
                }
            }
        }
    }
}

// A layer keeps the part of its shadow last drawn about a change for as
// long as that part may be shown again, and no longer: through a whole
// frame of the same tree, or a change of its content's colour alone, it is
// kept beside the whole shadow; once the layer is resized across the part,
// or its content's alpha changes, the part can never be shown again, and
// the layer keeps what a layer in the same state drawn once keeps: its
// whole shadow alone. A badge in a shadowed sheet changes, at 2x.
TEST_F(CompositorTest, ALayerKeepsAPartOfItsShadowOnlyWhileItMayBeShownAgain) {
    const struct {
        const char* change;
        std::function<void(Layer& sheet)> make;
        bool keepsThePart;
    } changes[] = {
        {"nothing", [](Layer&) {}, true},
        {"its colour", [](Layer& sheet) { sheet.setBackgroundColor(Color::green().withAlpha(0.92)); }, true},
        {"its size, across the part",
         [](Layer& sheet) {
             sheet.setFrame({10, 10, 170, 280});
         },
         false},
        {"its alpha", [](Layer& sheet) { sheet.setBackgroundColor(Color::white().withAlpha(0.8)); }, false},
    };
    // A shadowed sheet holding a badge near its lower right corner.
    const auto sheetWithBadge = [] {
        const auto sheet = makeLayer({10, 10, 200, 280}, Color::white().withAlpha(0.92));
        sheet->setShadowOpacity(0.4);
        sheet->setShadowRadius(12);
        sheet->addSublayer(makeLayer({150, 240, 30, 16}, Color::blue()));
        return sheet;
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        const auto root = makeLayer({0, 0, 300, 300}, Color::white());
        const auto sheet = sheetWithBadge();
        root->addSublayer(sheet);
        ui::Compositor compositor(2);
        expectRendered(compositor, *root);
        const std::size_t whole = ui::LayerPainter::keptShadowPixels(*sheet);
        ASSERT_GT(whole, 0u) << "the whole shadow is kept";
        sheet->sublayers().front()->setBackgroundColor(Color::red());
        expectRendered(compositor, *root);
        const std::size_t withPart = ui::LayerPainter::keptShadowPixels(*sheet);
        ASSERT_GT(withPart, whole) << "the part about the badge is kept beside the whole shadow";

        change.make(*sheet);
        compositor.renderLayer(*makeLayer({0, 0, 300, 300}, Color::white()));
        expectRendered(compositor, *root);
        if (change.keepsThePart) {
            EXPECT_EQ(ui::LayerPainter::keptShadowPixels(*sheet), withPart) << "the part that may be shown again";
            continue;
        }
        const auto same = sheetWithBadge();
        same->sublayers().front()->setBackgroundColor(Color::red());
        change.make(*same);
        const auto sameRoot = makeLayer({0, 0, 300, 300}, Color::white());
        sameRoot->addSublayer(same);
        ui::Renderer(2).renderLayer(*sameRoot);
        EXPECT_EQ(ui::LayerPainter::keptShadowPixels(*sheet), ui::LayerPainter::keptShadowPixels(*same))
            << "the part that can never be shown again";
    }
}
