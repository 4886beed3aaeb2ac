/*
 * Checks how an overlay view keeps two separate lists of overlays, public and internal, picked by
 * the bool passed with each call. The fixture builds a 200 by 100 view with one recording delegate
 * per list, and both delegates write to one shared log, so call order across the lists can be
 * compared. Tests add, insert or remove square overlays and read the result from the lists, the
 * log, the renderers and the sublayers of the view's layer. Overlays are matched by identity, so
 * two squares with equal corners count as different ones.
 */
#include "Classes/MapSurface/OVOverlayView.h"

#include "Tests/Platform/UI/AnimationTestFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using graphics::Point;
using graphics::Rect;

namespace {

// Hands out the renderers it was given (else none) and logs what it hears.
class RecordingDelegate : public OVOverlayViewDelegate {
public:
    explicit RecordingDelegate(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}

    std::shared_ptr<OVPathRenderer>
    overlayViewRendererForOverlay(OVOverlayView&, const std::shared_ptr<OVPathOverlay>& overlay) override {
        log.push_back(name + " renderer?");
        // Renderers are kept in the order they were asked for, so made[0] belongs to the first
        // overlay. With answerNone set nothing is stored, and made.back() is not evaluated on a
        // possibly empty vector.
        if (!answerNone) made.push_back(std::make_shared<OVPathRenderer>(overlay));
        return answerNone ? nullptr : made.back();
    }
    void overlayViewDidAddOverlayRenderers(OVOverlayView& view,
                                           const std::vector<std::shared_ptr<OVPathRenderer>>& renderers) override {
        log.push_back(name + " added " + std::to_string(renderers.size()));
        added.insert(added.end(), renderers.begin(), renderers.end());
        // By the time the delegate hears of the renderers, their layers must already hang under
        // the view's layer. back() needs a non-empty list, so the view may not report an empty
        // one.
        EXPECT_EQ(renderers.back()->layer()->superlayer(), view.layer());
    }

    std::string name;
    std::vector<std::string>& log;
    bool answerNone = false;
    std::vector<std::shared_ptr<OVPathRenderer>> made;
    // Filled from what the view reports, so it also holds default renderers that made never
    // contains.
    std::vector<std::shared_ptr<OVPathRenderer>> added;
};

class OVOverlayViewTest : public uitests::AnimationTestFixture {
protected:
    OVOverlayViewTest() {
        view->setDelegate(publicDelegate);
        view->setInternalDelegate(internalDelegate);
    }

    static std::shared_ptr<OVPathOverlay> square(double x, double y, double side) {
        auto overlay = OVPathOverlay::withPolygonOfPoints({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
        overlay->setUserInteractionEnabled(true);
        return overlay;
    }

    // Declared before the delegates because their initialisers bind a reference to it. Members are
    // destroyed in reverse order, so the log also goes after the fixture's own pointers to them.
    std::vector<std::string> log;
    std::shared_ptr<RecordingDelegate> publicDelegate = std::make_shared<RecordingDelegate>("public", log);
    std::shared_ptr<RecordingDelegate> internalDelegate = std::make_shared<RecordingDelegate>("internal", log);
    std::shared_ptr<OVOverlayView> view = std::make_shared<OVOverlayView>(Rect{0, 0, 200, 100});
};

} // namespace

TEST_F(OVOverlayViewTest, AddingAsksAndTellsTheDelegateOfTheChosenListOnce) {
    const auto a = square(0, 0, 10);
    view->addOverlay(a, false);
    view->addOverlay(a, false);
    // The lists do not know of each other: the repeated public add was dropped without a question
    // to the delegate, but the same overlay is new to the internal list and gets a second renderer
    // there. That makes two sublayers for one overlay.
    view->addOverlay(a, true);
    EXPECT_EQ(log, (std::vector<std::string>{"public renderer?", "public added 1", "internal renderer?",
                                             "internal added 1"}));
    EXPECT_EQ(view->overlays(), (std::vector<OVPathOverlayPtr>{a}));
    EXPECT_EQ(view->internalOverlays(), (std::vector<OVPathOverlayPtr>{a}));
    EXPECT_EQ(view->rendererForOverlay(a, false), publicDelegate->made[0]);
    EXPECT_EQ(view->rendererForOverlay(a, true), internalDelegate->made[0]);
    EXPECT_EQ(view->layer()->sublayers().size(), 2u);
    EXPECT_TRUE(view->needsLayout());
}

TEST_F(OVOverlayViewTest, InsertingOrdersTheListButNotTheDrawing) {
    const auto a = square(0, 0, 50);
    const auto b = square(0, 0, 50);
    const auto c = square(0, 0, 50);
    view->addOverlay(a, false);
    view->addOverlay(b, false);
    view->insertOverlay(c, 0, false);

    EXPECT_EQ(view->overlays(), (std::vector<OVPathOverlayPtr>{c, a, b}));
    // Index 0 puts c first in the list, yet its layer is the last sublayer and so is drawn on top.
    // Layers follow the order of adding, not the index.
    EXPECT_EQ(view->layer()->sublayers().back(), view->rendererForOverlay(c, false)->layer());
    // The three overlap: the first in the list wins.
    EXPECT_EQ(view->overlayAtPoint({25, 25}, 0), c);

    // An index beyond the end appends.
    const auto d = square(0, 0, 50);
    view->insertOverlay(d, 99, false);
    EXPECT_EQ(view->overlays().back(), d);
}

TEST_F(OVOverlayViewTest, ADelegateWithoutARendererGetsAClearDefaultOne) {
    publicDelegate->answerNone = true;
    const auto a = square(0, 0, 10);
    // The scale is set before the overlay exists, so the 3 read back below shows that the view
    // passes its current scale to a renderer made later.
    view->setMapZoomScale(3);
    view->addOverlay(a, false);
    const auto renderer = view->rendererForOverlay(a, false);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->overlay(), a);
    EXPECT_EQ(renderer->strokeColor(), graphics::Color::clear());
    EXPECT_EQ(renderer->fillColor(), graphics::Color::clear());
    EXPECT_EQ(renderer->mapZoomScale(), 3);
    EXPECT_EQ(publicDelegate->added, (std::vector<OVPathRendererPtr>{renderer}));
    // Clear colours do not matter to a tap: the hit test uses the overlay's shape, not what is
    // drawn.
    EXPECT_EQ(view->overlayAtPoint({5, 5}, 0), a);

