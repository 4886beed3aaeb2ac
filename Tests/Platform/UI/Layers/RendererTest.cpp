#include "Platform/UI/Layers/Renderer.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Layers/AnimationEngine.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/ShapeLayer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

using graphics::Color;
using graphics::Image;
using graphics::Point;
using graphics::Rect;
using ui::Layer;
using ui::LayerPtr;
using Pixel = graphics::Image::Pixel;

namespace {

const Pixel kClear{0, 0, 0, 0};
const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};

// Standalone layers would animate their changes under an animation engine;
// these tests draw model values, so none is installed while they run.
class RendererTest : public ::testing::Test {
protected:
    static LayerPtr makeLayer(const Rect& frame, std::optional<Color> background = std::nullopt) {
        auto layer = std::make_shared<Layer>();
        layer->setFrame(frame);
        layer->setBackgroundColor(background);
        return layer;
    }
    static LayerPtr makeRoot() { return makeLayer({0, 0, 100, 100}); }

    // The pixel under a point of the root layer, at scale 1.
    static Pixel pixelAt(Layer& root, Point point) {
        const auto image = ui::Renderer(1).renderLayer(root);
        return image->pixelAt(int(point.x), int(point.y));
    }

private:
    ui::Layer::EngineScope noEngine_{nullptr}; // none for the test; the one before comes back after
};

struct Probe {
    Point point;
    Pixel expected;
};

void expectPixels(Layer& root, const std::vector<Probe>& probes) {
    const auto image = ui::Renderer(1).renderLayer(root);
    ASSERT_TRUE(image);
    for (const auto& probe : probes)
        EXPECT_EQ(image->pixelAt(int(probe.point.x), int(probe.point.y)), probe.expected)
            << "at " << probe.point.description();
}

} // namespace

TEST_F(RendererTest, PlacesLayersByPositionAnchorPointAndTransform) {
    const auto root = makeRoot();
    // Turned a quarter about its top-left corner, which sits at (50, 50):
    // it covers x 30…50, y 50…90.
    const auto turned = makeLayer({0, 0, 40, 20}, Color::red());
    turned->setAnchorPoint({0, 0});
    turned->setPosition({50, 50});
    turned->setAffineTransform(graphics::AffineTransform::makeRotation(std::numbers::pi / 2));
    // Doubled about its centre (20, 15): it covers x 0…40, y 5…25.
    const auto doubled = makeLayer({10, 10, 20, 10}, Color::blue());
    doubled->setTransform(ui::Transform3D::makeScale(2, 2));
    // Turned 60 degrees about the vertical axis: seen edge-on by half, x 60…80.
    const auto tilted = makeLayer({50, 0, 40, 20}, Color::green());
    tilted->setTransform(ui::Transform3D::makeRotation(std::numbers::pi / 3, 0, 1, 0));
    root->addSublayer(turned);
    root->addSublayer(doubled);
    root->addSublayer(tilted);
    expectPixels(*root, {{{40, 70}, kRed},
                         {{32, 88}, kRed},
                         {{70, 55}, kClear},
                         {{52, 60}, kClear},
                         {{2, 7}, kBlue},
                         {{38, 23}, kBlue},
                         {{20, 3}, kClear},
                         {{20, 27}, kClear},
                         {{61, 10}, kGreen},
                         {{78, 10}, kGreen},
                         {{57, 10}, kClear},
                         {{82, 10}, kClear}});
}

TEST_F(RendererTest, MasksToBoundsClipsToTheRoundedCorners) {
    const auto root = makeRoot();
    const auto frame = makeLayer({10, 10, 60, 60});
    frame->setCornerRadius(20);
    frame->setMasksToBounds(true);
    frame->addSublayer(makeLayer({-20, -20, 100, 100}, Color::red()));
    root->addSublayer(frame);
    expectPixels(*root, {{{40, 40}, kRed},
                         {{40, 11}, kRed},
                         {{12, 12}, kClear},
                         {{68, 68}, kClear},
                         {{5, 40}, kClear},
                         {{75, 40}, kClear}});

    // Only the bottom-right corner rounds.
    frame->setMaskedCorners(ui::MaxXMaxYCorner);
    expectPixels(*root, {{{12, 12}, kRed}, {{68, 12}, kRed}, {{68, 68}, kClear}});

    // Without masking the sublayer is drawn whole.
    frame->setMasksToBounds(false);
    expectPixels(*root, {{{68, 68}, kRed}, {{5, 40}, kRed}});
}

