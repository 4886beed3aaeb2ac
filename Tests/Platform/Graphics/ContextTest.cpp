#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Gradient.h"
#include "Platform/Graphics/ImageContext.h"
#include "Platform/Graphics/Screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace graphics;

namespace {

using Pixel = Image::Pixel;

// Channels within `tolerance` of each other.
::testing::AssertionResult near(const Pixel& actual, const Pixel& expected, int tolerance = 1) {
    int worst = std::max({std::abs(actual.red - expected.red), std::abs(actual.green - expected.green),
                          std::abs(actual.blue - expected.blue), std::abs(actual.alpha - expected.alpha)});
    if (worst <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

// The pixel at column x, row y as the image stores it, premultiplied.
Pixel premultipliedAt(const Image& image, int x, int y) {
    const std::uint32_t pixel = image.pixels().at(static_cast<std::size_t>(y) * image.pixelWidth() + x);
    return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
            static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 24)};
}

constexpr Pixel kTransparent{0, 0, 0, 0};
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
constexpr Pixel kBlack{0, 0, 0, 255};

// A 20×20 point canvas at scale 1, so points are pixels.
ImagePtr draw(const std::function<void(Context&)>& drawing, Size size = {20, 20}) {
    return ImageContext::render(size, drawing, false, 1);
}

// A 4×1 image: opaque red, opaque blue, half-transparent black, transparent.
Image stripe() { return Image(4, 1, {0xFFFF0000, 0xFF0000FF, 0x80000000, 0x00000000}); }

} // namespace

// ---- Image contexts and the context stack

TEST(ContextTest, ImageContextsHaveScaledPixelSizes) {
    struct Case {
        Size size;
        double scale;
        int width, height;
    } cases[] = {{{10, 5}, 1, 10, 5}, {{10, 5}, 2, 20, 10}, {{10.5, 3.2}, 2, 21, 7}, {{4, 4}, 3, 12, 12}};
    for (const Case& c : cases) {
        auto image = ImageContext::render(
            c.size, [](Context&) {}, false, c.scale);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.width) << c.size.description() << " @" << c.scale;
        EXPECT_EQ(image->pixelHeight(), c.height) << c.size.description() << " @" << c.scale;
        EXPECT_EQ(image->scale(), c.scale);
    }
    EXPECT_EQ(ImageContext::render({0, 10}, [](Context&) {}), nullptr);
}

// Setting state, clipping and clearing draw nothing; a fill, however
// transparent, counts.
TEST(ContextTest, AContextKnowsWhetherAnythingWasDrawn) {
    Context context({10, 10}, 1);
    context.setFillColor(Color::red());
    context.translateCTM(2, 2);
    context.clipToRect({0, 0, 5, 5});
    context.clearRect({0, 0, 10, 10});
    EXPECT_FALSE(context.hasDrawn());
    context.setFillColor(Color::red().withAlpha(0));
    context.fill(Rect{0, 0, 1, 1});
    EXPECT_TRUE(context.hasDrawn());
}

TEST(ContextTest, ScaleZeroMeansTheMainScreensScale) {
    Screen::Scope screen;
    screen->setScale(3);
    auto image = ImageContext::render({2, 1}, [](Context&) {});
    EXPECT_EQ(image->scale(), 3);
    EXPECT_EQ(image->pixelWidth(), 6);
    EXPECT_THROW(Screen::main()->setScale(1.5), std::exception);
}

TEST(ContextTest, BeginAndEndImageContextManageTheCurrentContext) {
    ASSERT_EQ(Context::current(), nullptr);
    beginImageContext({3, 2}, true, 2);
    auto outer = Context::current();
    ASSERT_TRUE(outer);
    beginImageContext({1, 1}, false, 1);
    EXPECT_NE(Context::current(), outer);
    endImageContext();
    EXPECT_EQ(Context::current(), outer);

    outer->setFillColor(Color::red());
    outer->fill({0, 0, 1, 1});
    auto image = imageFromCurrentImageContext();
    endImageContext();
    EXPECT_EQ(Context::current(), nullptr);
    EXPECT_EQ(imageFromCurrentImageContext(), nullptr);

    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 6);
    EXPECT_EQ(image->pixelAt(1, 1), kRed);
    EXPECT_EQ(image->pixelAt(5, 3), kBlack) << "an opaque context starts black";
}

