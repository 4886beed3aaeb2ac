#include "Platform/UI/Layers/BackdropLayer.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Layers/Compositor.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using graphics::Color;
using graphics::Image;
using graphics::Rect;
using ui::BackdropLayer;
using ui::Layer;
using ui::LayerPtr;

namespace {

constexpr double kRadius = 4;

class BackdropLayerTest : public ::testing::Test {
protected:
    static LayerPtr makeLayer(const Rect& frame, Color background) {
        auto layer = std::make_shared<Layer>();
        layer->setFrame(frame);
        layer->setBackgroundColor(background);
        return layer;
    }
    // 80 × 60 points, black on the left half and white on the right: a
    // sharp edge at x = 40.
    static LayerPtr edgeGround() {
        const auto root = makeLayer({0, 0, 80, 60}, Color::black());
        root->addSublayer(makeLayer({40, 0, 40, 60}, Color::white()));
        return root;
    }
    static std::shared_ptr<BackdropLayer> makeBackdrop(const Rect& frame) {
        auto backdrop = std::make_shared<BackdropLayer>();
        backdrop->setFrame(frame);
        backdrop->setBlurRadius(kRadius);
        return backdrop;
    }
    // How many pixels of row `y` from x0 to x1 (pixels) lie strictly
    // between black and white, by more than 5 %: the width of the edge.
    static int edgeWidth(const Image& image, int y, int x0, int x1) {
        int width = 0;
        for (int x = x0; x < x1; ++x) {
            const int red = image.pixelAt(x, y).red;
            if (red > 13 && red < 242) ++width;
        }
        return width;
    }
    // The largest difference of any channel over a rectangle of pixels.
    static int largestDifference(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
        int largest = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto p = a.pixelAt(x, y), q = b.pixelAt(x, y);
                for (const int d : {p.red - q.red, p.green - q.green, p.blue - q.blue, p.alpha - q.alpha})
                    largest = std::max(largest, std::abs(d));
            }
        return largest;
    }

private:
    ui::Layer::EngineScope noEngine_{nullptr};
};

// The blur works in the pixels of the picture: at any scale the edge beneath
// spreads over at least the radius, and the edge outside the layer stays sharp.
TEST_F(BackdropLayerTest, ASharpEdgeBeneathBecomesAGradientAtLeastTheRadiusWide) {
    for (const double scale : {1.0, 2.0, 3.0}) {
        const auto root = edgeGround();
        root->addSublayer(makeBackdrop({10, 10, 60, 30}));
        const auto image = ui::Renderer(scale).renderLayer(*root);
        const int inside = int(25 * scale), outside = int(50 * scale);
        EXPECT_GE(edgeWidth(*image, inside, 0, image->pixelWidth()), int(kRadius * scale)) << "scale " << scale;
        EXPECT_LE(edgeWidth(*image, outside, 0, image->pixelWidth()), 1) << "scale " << scale;
        // Far from the edge the ground shows as it is.
        EXPECT_EQ(image->pixelAt(int(12 * scale), inside).red, 0) << "scale " << scale;
        EXPECT_EQ(image->pixelAt(int(68 * scale), inside).red, 255) << "scale " << scale;
        EXPECT_EQ(image->pixelAt(int(40 * scale), inside).alpha, 255) << "scale " << scale;
    }
}

// Beyond the edge of the picture its edge pixels go on, so that a band
// along it blurs as much there as anywhere: across an edge of the ground,
// the line at the picture's edge shows what the middle of the band shows.
TEST_F(BackdropLayerTest, AtTheEdgeOfThePictureItsEdgePixelsGoOn) {
    const struct {
        Rect band;
        bool rows;     // the band runs along rows (top or bottom) rather than columns
        int edge, mid; // the line at the picture's edge and one in the band's middle, pixels at 2x
    } cases[] = {
        {{0, 0, 80, 12}, true, 0, 12},
        {{0, 48, 80, 12}, true, 119, 107},
        {{0, 0, 12, 60}, false, 0, 12},
        {{68, 0, 12, 60}, false, 159, 147},
    };
    for (const auto& c : cases) {
        // Across the band: an edge of black and white.
        const auto root = makeLayer({0, 0, 80, 60}, Color::black());
        root->addSublayer(makeLayer(c.rows ? Rect{40, 0, 40, 60} : Rect{0, 30, 80, 30}, Color::white()));
        root->addSublayer(makeBackdrop(c.band));
        const auto image = ui::Renderer(2).renderLayer(*root);
        int largest = 0;
        for (int i = 0; i < (c.rows ? 160 : 120); ++i) {
            const auto atEdge = c.rows ? image->pixelAt(i, c.edge) : image->pixelAt(c.edge, i);
            const auto inMiddle = c.rows ? image->pixelAt(i, c.mid) : image->pixelAt(c.mid, i);
            largest = std::max(largest, std::abs(atEdge.red - inMiddle.red));
        }
        EXPECT_LE(largest, 1) << c.band.origin.x << "," << c.band.origin.y;
    }
}