TEST_F(RendererTest, TheMaskLayersAlphaMasksTheLayer) {
    const auto root = makeRoot();
    const auto layer = makeLayer({20, 0, 60, 60}, Color::red());
    layer->addSublayer(makeLayer({0, 40, 60, 20}, Color::blue()));
    // In the layer's own coordinates: its left half, then at half alpha.
    const auto mask = makeLayer({0, 0, 30, 60}, Color::black());
    layer->setMask(mask);
    root->addSublayer(layer);
    expectPixels(*root, {{{30, 20}, kRed}, {{30, 50}, kBlue}, {{65, 20}, kClear}, {{65, 50}, kClear}});

    mask->setBackgroundColor(Color::black().withAlpha(0.5));
    const Pixel half = pixelAt(*root, {30, 20});
    EXPECT_EQ(half.red, 255);
    EXPECT_NEAR(half.alpha, 128, 1);
}

TEST_F(RendererTest, HiddenLayersAndTheirSublayersAreSkipped) {
    const auto root = makeRoot();
    const auto hidden = makeLayer({0, 0, 50, 50}, Color::red());
    hidden->addSublayer(makeLayer({10, 10, 20, 20}, Color::blue()));
    hidden->setHidden(true);
    root->addSublayer(hidden);
    root->addSublayer(makeLayer({50, 50, 50, 50}, Color::green()));
    expectPixels(*root, {{{5, 5}, kClear}, {{20, 20}, kClear}, {{75, 75}, kGreen}});
}

TEST_F(RendererTest, OpacityFadesTheLayerAsOneGroup) {
    const auto root = makeRoot();
    const auto group = makeLayer({0, 0, 60, 60});
    group->setOpacity(0.5);
    group->addSublayer(makeLayer({0, 0, 40, 40}, Color::red()));
    group->addSublayer(makeLayer({20, 20, 40, 40}, Color::blue()));
    root->addSublayer(group);
    const auto image = ui::Renderer(1).renderLayer(*root);
    // Where the two overlap only the upper one shows, at half alpha.
    const Pixel overlap = image->pixelAt(30, 30);
    EXPECT_EQ(overlap.red, 0);
    EXPECT_EQ(overlap.blue, 255);
    EXPECT_NEAR(overlap.alpha, 128, 1);
    EXPECT_NEAR(image->pixelAt(10, 10).alpha, 128, 1);
}

// A faded group is drawn apart over the pixels it can reach, which go past
// its own bounds: sublayers outside them, a shape's path around a layer of
// no size, a sublayer's shadow.
TEST_F(RendererTest, AFadedGroupKeepsWhatItDrawsOutsideItsBounds) {
    const auto root = makeRoot();
    const auto group = makeLayer({10, 10, 0, 0});
    group->setOpacity(0.5);
    group->addSublayer(makeLayer({40, 40, 20, 20}, Color::blue()));
    const auto shape = std::make_shared<ui::ShapeLayer>();
    shape->setPath(graphics::Path::withRect({-8, -8, 6, 6}));
    shape->setFillColor(Color::red());
    group->addSublayer(shape);
    const auto shadowed = makeLayer({60, 0, 10, 10}, Color::blue());
    shadowed->setShadowColor(Color::green());
    shadowed->setShadowOpacity(1);
    shadowed->setShadowRadius(0);
    shadowed->setShadowOffset({0, 20});
    group->addSublayer(shadowed);
    root->addSublayer(group);

    const auto image = ui::Renderer(1).renderLayer(*root);
    const struct {
        Point point;
        int red, green, blue;
    } probes[] = {{{60, 60}, 0, 0, 255}, {{5, 5}, 255, 0, 0}, {{75, 35}, 0, 255, 0}};
    for (const auto& probe : probes) {
        const Pixel pixel = image->pixelAt(int(probe.point.x), int(probe.point.y));
        EXPECT_NEAR(pixel.alpha, 128, 1) << probe.point.x << ", " << probe.point.y;
        EXPECT_EQ(pixel.red, probe.red);
        EXPECT_EQ(pixel.green, probe.green);
        EXPECT_EQ(pixel.blue, probe.blue);
    }
    EXPECT_EQ(image->pixelAt(30, 30), kClear);
}