    // Without any delegate as well.
    view->setDelegate({});
    const auto b = square(20, 0, 10);
    view->addOverlay(b, false);
    EXPECT_NE(view->rendererForOverlay(b, false), nullptr);
}

TEST_F(OVOverlayViewTest, RemovingTakesTheLayerAwayAndIgnoresStrangers) {
    const auto a = square(0, 0, 10);
    const auto b = square(0, 0, 10);
    view->addOverlay(a, false);
    view->addOverlay(b, false);
    // Fetched before the removal, since the view returns no renderer for the overlay afterwards.
    const auto layerOfA = view->rendererForOverlay(a, false)->layer();
    log.clear();

    // This square has the corners of a but is another object, and the next call names a in the
    // list that does not hold it. Neither may change anything.
    view->removeOverlay(square(0, 0, 10), false);
    view->removeOverlay(a, true);
    EXPECT_EQ(view->overlays().size(), 2u);

    view->removeOverlay(a, false);
    EXPECT_EQ(view->overlays(), (std::vector<OVPathOverlayPtr>{b}));
    EXPECT_EQ(view->rendererForOverlay(a, false), nullptr);
    EXPECT_EQ(layerOfA->superlayer(), nullptr);
    EXPECT_EQ(view->layer()->sublayers().size(), 1u);
    // Removing is silent: the delegate gets no call, neither for the real removal nor for the two
    // ignored ones.
    EXPECT_TRUE(log.empty());
}

TEST_F(OVOverlayViewTest, TapsFindPublicOverlaysOnly) {
    const auto hidden = square(0, 0, 100);
    view->addOverlay(hidden, true);
    EXPECT_EQ(view->overlayAtPoint({5, 5}, 0), nullptr);

    const auto untappable = square(0, 0, 100);
    untappable->setUserInteractionEnabled(false);
    const auto tappable = square(0, 0, 100);
    view->addOverlay(untappable, false);
    view->addOverlay(tappable, false);
    EXPECT_EQ(view->overlayAtPoint({5, 5}, 0), tappable);
    // x 150 is still inside the 200 wide view but past the squares, which end at x 100.
    EXPECT_EQ(view->overlayAtPoint({150, 5}, 0), nullptr);
}

TEST_F(OVOverlayViewTest, ANewZoomScaleReachesPublicRenderersBeforeInternalOnes) {
    const auto early = square(0, 0, 1);
    view->addOverlay(early, false);
    EXPECT_EQ(view->rendererForOverlay(early, false)->mapZoomScale(), 0);
    view->addOverlay(square(0, 0, 1), true);
    view->addOverlay(square(0, 0, 1), false);

    // Each renderer's width shows when it heard of the scale.
    std::vector<OVPathRendererPtr> all = publicDelegate->made;
    all.insert(all.end(), internalDelegate->made.begin(), internalDelegate->made.end());
    // The scale is still 0, so the layers keep their own width for now. Setting the scale to 2
    // then gives 8 / 2 = 4 on each.
    for (const auto& renderer : all) renderer->setLineWidth(8);
    view->setMapZoomScale(2);
    for (const auto& renderer : all) EXPECT_EQ(renderer->shapeLayer()->lineWidth(), 4);

    // The same scale again touches no renderer.
    for (const auto& renderer : all) renderer->setLineWidth(16);
    view->setMapZoomScale(2);
    for (const auto& renderer : all) EXPECT_EQ(renderer->mapZoomScale(), 2);
    for (const auto& renderer : all) EXPECT_EQ(renderer->shapeLayer()->lineWidth(), 8);
}

TEST_F(OVOverlayViewTest, LayoutSizesEveryRendererLayerAndItsMaskToTheView) {
    const auto a = square(0, 0, 10);
    const auto b = square(0, 0, 10);
    view->addOverlay(a, false);
    view->addOverlay(b, true);
    // The gradient layer replaces the shape layer among the sublayers and takes it as its mask. A
    // mask is not a sublayer, so the loop below cannot reach it and its frame is checked
    // separately.
    view->rendererForOverlay(b, true)->setHasGradient(true);
    view->layoutIfNeeded();

    for (const auto& layer : view->layer()->sublayers()) EXPECT_EQ(layer->frame(), (Rect{0, 0, 200, 100}));
    const auto gradient = view->rendererForOverlay(b, true)->gradientLayer();
    ASSERT_NE(gradient->mask(), nullptr);
    EXPECT_EQ(gradient->mask()->frame(), (Rect{0, 0, 200, 100}));
}

TEST_F(OVOverlayViewTest, TouchesAlwaysPassThrough) {
    const auto a = square(0, 0, 100);
    view->addOverlay(a, false);
    // The point lies on a tappable overlay, but the view still never offers itself as the touched
    // view. Taps on overlays are looked up with overlayAtPoint instead.
    EXPECT_EQ(view->hitTest({5, 5}, nullptr), nullptr);
    EXPECT_EQ(view->hitTest({500, 500}, nullptr), nullptr);
}