// Drawn in a group (it fades, or an ancestor fades or casts a shadow), the
// backdrop still blurs what the group is drawn on.
TEST_F(BackdropLayerTest, InAGroupTheBackdropIsWhatTheGroupIsDrawnOver) {
    const auto render = [](const std::function<void(Layer & holder, Layer & backdrop)>& change) {
        const auto root = edgeGround();
        const auto holder = std::make_shared<Layer>();
        holder->setFrame({10, 10, 60, 30});
        const auto backdrop = makeBackdrop({0, 0, 60, 30});
        backdrop->setBackgroundColor(Color::red().withAlpha(0.2));
        holder->addSublayer(backdrop);
        root->addSublayer(holder);
        change(*holder, *backdrop);
        return ui::Renderer(2).renderLayer(*root);
    };
    const auto alone = render([](Layer&, Layer&) {});
    const struct {
        const char* group;
        std::function<void(Layer&, Layer&)> change;
    } cases[] = {
        {"its own opacity", [](Layer&, Layer& backdrop) { backdrop.setOpacity(0.999); }},
        {"an ancestor's opacity", [](Layer& holder, Layer&) { holder.setOpacity(0.999); }},
        {"an ancestor's shadow",
         [](Layer& holder, Layer&) {
             holder.setShadowOpacity(1);
             holder.setShadowOffset({0, 40});
             holder.setShadowRadius(0);
         }},
    };
    for (const auto& group : cases) {
        const auto grouped = render(group.change);
        EXPECT_LE(largestDifference(*grouped, *alone, 20, 20, 140, 80), 1) << group.group;
    }
}

// The compositor draws again only what changed, yet each frame shows the
// blur of what now lies beneath, whether the change is under the layer,
// only within the blur's reach around it, or over it.
TEST_F(BackdropLayerTest, EachFrameBlursWhatLiesBeneathNow) {
    const auto root = edgeGround();
    const auto under = makeLayer({30, 20, 4, 4}, Color::red());
    const auto near = makeLayer({4, 44, 4, 4}, Color::green());
    const auto backdrop = makeBackdrop({10, 10, 60, 30});
    const auto over = makeLayer({20, 5, 4, 4}, Color::blue());
    root->addSublayer(under);
    root->addSublayer(near);
    root->addSublayer(backdrop);
    backdrop->addSublayer(over);
    ui::Compositor compositor(2);
    const std::vector<std::pair<std::string, std::function<void()>>> changes{
        {"first frame", [] {}},
        {"under it",
         [&] {
             under->setPosition({50, 26});
         }},
        {"within reach",
         [&] {
             near->setPosition({6, 47});
         }},
        {"over it", [&] { over->setBackgroundColor(Color::white()); }},
        {"the radius", [&] { backdrop->setBlurRadius(2 * kRadius); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        ASSERT_TRUE(compositor.renderLayer(*root));
        const auto expected = ui::Renderer(2).renderLayer(*root);
        EXPECT_EQ(Image::maxChannelDifference(*compositor.image(), *expected), 0) << what;
    }
    near->setPosition({-20, -20});
    ASSERT_TRUE(compositor.renderLayer(*root));
    const double reach = backdrop->reach(2) / 2.0;
    const Rect read = Rect{10, 10, 60, 30}.insetBy(-reach, -reach).intersection(root->bounds());
    EXPECT_TRUE(compositor.lastDamage().containsRect(read)) << "a change within reach draws all that the blur reads";
}

// The blur is kept while the same pixels lie beneath.
TEST_F(BackdropLayerTest, TheLastBlurIsKeptForTheSameBackdrop) {
    const auto backdrop = makeBackdrop({0, 0, 10, 10});
    const int reach = backdrop->reach(2);
    const int side = 20 + 2 * reach;
    std::vector<std::uint32_t> pixels(std::size_t(side * side), 0xFF336699u);
    const auto first = backdrop->blurredBackdrop(pixels, side, side, 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixelWidth(), 20);
    EXPECT_EQ(first->pixelAt(10, 10).green, 0x66);
    EXPECT_EQ(backdrop->blurredBackdrop(pixels, side, side, 2), first);
    const auto copy = std::static_pointer_cast<BackdropLayer>(backdrop->presentationLayer());
    EXPECT_EQ(copy->blurredBackdrop(pixels, side, side, 2), first) << "a presentation copy shares it";

    std::fill(pixels.begin() + side * side / 2, pixels.end(), 0xFFFFFFFFu);
    const auto changed = backdrop->blurredBackdrop(pixels, side, side, 2);
    EXPECT_NE(changed, first);
    EXPECT_GT(changed->pixelAt(10, 10).green, 0x66);
    EXPECT_EQ(backdrop->blurredBackdrop(pixels, 2 * reach, side, 2), nullptr) << "nothing left to show";
}

} // namespace