TEST_F(RendererTest, ZPositionOrdersSiblingsBeforeInsertionOrder) {
    const auto root = makeRoot();
    const auto raised = makeLayer({0, 0, 60, 60}, Color::red());
    raised->setZPosition(1);
    root->addSublayer(raised);
    root->addSublayer(makeLayer({30, 30, 60, 60}, Color::blue()));
    root->addSublayer(makeLayer({40, 40, 60, 60}, Color::green()));
    expectPixels(*root, {{{45, 45}, kRed}, {{65, 65}, kGreen}, {{35, 75}, kBlue}});
}

TEST_F(RendererTest, ContentsGravityPlacesTheImage) {
    // 20 × 10 pixels in a 60 × 40 layer, at the top left of an 80 × 60 root.
    const auto image = std::make_shared<Image>(20, 10, std::vector<std::uint32_t>(200, 0xFF00FF00u));
    struct Case {
        ui::ContentsGravity gravity;
        double contentsScale;
        Point inside;
        Point outside;
    };
    using G = ui::ContentsGravity;
    const std::vector<Case> cases = {
        {G::Resize, 1, {58, 38}, {62, 20}},
        {G::Center, 1, {30, 20}, {15, 20}},           // at (20, 15)
        {G::Top, 1, {30, 5}, {30, 15}},               // at (20, 0)
        {G::BottomRight, 1, {55, 35}, {35, 35}},      // at (40, 30)
        {G::Left, 1, {5, 20}, {25, 20}},              // at (0, 15)
        {G::ResizeAspect, 1, {30, 30}, {30, 2}},      // 60 × 30 at (0, 5)
        {G::ResizeAspectFill, 1, {65, 20}, {75, 20}}, // 80 × 40 at (-10, 0), not clipped
        {G::Center, 2, {30, 20}, {22, 20}},           // 10 × 5 at (25, 17.5)
    };
    for (const auto& c : cases) {
        const auto root = makeLayer({0, 0, 80, 60});
        const auto layer = makeLayer({0, 0, 60, 40});
        layer->setContents(image);
        layer->setContentsGravity(c.gravity);
        layer->setContentsScale(c.contentsScale);
        root->addSublayer(layer);
        SCOPED_TRACE(static_cast<int>(c.gravity));
        expectPixels(*root, {{c.inside, kGreen}, {c.outside, kClear}});
    }
}

// A contents image shown pixel for pixel covers whole pixels wherever its
// layer stands, sharp rather than blended over the pixels it straddles; one
// that is scaled is still resampled.
TEST_F(RendererTest, AnImageShownPixelForPixelCoversWholePixels) {
    const auto image = std::make_shared<Image>(8, 8, std::vector<std::uint32_t>(64, 0xFF00FF00u));
    struct Case {
        const char* where;
        double x; // the layer's left edge, in points
        double scale, contentsScale;
        int firstColumn, columns; // where the image lands, in pixels
    };
    const std::vector<Case> sharp = {
        {"less than half a pixel right of one", 10.4, 1, 1, 10, 8},
        {"more than half a pixel right of one", 10.6, 1, 1, 11, 8},
        {"at twice the scale", 10.3, 2, 2, 21, 8}, // from 20.6 pixels
    };
    for (const auto& c : sharp) {
        SCOPED_TRACE(c.where);
        const auto root = makeLayer({0, 0, 40, 20});
        const auto layer = makeLayer({c.x, 5, 8 / c.contentsScale, 8 / c.contentsScale});
        layer->setContents(image);
        layer->setContentsScale(c.contentsScale);
        root->addSublayer(layer);
        const auto frame = ui::Renderer(c.scale).renderLayer(*root);
        ASSERT_TRUE(frame);
        const int row = int(5 * c.scale) + 2;
        EXPECT_EQ(frame->pixelAt(c.firstColumn - 1, row), kClear);
        EXPECT_EQ(frame->pixelAt(c.firstColumn, row), kGreen);
        EXPECT_EQ(frame->pixelAt(c.firstColumn + c.columns - 1, row), kGreen);
        EXPECT_EQ(frame->pixelAt(c.firstColumn + c.columns, row), kClear);
    }

    // Doubled, from 20.5 pixels: the first column is half covered.
    const auto root = makeLayer({0, 0, 40, 20});
    const auto doubled = makeLayer({10.25, 5, 8, 8});
    doubled->setContents(image);
    root->addSublayer(doubled);
    const auto frame = ui::Renderer(2).renderLayer(*root);
    ASSERT_TRUE(frame);
    const Pixel edge = frame->pixelAt(20, 12);
    EXPECT_GT(edge.alpha, 0);
    EXPECT_LT(edge.alpha, 255);
}

