// The debug menu's zoom tool over the sample location: the label follows
// the zoom level as the map is pinched, the map may be zoomed to level 25,
// and the floor picker switches its map.

#include "Classes/Diagnostics/OVZoomLevelViewController.h"
#include "Classes/MapSurface/OVMapContentView.h"
#include "Classes/MapSurface/OVMapScrollView.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Tests/Classes/MapView/MapViewFixture.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Reuses the base fixture's window and sample location, but shows the zoom tool's own map view in
// place of the fixture's.
class ZoomLevelScreen : public mapviewtests::MapViewFixture {
protected:
    void SetUp() override {
        MapViewFixture::SetUp();
        // The fixture's map view leaves the window first, so the controller's map is the one that
        // gets the touches and appears in the snapshot.
        mapView->removeFromSuperview();
        screen = OVZoomLevelViewController::create(map("floor-1"));
        EXPECT_EQ(screen->debugLabel()->text(), std::nullopt) << "empty until the map reports its area";
        window->setRootViewController(screen);
        waitForMap();
    }
    void TearDown() override {
        // The window lets go of the controller before the fixture drops its own reference, and
        // both happen before the base class tears down what they run on.
        window->setRootViewController(nullptr);
        screen.reset();
        MapViewFixture::TearDown();
    }
    void waitForMap() {
        // A failed ASSERT in a helper leaves only the helper, so the test body would still go on
        // after a timeout.
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return screen->mapView()->isMapLoaded(); },
                                                         std::chrono::seconds(20)));
        settle();
    }
    const std::shared_ptr<OVMapScrollView>& scrollView() const {
        return screen->mapView()->contentView()->scrollView();
    }
    std::string expectedLabel() const {
        char text[64];
        // Worked out from the scroll view's scale at the moment of the call, so the same check
        // serves before and after a pinch.
        std::snprintf(text, sizeof text, "Zoom Level: %.2f",
                      screen->mapView()->map()->zoomLevelWithScale(scrollView()->zoomScale()));
        return text;
    }

    std::shared_ptr<OVZoomLevelViewController> screen;
};

TEST_F(ZoomLevelScreen, TheLabelFollowsTheZoomUpToLevelTwentyFive) {
    const auto floor = screen->mapView()->map();
    EXPECT_DOUBLE_EQ(scrollView()->maximumZoomScale(), floor->zoomScaleWithLevel(25));
    EXPECT_EQ(screen->debugLabel()->text(), expectedLabel());
    const std::string before = *screen->debugLabel()->text();
    EXPECT_EQ(screen->debugLabel()->frame().origin, (graphics::Point{10, 10}));

    ui::TouchSynthesis touches(window);
    touches.pinch(window->bounds().center(), 60, 180, 0.5);
    settle();
    EXPECT_NE(screen->debugLabel()->text(), before);
    EXPECT_EQ(screen->debugLabel()->text(), expectedLabel());
    EXPECT_GT(screen->debugLabel()->frame().width(), 0);
    const ui::Renderer renderer(2);
    // The first rendering makes the tiled layers ask for their tiles; the queue is then drained so
    // that the second rendering, the one compared, has them.
    renderer.renderView(*window);
    ui::TiledLayer::drainTileQueue();
    EXPECT_SNAPSHOT(*renderer.renderView(*window), "zoom-level-screen", 8);

    // At one metre per point (a tenth of the sample's map units) the level is 17.25.
    EXPECT_NEAR(floor->zoomLevelWithScale(0.1), 17.25, 0.01);
}

TEST_F(ZoomLevelScreen, ThePickedFloorIsShownAndMayBeZoomedToLevelTwentyFive) {
    // The picked map carries nothing but its key, so the controller has to load floor-2 from that.
    auto picked = std::make_shared<OVMap>();
    picked->setKey(map("floor-2"));
    screen->mapPickerDidPickMap(picked);
    waitForMap();
    EXPECT_EQ(screen->mapView()->mapKey()->identifier(), "floor-2");
    // The scale for level 25 is asked of the new map, so a limit kept from the first floor passes
    // only if both scales agree.
    EXPECT_DOUBLE_EQ(scrollView()->maximumZoomScale(), screen->mapView()->map()->zoomScaleWithLevel(25));
    EXPECT_EQ(screen->viewControllerToAddSheetToForMapView(*screen->mapView()), screen);
}

} // namespace
