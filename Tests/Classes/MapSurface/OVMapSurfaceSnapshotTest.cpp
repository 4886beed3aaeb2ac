/*
 * Builds a small floor plan in a window, draws four overlays on it, moves the map to a rectangle
 * and compares the rendered window with a stored image. The overlay view is a child of the floor
 * and has the floor's bounds, so overlay points and room frames share one coordinate system.
 * Stroke widths depend on the zoom, so the zoom is handed to the overlay view before anything is
 * rendered.
 */
#include "Classes/MapSurface/OVMapScrollView.h"
#include "Classes/MapSurface/OVOverlayView.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <memory>

using graphics::Color;
using graphics::Rect;

namespace {

class OVMapSurfaceSnapshotTest : public uitests::AnimationTestFixture {};

// A floor of 300 × 300 map points: four rooms about two crossing corridors.
std::shared_ptr<ui::View> floorPlan() {
    auto floor = std::make_shared<ui::View>(Rect{0, 0, 300, 300});
    floor->setBackgroundColor(Color{0.94, 0.93, 0.90, 1});
    const Rect rooms[] = {{20, 20, 110, 100}, {170, 20, 110, 100}, {20, 180, 110, 100}, {170, 180, 110, 100}};
    for (const auto& frame : rooms) {
        auto room = std::make_shared<ui::View>(frame);
        room->setBackgroundColor(Color{0.82, 0.86, 0.92, 1});
        room->layer()->setBorderWidth(2);
        room->layer()->setBorderColor(Color{0.45, 0.47, 0.52, 1});
        floor->addSubview(room);
    }
    return floor;
}

// Both calls pass the same flag. False keeps these overlays apart from the ones the overlay
// controller adds with true, which show up in internalOverlays().
std::shared_ptr<OVPathRenderer> addOverlay(OVOverlayView& overlays, std::shared_ptr<OVPathOverlay> overlay) {
    overlays.addOverlay(overlay, false);
    return overlays.rendererForOverlay(overlay, false);
}

} // namespace

TEST_F(OVMapSurfaceSnapshotTest, ARotatedZoomedMapWithOverlays) {
    const auto window = std::make_shared<ui::Window>(Rect{0, 0, 320, 400});
    window->setBackgroundColor(Color::white());
    window->makeKeyAndVisible();
    const auto floor = floorPlan();
    const auto overlays = std::make_shared<OVOverlayView>(floor->bounds());
    floor->addSubview(overlays);
    const auto view = OVMapScrollView::create(window->bounds(), floor);
    view->setMaximumZoomScale(2);
    window->addSubview(view);
    window->layoutIfNeeded();

    const auto room = addOverlay(*overlays, OVPathOverlay::withPolygonOfPoints({{180, 30}, {270, 30}, {270, 110}}));
    room->setFillColor(Color{1, 0.55, 0.1, 0.45});
    room->setStrokeColor(Color{0.9, 0.4, 0, 1});
    room->setLineWidth(2);
    const auto route =
        addOverlay(*overlays, OVPathOverlay::withPolylineOfPoints({{75, 235}, {75, 150}, {225, 150}, {225, 75}}));
    route->setStrokeColor(Color{0.18, 0.48, 0.74, 1});
    route->setLineWidth(6);
    route->setLineJoin(1);
    route->setLineCap(1);
    const auto beacon = addOverlay(*overlays, OVPathOverlay::withCircleOfCenter({75, 235}, 10));
    beacon->setFillColor(Color{0.2, 0.7, 0.3, 0.35});
    beacon->setStrokeColor(Color{0.1, 0.5, 0.2, 1});
    beacon->setLineWidth(3);
    const auto dashes = addOverlay(*overlays, OVPathOverlay::withPolylineOfPoints({{20, 150}, {280, 150}}));
    dashes->setStrokeColor(Color{0.3, 0.3, 0.3, 1});
    dashes->setLineWidth(1.5);
    dashes->setLineDashPattern({6, 4});

    // The 225 point square has to fit a window of 320 × 400: the width allows 320 / 225, about
    // 1.42, and the height 400 / 225, about 1.78. The smaller one wins and stays below the maximum
    // of 2, so no clamping hides the result.
    view->scrollToRect({40, 40, 225, 225}, 0.4, 2, 0);
    // The zoom is read before the clock advances, while the width check below reads it afterwards.
    // The two must agree to 1e-12: 6 / 1.4222 gives a layer width of 4.21875, which scales back to
    // 6.
    overlays->setMapZoomScale(view->zoomScale());
    window->layoutIfNeeded();
    advance(1);
    foundation::RunLoop::main().runPendingTasks();

    // Checked before the image, so a wrong zoom fails with a number instead of a picture
    // difference.
    ASSERT_NEAR(view->zoomScale(), 320.0 / 225, 1e-12);
    // The route keeps 6 screen points across at this zoom.
    EXPECT_NEAR(route->shapeLayer()->lineWidth() * view->zoomScale(), 6, 1e-12);
    const auto image = ui::Renderer(1).renderView(*window);
    ASSERT_NE(image, nullptr);
    EXPECT_SNAPSHOT(*image, "OVMapScrollView_rotated_zoomed_overlays", 8);
}