TEST_F(RendererTest, BackgroundAndBorderFollowTheCornerRadiusWithTheBorderOnTop) {
    const auto root = makeRoot();
    const auto layer = makeLayer({10, 10, 40, 40}, Color::red());
    layer->setCornerRadius(10);
    layer->setBorderWidth(4);
    layer->setBorderColor(Color::blue());
    const auto inner = makeLayer({0, 0, 20, 20}, Color::green());
    layer->addSublayer(inner);
    root->addSublayer(layer);
    expectPixels(*root, {{{12, 30}, kBlue},
                         {{30, 12}, kBlue},
                         {{16, 16}, kGreen},
                         {{40, 40}, kRed},
                         {{10, 49}, kClear},
                         {{49, 49}, kClear}});
}

TEST_F(RendererTest, ShadowsFollowTheContentOrTheShadowPath) {
    const auto root = makeRoot();
    const auto layer = makeLayer({20, 20, 20, 20}, Color::blue());
    layer->setShadowColor(Color::red());
    layer->setShadowOpacity(1);
    layer->setShadowOffset({0, 15});
    layer->setShadowRadius(0);
    root->addSublayer(layer);
    // The content's outline, moved down 15, beneath the layer.
    expectPixels(*root, {{{30, 50}, kRed}, {{30, 30}, kBlue}, {{30, 58}, kClear}, {{45, 50}, kClear}});

    // A blurred edge fades through about half.
    layer->setShadowRadius(4);
    const Pixel edge = pixelAt(*root, {30, 55});
    EXPECT_EQ(edge.red, 255);
    EXPECT_GT(edge.alpha, 80);
    EXPECT_LT(edge.alpha, 180);

    // The shadow path alone gives the shape, wherever the content is.
    layer->setShadowRadius(0);
    layer->setShadowPath(graphics::Path::withRect({0, 0, 6, 6}));
    expectPixels(*root, {{{22, 40}, kRed}, {{30, 50}, kClear}, {{30, 30}, kBlue}});
}