TEST(ContextTest, PushedContextsAreNotImageContexts) {
    auto context = std::make_shared<Context>(Size{1, 1}, 1);
    Context::pushContext(context);
    EXPECT_EQ(Context::current(), context);
    EXPECT_EQ(imageFromCurrentImageContext(), nullptr);
    endImageContext();
    EXPECT_EQ(Context::current(), context);
    Context::popContext();
    EXPECT_EQ(Context::current(), nullptr);
}

// ---- Fills, strokes, state

TEST(ContextTest, FillAndStrokeCoverExactlyTheirPixels) {
    auto image = draw([](Context& c) {
        c.setFillColor(Color::red());
        c.fill({2, 2, 4, 4});
        c.setStrokeColor(Color::blue());
        c.setLineWidth(2);
        c.stroke({10, 10, 6, 6}); // covers 9…11 and 15…17
    });
    struct Case {
        int x, y;
        Pixel expected;
    } cases[] = {{2, 2, kRed},    {5, 5, kRed},    {6, 5, kTransparent},   {1, 2, kTransparent},  {9, 9, kBlue},
                 {10, 12, kBlue}, {16, 16, kBlue}, {12, 12, kTransparent}, {17, 17, kTransparent}};
    for (const Case& c : cases) EXPECT_EQ(image->pixelAt(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(ContextTest, FillRulesDecideWhetherNestedSubpathsLeaveAHole) {
    // Two squares drawn the same way round: winding fills the inner one, even-odd does not.
    Path nested = Path::withRect({2, 2, 16, 16});
    nested.addRect({6, 6, 8, 8});
    for (auto [rule, centre] : {std::pair{FillRule::Winding, kRed}, std::pair{FillRule::EvenOdd, kTransparent}}) {
        auto image = draw([&, rule = rule](Context& c) {
            c.setFillColor(Color::red());
            c.fill(nested, rule);
        });
        EXPECT_EQ(image->pixelAt(10, 10), centre);
        EXPECT_EQ(image->pixelAt(3, 3), kRed);
    }
}

TEST(ContextTest, RestoreGStateBringsBackTheSavedState) {
    auto image = draw([](Context& c) {
        c.setFillColor(Color::red());
        c.saveGState();
        c.setFillColor(Color::blue());
        c.setAlpha(0.5);
        c.setBlendMode(BlendMode::Multiply);
        c.setLineWidth(7);
        c.clipToRect({0, 0, 1, 1});
        c.translateCTM(5, 5);
        c.restoreGState();
        c.restoreGState(); // one too many: ignored
        EXPECT_EQ(c.fillColor(), Color::red());
        EXPECT_EQ(c.alpha(), 1);
        EXPECT_EQ(c.blendMode(), BlendMode::Normal);
        EXPECT_EQ(c.lineWidth(), 1);
        EXPECT_TRUE(c.currentTransform().isIdentity());
        c.fill({10, 10, 2, 2});
    });
    EXPECT_EQ(image->pixelAt(10, 10), kRed);
}

TEST(ContextTest, TransformsMapUserSpaceToPixels) {
    auto image = ImageContext::render(
        {20, 20},
        [](Context& c) {
            EXPECT_EQ(c.currentTransform(), AffineTransform::makeScale(2, 2));
            c.translateCTM(5, 1);
            c.scaleCTM(2, 3);
            EXPECT_EQ(c.currentTransform(), (AffineTransform{4, 0, 0, 6, 10, 2}));
            c.setFillColor(Color::red());
            c.fill({0, 0, 1, 1}); // pixels 10…13 × 2…7
        },
        false, 2);
    EXPECT_EQ(image->pixelAt(10, 2), kRed);
    EXPECT_EQ(image->pixelAt(13, 7), kRed);
    EXPECT_EQ(image->pixelAt(14, 7), kTransparent);
    EXPECT_EQ(image->pixelAt(13, 8), kTransparent);
}

TEST(ContextTest, SingularTransformsDrawNothingUntilRestored) {
    auto image = draw([](Context& c) {
        c.setFillColor(Color::red());
        c.saveGState();
        c.scaleCTM(0, 1);
        c.fill({0, 0, 20, 20});
        c.restoreGState();
        c.fill({0, 0, 2, 2});
    });
    EXPECT_EQ(image->pixelAt(1, 1), kRed);
    EXPECT_EQ(image->pixelAt(5, 5), kTransparent);
}

TEST(ContextTest, DashesAlternateOnAndOff) {
    auto image = draw([](Context& c) {
        c.setLineDash(0, {2, 2});
        c.beginPath();
        c.moveTo({0, 1});
        c.addLineTo({12, 1});
        c.setLineWidth(2);
        c.strokePath();
        c.setLineDash(0, {0, 0}); // invalid: solid again, and the context keeps working
        Path line;
        line.moveTo({0, 10.5});
        line.lineTo({4, 10.5});
        c.setLineWidth(1);
        c.stroke(line);
    });
    for (int x = 0; x < 12; ++x) EXPECT_EQ(image->pixelAt(x, 1).alpha, (x / 2) % 2 == 0 ? 255 : 0) << x;
    EXPECT_EQ(image->pixelAt(2, 10), kBlack);
}

TEST(ContextTest, ClearRectMakesPixelsTransparentWhateverTheBlendMode) {
    auto image = draw([](Context& c) {
        c.setFillColor(Color::red());
        c.fill({0, 0, 20, 20});
        c.setBlendMode(BlendMode::Multiply);
        c.setAlpha(0.2);
        c.clearRect({0, 0, 10, 20});
    });
    EXPECT_EQ(image->pixelAt(5, 5), kTransparent);
    EXPECT_EQ(image->pixelAt(15, 5), kRed);
}

// ---- Clipping

TEST(ContextTest, ClippingLimitsDrawingUntilRestored) {
    auto image = draw([](Context& c) {
        c.setFillColor(Color::red());
        c.saveGState();
        c.clipToRect({0, 0, 10, 10});
        c.clipToPath(Path::withRect({5, 5, 10, 10}));
        EXPECT_EQ(c.clipBoundingBox(), (Rect{5, 5, 5, 5}));
        c.fill({0, 0, 20, 20});
        c.restoreGState();
        c.setFillColor(Color::blue());
        c.fill({18, 18, 2, 2});
    });
    EXPECT_EQ(image->pixelAt(7, 7), kRed);
    EXPECT_EQ(image->pixelAt(3, 7), kTransparent);
    EXPECT_EQ(image->pixelAt(12, 7), kTransparent);
    EXPECT_EQ(image->pixelAt(19, 19), kBlue);
}

// A drawing split into rectangles of whole device pixels, each drawn within
// its own, gives the picture of the drawing made at once: within a layer
// too, which is composited once with the state it began in, as one
// drawing, where the clip ends part way across a pixel as well. Drawings
// that overlap in a half-opaque layer are faded together, not one over the
// other.
TEST(ContextTest, ATransparencyLayerIsCompositedOnceAsItsDrawingsMadeAtOnce) {
    auto faded = draw([](Context& c) {
        c.setAlpha(0.5);
        c.beginTransparencyLayer({0, 0, 20, 20});
        c.setFillColor(Color::red());
        c.fill({2, 2, 8, 8});
        c.fill({6, 6, 8, 8});
        c.endTransparencyLayer();
    });
    EXPECT_TRUE(near(faded->pixelAt(3, 3), {255, 0, 0, 128}));
    EXPECT_TRUE(near(faded->pixelAt(7, 7), {255, 0, 0, 128})) << "where they overlap";

    const Rect clip{1.1, 0.7, 17.3, 16.9};
    const auto shape = [](Context& c) {
        c.setFillColor(Color::red());
        c.fillEllipse({3.3, 2.7, 12.4, 13.1});
    };
    struct Case {
        const char* name;
        std::function<void(Context&)> state;
        bool layer;
    };
    const std::vector<Case> cases{
        {"straight onto the bitmap", [](Context&) {}, false},
        {"half opaque", [](Context& c) { c.setAlpha(0.5); }, true},
        {"with a shadow",
         [](Context& c) {
             c.setShadow({0, 3}, 4, Color::black());
         },
         true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto start = [&](Context& c) {
            c.scaleCTM(1.5, 1.5);
            c.clipToRect(clip);
            test.state(c);
        };
        const auto atOnce = draw(
            [&](Context& c) {
                start(c);
                shape(c);
            },
            {30, 30});
        const auto inHalves = draw(
            [&](Context& c) {
                start(c);
                if (test.layer) c.beginTransparencyLayer(clip);
                for (const Rect& half : {Rect{0, 0, 30, 14}, Rect{0, 14, 30, 16}}) {
                    c.saveGState();
                    c.clipToDevicePixels(half);
                    shape(c);
                    c.restoreGState();
                }
                if (test.layer) c.endTransparencyLayer();
            },
            {30, 30});
        // A layer's shadow is blurred from where it was drawn, which Cairo
        // rounds a level or two apart from the shape's own alpha.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_TRUE(near(premultipliedAt(*inHalves, x, y), premultipliedAt(*atOnce, x, y), test.layer ? 4 : 0))
                    << x << ", " << y;
    }
}

TEST(ContextTest, ClipToMaskUsesAlphaOrTheLuminanceOfOpaqueMasks) {
    Image alphaMask(2, 1, {0xFF000000, 0x00000000});
    Image luminanceMask(2, 1, {0xFFFFFFFF, 0xFF000000});
    for (const Image* mask : {&alphaMask, &luminanceMask}) {
        auto image = draw([&](Context& c) {
            c.clipToMask({0, 0, 20, 10}, *mask);
            c.setFillColor(Color::red());
            c.fill({0, 0, 20, 20});
        });
        EXPECT_EQ(image->pixelAt(2, 5), kRed);
        EXPECT_EQ(image->pixelAt(17, 5), kTransparent);
        EXPECT_EQ(image->pixelAt(2, 15), kTransparent) << "outside the mask's rectangle";
    }
}

// ---- Gradients

TEST(ContextTest, LinearGradientsPaintBetweenTheirEndsAndBeyondOnRequest) {
    Gradient gradient({Color::red(), Color::blue()});
    struct Case {
        unsigned options;
        Pixel before, after;
    } cases[] = {
        {0, kTransparent, kTransparent},
        {GradientDrawsBeforeStartLocation, kRed, kTransparent},
        {GradientDrawsAfterEndLocation, kTransparent, kBlue},
        {GradientDrawsBeforeStartLocation | GradientDrawsAfterEndLocation, kRed, kBlue},
    };
    for (const Case& c : cases) {
        auto image = draw(
            [&](Context& context) {
                context.drawLinearGradient(gradient, {25, 0}, {75, 0}, c.options);
            },
            {100, 4});
        EXPECT_TRUE(near(image->pixelAt(10, 2), c.before)) << c.options;
        EXPECT_TRUE(near(image->pixelAt(90, 2), c.after)) << c.options;
        EXPECT_TRUE(near(image->pixelAt(25, 2), kRed, 3));
        EXPECT_TRUE(near(image->pixelAt(49, 2), {129, 0, 126, 255}, 3));
        EXPECT_TRUE(near(image->pixelAt(74, 2), kBlue, 3));
    }
}

TEST(ContextTest, RadialGradientsRunFromTheStartCircleToTheEndCircle) {
    Gradient gradient({Color::red(), Color::blue()}, {0, 1});
    auto image = draw([&](Context& c) { c.drawRadialGradient(gradient, {20, 20}, 0, {20, 20}, 10, 0); }, {40, 40});
    EXPECT_TRUE(near(image->pixelAt(20, 20), kRed, 20));
    EXPECT_TRUE(near(image->pixelAt(20, 29), kBlue, 30));
    EXPECT_EQ(image->pixelAt(20, 35), kTransparent);
}

// ---- Compositing

TEST(ContextTest, EveryBlendModeCombinesWithWhatIsThereByItsOwnFormula) {
    // The source (0.1, 0.6, 0.8) at alpha 0.8 over the destination
    // (0.6, 0.2, 0.7) at alpha 0.9. Both alphas are partial, so every
    // Porter-Duff operator leaves its own trace; the channels lie on both
    // sides of 0.5 (both branches of Overlay, HardLight and SoftLight) and the
    // colours differ in hue, saturation and luminosity, so that no two modes
    // give the same pixel. Expected values are premultiplied, in 0-255, worked
    // out from the formulas below (s and d premultiplied, as and ad their
    // alphas, Cs and Cd the colours before premultiplying).
    constexpr int kBlendTolerance = 2;
    struct Case {
        BlendMode mode;
        Pixel expected;
    } cases[] = {
        // Porter-Duff operators, colour and alpha alike:
        {BlendMode::Normal, {48, 132, 195, 250}},          // s + d(1-as)
        {BlendMode::Clear, {0, 0, 0, 0}},                  // 0
        {BlendMode::Copy, {20, 122, 163, 204}},            // s
        {BlendMode::SourceIn, {18, 110, 147, 184}},        // s·ad
        {BlendMode::SourceOut, {2, 12, 16, 20}},           // s(1-ad)
        {BlendMode::SourceAtop, {46, 119, 179, 230}},      // s·ad + d(1-as)
        {BlendMode::DestinationOver, {140, 58, 177, 250}}, // d + s(1-ad)
        {BlendMode::DestinationIn, {110, 37, 129, 184}},   // d·as
        {BlendMode::DestinationOut, {28, 9, 32, 46}},      // d(1-as)
        {BlendMode::DestinationAtop, {112, 49, 145, 204}}, // d·as + s(1-ad)
        {BlendMode::XOR, {30, 21, 48, 66}},                // s(1-ad) + d(1-as)
        {BlendMode::PlusLighter, {158, 168, 255, 255}},    // min(1, s + d)
        // Separable blend modes: s(1-ad) + d(1-as) + as·ad·B(Cd, Cs) per
        // channel, alpha as + ad - as·ad, with B:
        {BlendMode::Multiply, {41, 43, 151, 250}},     // Cd·Cs
        {BlendMode::Screen, {147, 146, 221, 250}},     // Cd + Cs - Cd·Cs
        {BlendMode::Overlay, {81, 65, 210, 250}},      // HardLight with Cd and Cs exchanged
        {BlendMode::Darken, {48, 58, 177, 250}},       // min(Cd, Cs)
        {BlendMode::Lighten, {140, 132, 195, 250}},    // max(Cd, Cs)
        {BlendMode::ColorDodge, {152, 113, 232, 250}}, // min(1, Cd / (1 - Cs))
        {BlendMode::ColorBurn, {30, 21, 163, 250}},    // 1 - min(1, (1 - Cd) / Cs)
        // Cs <= 0.5: Cd - (1 - 2Cs)·Cd(1 - Cd); otherwise Cd + (2Cs - 1)(D - Cd)
        // with D = sqrt(Cd), or ((16Cd - 12)Cd + 4)Cd for Cd <= 0.25
        {BlendMode::SoftLight, {104, 67, 192, 250}},
        {BlendMode::HardLight, {52, 88, 210, 250}},   // Cs <= 0.5: 2Cs·Cd; otherwise Screen(Cd, 2Cs - 1)
        {BlendMode::Difference, {121, 95, 67, 250}},  // |Cd - Cs|
        {BlendMode::Exclusion, {136, 124, 118, 250}}, // Cd + Cs - 2Cd·Cs
        // Non-separable blend modes, the same sum with B on whole colours:
        // Lum = 0.3R + 0.59G + 0.11B, Sat = max - min; SetLum shifts a colour
        // to a luminosity and clips it into range keeping that luminosity,
        // SetSat stretches it to a saturation.
        {BlendMode::Hue, {50, 107, 160, 250}},        // SetLum(SetSat(Cs, Sat(Cd)), Lum(Cd))
        {BlendMode::Saturation, {156, 45, 201, 250}}, // SetLum(SetSat(Cd, Sat(Cs)), Lum(Cd))
        {BlendMode::Color, {30, 114, 178, 250}},      // SetLum(Cs, Lum(Cd))
        {BlendMode::Luminosity, {158, 76, 195, 250}}, // SetLum(Cd, Lum(Cs))
    };
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(BlendMode::PlusLighter) + 1) << "every mode is in the table";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        for (std::size_t j = 0; j < i; ++j)
            ASSERT_FALSE(near(cases[i].expected, cases[j].expected, 2 * kBlendTolerance))
                << "modes " << static_cast<int>(cases[i].mode) << " and " << static_cast<int>(cases[j].mode)
                << " must give pixels apart";
    }
    const auto destination = draw([](Context& context) {
        context.setFillColor(Color::rgba(0.6, 0.2, 0.7, 0.9));
        context.fill({0, 0, 20, 20});
    });
    for (const Case& c : cases) {
        auto image = draw([&](Context& context) {
            context.setFillColor(Color::rgba(0.6, 0.2, 0.7, 0.9));
            context.fill({0, 0, 20, 20});
            context.setBlendMode(c.mode);
            context.setFillColor(Color::rgba(0.1, 0.6, 0.8, 0.8));
            context.fill({5, 5, 10, 10});
        });
        EXPECT_TRUE(near(premultipliedAt(*image, 10, 10), c.expected, kBlendTolerance))
            << "blend mode " << static_cast<int>(c.mode);
        // Cairo's unbounded operators (those of SourceIn, SourceOut,
        // DestinationIn and DestinationAtop) also clear what lies outside the
        // shape; every other mode leaves it alone.
        const bool unbounded = c.mode == BlendMode::SourceIn || c.mode == BlendMode::SourceOut ||
                               c.mode == BlendMode::DestinationIn || c.mode == BlendMode::DestinationAtop;
        if (!unbounded) {
            EXPECT_EQ(premultipliedAt(*image, 1, 1), premultipliedAt(*destination, 1, 1))
                << "outside the shape, blend mode " << static_cast<int>(c.mode);
        }
    }
}

// Drawn translucent, a shape changes what lies outside it as its blend mode
// does when opaque: not at all, or, for the unbounded modes, clearing it.
TEST(ContextTest, ATranslucentDrawingReachesOutsideItsShapeOnlyByItsBlendMode) {
    const Image square(2, 2, std::vector<std::uint32_t>(4, 0xFF0000FFu));
    const struct {
        BlendMode mode;
        bool clearsOutside;
    } cases[] = {{BlendMode::Normal, false},
                 {BlendMode::Multiply, false},
                 {BlendMode::DestinationIn, true},
                 {BlendMode::SourceIn, true}};
    for (const auto& c : cases) {
        for (const bool image : {false, true}) {
            const auto drawn = draw([&](Context& context) {
                context.setFillColor(Color::red());
                context.fill({0, 0, 20, 20});
                context.setAlpha(0.5);
                context.setBlendMode(c.mode);
                context.setFillColor(Color::blue());
                if (image) context.drawImage(square, {8, 8, 4, 4});
                else context.fill({8, 8, 4, 4});
            });
            EXPECT_EQ(drawn->pixelAt(2, 2), c.clearsOutside ? kTransparent : kRed)
                << "blend mode " << static_cast<int>(c.mode) << (image ? ", an image" : ", a fill");
        }
    }
}

TEST(ContextTest, GlobalAlphaScalesEverythingDrawn) {
    Image opaque(1, 1, {0xFF0000FF});
    auto image = draw([&](Context& c) {
        c.setAlpha(0.5);
        c.setFillColor(Color::red());
        c.fill({0, 0, 2, 2});
        c.drawImage(opaque, {4, 0, 2, 2});
        c.drawLinearGradient(Gradient({Color::blue(), Color::blue()}), {0, 0}, {20, 0},
                             GradientDrawsBeforeStartLocation | GradientDrawsAfterEndLocation);
    });
    // Half red, then half blue over it.
    EXPECT_TRUE(near(image->pixelAt(0, 0), {85, 0, 170, 191}, 2));
    EXPECT_TRUE(near(image->pixelAt(4, 0), {0, 0, 255, 191}, 2));
    EXPECT_TRUE(near(image->pixelAt(10, 10), {0, 0, 255, 128}));
}

// Cairo goes through a path once to draw it; once more to find its extent
// when it is drawn through a group or casts a shadow; and once for each
// band of 256 rows of the clip its shadow is made in.
TEST(ContextTest, PathPassesCountEachTimeCairoGoesThroughAPath) {
    ImageContext canvas({100, 600}, false, 1);
    Context& context = canvas.context();
    EXPECT_EQ(context.pathPasses(), 1);
    context.saveGState();
    context.setAlpha(0.5);
    EXPECT_EQ(context.pathPasses(), 2) << "through a group";
    context.restoreGState();
    context.setShadow({0, 2}, 4, Color::black());
    EXPECT_EQ(context.pathPasses(), 2 + 3) << "three bands of 600 rows";
    context.clipToRect({0, 0, 100, 200});
    EXPECT_EQ(context.pathPasses(), 2 + 1) << "one band of the clip's 200";
}

TEST(ContextTest, ShadowsFallUnderTheShapeAtTheirOffset) {
    auto sharp = draw([](Context& c) {
        c.clipToRect({1, 1, 18, 18}); // the drawing's group then starts off the origin
        c.setShadow({4, 3}, 0, Color::blue());
        c.setFillColor(Color::red());
        c.fill({2, 2, 6, 6});
    });
    EXPECT_EQ(sharp->pixelAt(4, 4), kRed);
    EXPECT_EQ(sharp->pixelAt(10, 9), kBlue) << "shadow beyond the shape";
    EXPECT_EQ(sharp->pixelAt(10, 4), kTransparent) << "above the shadow";
    EXPECT_EQ(sharp->pixelAt(12, 9), kTransparent) << "right of the shadow";

    auto blurred = draw([](Context& c) {
        c.setShadow({0, 0}, 4, Color::black());
        c.setFillColor(Color::red());
        c.fill({6, 6, 8, 8});
    });
    EXPECT_EQ(blurred->pixelAt(10, 10), kRed);
    std::uint8_t nearEdge = blurred->pixelAt(15, 10).alpha, farther = blurred->pixelAt(17, 10).alpha;
    EXPECT_GT(nearEdge, farther);
    EXPECT_GT(farther, 0);
    EXPECT_LT(nearEdge, 255);
    EXPECT_EQ(blurred->pixelAt(0, 0), kTransparent);
}

TEST(ContextTest, ATallShadowIsOneShadowWithoutSeams) {
    // Far taller than the rows a shadow is made in at once.
    auto image = draw(
        [](Context& c) {
            c.setShadow({6, 0}, 4, Color::black());
            c.setFillColor(Color::red());
            c.fill({10, 10, 20, 1180});
        },
        {40, 1200});
    const std::uint8_t beside = image->pixelAt(32, 20).alpha;
    EXPECT_GT(beside, 0);
    EXPECT_LT(beside, 255);
    for (int y = 20; y < 1170; ++y) ASSERT_EQ(image->pixelAt(32, y).alpha, beside) << "row " << y;
}

TEST(ContextTest, AShadowShowsWhereTheShapeDoesNotCoverIt) {
    // Opaque across the whole width, the shape hides its shadow in its own
    // rows; below them the shadow shows.
    auto image = draw(
        [](Context& c) {
            c.setShadow({0, 10}, 0, Color::blue());
            c.setFillColor(Color::red());
            c.fill({0, 0, 40, 600});
        },
        {40, 700});
    EXPECT_EQ(image->pixelAt(20, 300), kRed);
    EXPECT_EQ(image->pixelAt(20, 599), kRed);
    EXPECT_EQ(image->pixelAt(20, 605), kBlue);
    EXPECT_EQ(image->pixelAt(20, 612), kTransparent);
}

TEST(ContextTest, AShadowIsOnePictureWhereverTheShapeHidesIt) {
    // An opaque shape with holes, reaching past the bitmap's top left
    // corner, casts a blurred shadow at a fractional offset. Moved by a few
    // pixels, it gives the same picture moved by as much, whichever parts
    // of the bitmap it hides its shadow in (beyond the blur's reach of the
    // edges, where the shape is cut off).
    struct Case {
        const char* name;
        Size offset;
        double blur;
    } cases[] = {
        {"blurred, fractional offset", {2.5, 3.25}, 8},
        {"blurred, no offset", {0, 0}, 5},
        {"sharp", {3, -4}, 0},
    };
    constexpr int kSize = 300, kShift = 37, kEdge = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawnAt = [&](double shift) {
            return draw(
                [&](Context& context) {
                    Path shape;
                    shape.addRect({shift - 50, shift - 50, 420, 420});
                    shape.addRect({shift + 100, shift + 100, 40, 90});
                    shape.addRect({shift + 200, shift + 60, 10, 10});
                    shape.addRect({shift + 60, shift + 230, 150, 3});
                    context.setShadow(c.offset, c.blur, Color::rgba(0, 0, 0.5, 0.6));
                    context.setFillColor(Color::red());
                    context.fill(shape, FillRule::EvenOdd);
                },
                {kSize, kSize});
        };
        auto still = drawnAt(0), moved = drawnAt(kShift);
        EXPECT_EQ(still->pixelAt(50, 50), kRed);
        const Pixel inHole = still->pixelAt(102, 150);
        EXPECT_GT(inHole.alpha, 0) << "the shadow shows in a hole";
        EXPECT_LT(inHole.alpha, 255);
        for (int y = kEdge; y < kSize - kShift; ++y)
            for (int x = kEdge; x < kSize - kShift; ++x)
                ASSERT_EQ(still->pixelAt(x, y), moved->pixelAt(x + kShift, y + kShift)) << x << ", " << y;
    }
}

TEST(ContextTest, AShadowTooFaintForOneLevelLeavesTheBitmapAsWithoutIt) {
    const auto drawn = [](std::optional<Color> shadow) {
        return draw([&](Context& c) {
            c.setShadow({3, 3}, 2, shadow);
            c.setFillColor(Color::red());
            c.fill({4, 4, 8, 8});
        });
    };
    auto without = drawn(std::nullopt);
    for (double alpha : {0.0, 0.4 / 255, 0.49 / 255}) {
        auto faint = drawn(Color::rgba(0, 0, 0, alpha));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) ASSERT_EQ(faint->pixelAt(x, y), without->pixelAt(x, y)) << alpha;
    }
    auto oneLevel = drawn(Color::rgba(0, 0, 0, 1.0 / 255));
    int changed = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) changed += oneLevel->pixelAt(x, y) != without->pixelAt(x, y);
    EXPECT_GT(changed, 0) << "a shadow of one level shows";
}