// A large shadow is made once and drawn again while the shape casting it,
// its blur and its colour are the same; a change of any of them makes it
// again. Either way the picture is the one a first drawing gives.
TEST_F(RendererTest, ALargeShadowIsKeptWhileWhatCastsItIsTheSame) {
    const auto root = makeLayer({0, 0, 300, 300});
    const auto layer = makeLayer({40, 40, 180, 180}, Color::blue());
    layer->setShadowColor(Color::red());
    layer->setShadowOpacity(0.8);
    layer->setShadowOffset({0, 10});
    layer->setShadowRadius(6);
    root->addSublayer(layer);
    const auto firstDrawing = [&] {
        layer->shadowMemo().reset();
        return ui::Renderer(2).renderLayer(*root);
    };
    ui::Renderer(2).renderLayer(*root);
    ASSERT_TRUE(layer->shadowMemo()) << "the large shadow was not kept";

    struct Change {
        const char* what;
        std::function<void()> apply;
        bool keepsTheShadow;
    };
    const std::vector<Change> changes{
        {"nothing", [] {}, true},
        {"the content's colour, not its outline", [&] { layer->setBackgroundColor(Color::green()); }, true},
        {"the shadow's colour", [&] { layer->setShadowColor(Color::black()); }, false},
        {"the blur", [&] { layer->setShadowRadius(10); }, false},
        {"the opacity", [&] { layer->setShadowOpacity(0.4); }, false},
        {"the size",
         [&] {
             layer->setBounds({0, 0, 200, 160});
         },
         false},
        {"the content's alpha", [&] { layer->setBackgroundColor(Color::green().withAlpha(0.5)); }, false},
        {"the shadow path",
         [&] {
             layer->setShadowPath(graphics::Path::withRect({0, 0, 120, 90}));
         },
         false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const auto before = layer->shadowMemo();
        change.apply();
        const auto drawn = ui::Renderer(2).renderLayer(*root);
        EXPECT_EQ(layer->shadowMemo() == before, change.keepsTheShadow);
        const auto expected = firstDrawing();
        ASSERT_TRUE(drawn && expected);
        EXPECT_TRUE(drawn->pixels() == expected->pixels());
    }
}

namespace {

// A stand-in engine that shows the layer named "moving" at (80, 80).
class MovingEngine : public ui::AnimationEngine {
public:
    void applyAnimations(const Layer& model, Layer& presentation) override {
        if (model.name() == "moving") presentation.setPosition({80, 80});
    }
};

} // namespace

TEST_F(RendererTest, DrawsThePresentationValues) {
    const auto root = makeRoot();
    const auto moving = makeLayer({0, 0, 10, 10}, Color::red());
    moving->setName("moving");
    root->addSublayer(moving);
    ui::Layer::setAnimationEngine(std::make_shared<MovingEngine>());
    expectPixels(*root, {{{80, 80}, kRed}, {{5, 5}, kClear}});
}

namespace {

// Draws a square of its colour at its top left.
class SquareView : public ui::View {
public:
    Color color = Color::red();
    void drawRect(const Rect& /*rect*/) override {
        const auto context = graphics::Context::current();
        context->setFillColor(color);
        context->fill(Rect{0, 0, 10, 10});
    }
};

// Puts its first subview at its bottom right.
class CornerView : public ui::View {
public:
    void layoutSubviews() override {
        const Rect b = bounds();
        subviews().front()->setFrame({b.size.width - 20, b.size.height - 20, 20, 20});
    }
};

} // namespace

TEST_F(RendererTest, WindowsAreLaidOutAndRedrawnBeforeRendering) {
    ui::Application::Scope application;
    const auto window = std::make_shared<ui::Window>(Rect{0, 0, 120, 80});
    const auto corner = std::make_shared<CornerView>();
    const auto square = std::make_shared<SquareView>();
    corner->setFrame({0, 0, 120, 80});
    corner->addSubview(square);
    window->addSubview(corner);
    window->makeKeyAndVisible();

    const auto image = ui::Renderer(2).renderView(*window);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 240);
    EXPECT_EQ(image->pixelHeight(), 160);
    EXPECT_EQ(image->pixelAt(2 * 105, 2 * 65), kRed);
    EXPECT_EQ(image->pixelAt(2 * 115, 2 * 75), kClear);

    square->color = Color::blue();
    EXPECT_EQ(ui::Renderer(2).renderView(*window)->pixelAt(2 * 105, 2 * 65), kRed);
    square->setNeedsDisplay();
    EXPECT_EQ(ui::Renderer(2).renderView(*window)->pixelAt(2 * 105, 2 * 65), kBlue);
}

TEST_F(RendererTest, SnapshotOfAViewTree) {
    // A card with rounded corners, a border and a shadow on a grey ground,
    // holding a turned badge and a half-transparent strip that crosses it.
    const auto ground = std::make_shared<ui::View>(Rect{0, 0, 120, 80});
    ground->setBackgroundColor(Color::white(0.93));
    const auto card = std::make_shared<ui::View>(Rect{16, 12, 88, 56});
    card->setBackgroundColor(Color::white());
    card->layer()->setCornerRadius(12);
    card->layer()->setBorderWidth(2);
    card->layer()->setBorderColor(Color::rgba(0.2, 0.4, 0.8));
    card->layer()->setShadowOpacity(0.4);
    card->layer()->setShadowOffset({0, 3});
    card->layer()->setShadowRadius(4);
    const auto badge = std::make_shared<ui::View>(Rect{12, 14, 28, 28});
    badge->setBackgroundColor(Color::rgba(0.95, 0.45, 0.1));
    badge->layer()->setCornerRadius(6);
    badge->setTransform(graphics::AffineTransform::makeRotation(std::numbers::pi / 8));
    const auto strip = std::make_shared<ui::View>(Rect{30, 30, 70, 14});
    strip->setBackgroundColor(Color::rgba(0.1, 0.6, 0.3));
    strip->setAlpha(0.6);
    card->addSubview(badge);
    card->addSubview(strip);
    ground->addSubview(card);

    const auto image = ui::Renderer(2).renderView(*ground);
    ASSERT_TRUE(image);
    // Edges are antialiased and the shadow blurred the same way on every run
    // with the same libraries; the tolerance absorbs rounding differences.
    EXPECT_SNAPSHOT(*image, "renderer_view_tree", 8);
}