TEST(ContextTest, ShadowsBeyondAnySurfaceLeaveTheDrawingAndTheContextIntact) {
    struct Case {
        const char* name;
        Size offset;
        double blur;
    } cases[] = {
        {"blur wider than any surface", {0, 0}, 20000},
        {"blur out of int's range", {0, 0}, 1e30},
        {"infinite blur", {0, 0}, INFINITY},
        {"offsets out of int's range", {1e30, -1e30}, 2},
        {"offset that is no number", {NAN, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = draw([&](Context& context) {
            context.setShadow(c.offset, c.blur, Color::black());
            context.setFillColor(Color::red());
            context.fill({2, 2, 6, 6});
            context.setShadow({0, 0}, 0, std::nullopt);
            context.setFillColor(Color::blue());
            context.fill({12, 12, 6, 6});
        });
        EXPECT_EQ(image->pixelAt(4, 4), kRed);
        EXPECT_EQ(image->pixelAt(14, 14), kBlue) << "drawn after the shadow";
    }
}

TEST(ContextTest, PNGDataHoldsTheBitmapAsTheImageGivesIt) {
    // An odd width, half-transparent and opaque pixels, and an opaque bitmap.
    ImageContext canvas({37, 21}, false, 1);
    canvas.context().setFillColor(Color::rgba(1, 0, 0, 0.5));
    canvas.context().fill({3, 3, 10, 10});
    canvas.context().setFillColor(Color::blue());
    canvas.context().fill({20, 5, 10, 10});
    ImageContext opaque({5, 3}, true, 1);
    for (const ImageContext* c : {&canvas, &opaque}) {
        const auto image = c->image();
        const auto png = c->pngData();
        ASSERT_TRUE(image && png);
        const auto decoded = Image::fromData(*png);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->pixelWidth(), image->pixelWidth());
        ASSERT_EQ(decoded->pixelHeight(), image->pixelHeight());
        for (int y = 0; y < image->pixelHeight(); ++y)
            for (int x = 0; x < image->pixelWidth(); ++x)
                ASSERT_EQ(decoded->pixelAt(x, y), image->pixelAt(x, y)) << x << ", " << y;
    }
}

// ---- Images and patterns

TEST(ContextTest, DrawImageCopiesPixelsAndTintsTemplates) {
    Image image = stripe();
    auto drawn = draw([&](Context& c) {
        c.drawImage(image, {0, 0, 4, 1});
        c.setFillColor(Color::green());
        c.drawImage(*image.withRenderingMode(ImageRenderingMode::AlwaysTemplate), {0, 2, 4, 1});
        c.setInterpolationQuality(InterpolationQuality::None);
        c.drawImage(image, {0, 4, 8, 2}); // doubled
    });
    for (int x = 0; x < 4; ++x) EXPECT_EQ(drawn->pixelAt(x, 0), image.pixelAt(x, 0)) << x;
    EXPECT_EQ(drawn->pixelAt(1, 2), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(drawn->pixelAt(2, 2), (Pixel{0, 255, 0, 128}));
    EXPECT_EQ(drawn->pixelAt(3, 2), kTransparent);
    EXPECT_EQ(drawn->pixelAt(3, 5), kBlue);
    EXPECT_EQ(drawn->pixelAt(4, 4), image.pixelAt(2, 0));
}

TEST(ContextTest, FillPatternsTileTheImageFromTheOrigin) {
    Image checker(2, 2, {0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000}, 2); // one point at scale 2
    auto image = ImageContext::render(
        {4, 4},
        [&](Context& c) {
            c.setFillPattern(std::make_shared<Image>(checker));
            c.fill({0, 0, 4, 4});
        },
        false, 2);
    EXPECT_EQ(image->pixelAt(0, 0), kRed);
    EXPECT_EQ(image->pixelAt(1, 0), kBlue);
    EXPECT_EQ(image->pixelAt(2, 0), kRed);
    EXPECT_EQ(image->pixelAt(7, 7), kRed);
    EXPECT_EQ(image->pixelAt(6, 7), kBlue);
}
