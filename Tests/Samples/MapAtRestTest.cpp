// The desktop host's map screen in its two windows (1024 × 720 at 1x and
// 640 × 420 at 2x), as the host sets it up (a search sheet at the bottom,
// the host's friend and tag on the ground floor): what the map shows at
// rest as the window changes size, and where a chosen marker lands when its
// sheet comes up over the map.

#include "Classes/Annotations/OVAnnotationManager.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Live/OVFriend.h"
#include "Classes/Live/OVSharingSession.h"
#include "Classes/Live/OVTag.h"
#include "Classes/MapSurface/OVMapContentView.h"
#include "Classes/MapSurface/OVMapScrollView.h"
#include "Classes/MapView/OVMapControlsView.h"
#include "Classes/MapView/OVMapView.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Samples/DesktopHost/DesktopMapScreen.h"
#include "Tests/Classes/MapView/MapViewFixture.h"
#include "Tests/Samples/RecordingDesktopScreen.h"
#include "controls/Controls/OVDVerticalSegmentedControl/OVDVerticalSegmentedControl.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <string>

namespace {

using Screen = desktoptests::RecordingDesktopScreen;

struct WindowAt {
    graphics::Size size;
    double scale;
    graphics::Size smaller; // a size the user drags it to
};

class MapAtRest : public mapviewtests::MapViewFixture, public testing::WithParamInterface<WindowAt> {
protected:
    static constexpr double kUnits = samples::SampleBuilding::UnitsPerMeter;

    MapAtRest() {
        display_->setScale(GetParam().scale);
        window = std::make_shared<ui::Window>(graphics::Rect{{0, 0}, GetParam().size});
    }
    void SetUp() override {
        MapViewFixture::SetUp();
        mapView->removeFromSuperview();
        screen = std::make_shared<Screen>([](const std::string&) {}, host);
        // As the host has it: the ground floor first, a search sheet kept up.
        screen->setDisplaysSearchSheet(true);
        mapView = screen->mapView();
        mapView->setMapKey(map("floor-1"));
        window->setRootViewController(screen);
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(
            [&] { return host->finished > 0 && !host->placemarkLoads.empty(); }, EventDeadline))
            << "the ground floor did not load with its placemarks";
        addFriendAndTag();
        settleAll();
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        screen.reset();
        MapViewFixture::TearDown();
    }

    // The host's friend in the open space and its tag (the microscope) in the lab.
    void addFriendAndTag() {
        const foundation::Date now = foundation::Clock::current()->now();
        const auto ada = besidePlace("Open space", 3);
        ada_ = OVFriend::friendWithJSON({{"id", "ada"},
                                         {"full_name", "Ada Park"},
                                         {"map_id", "floor-1"},
                                         {"app_id", "venue-1"},
                                         {"x", ada.x},
                                         {"y", ada.y},
                                         {"timestamp", OVSharingSession::dateFormatter().stringFromDate(now)},
                                         {"sharing", false}});
        ASSERT_TRUE(ada_);
        screen->addHostAnnotation("floor-1", ada_, desktop::DesktopMapScreen::Marker::Kit);
        const auto lab = besidePlace("Lab", 2);
        const foundation::JSON location = {
            {"x", lab.x}, {"y", lab.y}, {"map_id", "floor-1"}, {"location_id", "venue-1"}};
        microscope_ = OVTag::tagWithJSON({{"mac", "C0:FF:EE:10:00:07"},
                                          {"name", "Microscope"},
                                          {"calculations", {{"default", {{"location", location}, {"timestamp", 0}}}}}});
        ASSERT_TRUE(microscope_);
        screen->addHostAnnotation("floor-1", microscope_, desktop::DesktopMapScreen::Marker::Kit);
    }
    graphics::Point besidePlace(const std::string& name, double dx) const {
        for (const auto& placemark : service.building().placemarks())
            if (placemark.value("name", "") == name && placemark.value("map", "") == "floor-1")
                return {(placemark.value("x", 0.0) + dx) * kUnits, placemark.value("y", 0.0) * kUnits};
        ADD_FAILURE() << "no place " << name;
        return {};
    }
    OVAnnotationPtr placemark(const std::string& name) const {
        for (const auto& annotation : mapView->placemarks())
            if (annotation->name() == name) return annotation;
        ADD_FAILURE() << "no placemark " << name;
        return nullptr;
    }
    // Sheets, moves and layouts run to their ends.
    void settleAll() {
        for (int i = 0; i < 4; ++i) settle();
    }

    const std::shared_ptr<OVMapScrollView>& scrollView() const { return mapView->contentView()->scrollView(); }
    // The zoom that shows the whole plan in the map's room at its size.
    double wholeFloorZoom() const { return scrollView()->scrollView()->minimumZoomScale(); }
    // Where a map point shows, in window points.
    graphics::Point inWindow(graphics::Point mapPoint) const {
        return mapView->convertMapPointToView(mapPoint, nullptr);
    }
    // The plan's frame in the window.
    graphics::Rect planInWindow() const {
        const auto surface = mapView->contentView()->surfaceView();
        return surface->convertRectToView(surface->bounds(), nullptr);
    }
    graphics::Rect mapInWindow() const {
        const auto& content = mapView->contentView();
        return content->convertRectToView(content->bounds(), nullptr);
    }
    // The top of the sheet on screen, in window points.
    double sheetTop() const {
        const auto sheet = screen->bottomSheetViewController();
        if (!sheet) return window->bounds().maxY();
        return sheet->view()->convertPointToView({0, 0}, nullptr).y;
    }
    void resizeTo(graphics::Size size) {
        window->transitionToSize(size, std::nullopt, false);
        settleAll();
    }
    // Whether the point lies in the map's part of the window that nothing
    // covers: in the map, above the sheet, `margin` points inside.
    ::testing::AssertionResult inClearView(graphics::Point point, double margin) const {
        const graphics::Rect map = mapInWindow();
        const double bottom = std::min(map.maxY(), sheetTop());
        if (point.x >= map.minX() + margin && point.x <= map.maxX() - margin && point.y >= map.minY() + margin &&
            point.y <= bottom - margin)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at " << point.x << "," << point.y << ", outside " << map.minX()
                                             << "..." << map.maxX() << " x " << map.minY() << "..." << bottom;
    }

    // The box a marker is drawn in, in window points.
    graphics::Rect markerInWindow(const OVAnnotationPtr& annotation) const {
        const auto view = mapView->viewForAnnotation(annotation);
        if (!view) {
            ADD_FAILURE() << "no marker drawn";
            return {};
        }
        return view->convertRectToView(view->bounds(), nullptr);
    }
    // Whether the whole box lies in the map's part of the window that
    // nothing covers.
    ::testing::AssertionResult wholeInClearView(const graphics::Rect& box) const {
        const graphics::Rect map = mapInWindow();
        const double bottom = std::min(map.maxY(), sheetTop());
        const double slack = 0.5;
        if (box.minX() >= map.minX() - slack && box.maxX() <= map.maxX() + slack && box.minY() >= map.minY() - slack &&
            box.maxY() <= bottom + slack)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << box.description() << " reaches out of " << map.minX() << "..."
                                             << map.maxX() << " x " << map.minY() << "..." << bottom;
    }
    // Whether the box lies in the map's part of the window that nothing
    // covers with `clearance` points around it, or, along a side too short
    // for that, in its middle.
    ::testing::AssertionResult clearInView(const graphics::Rect& box, double clearance) const {
        const graphics::Rect map = mapInWindow();
        const double bottom = std::min(map.maxY(), sheetTop());
        const auto clear = [&](double min, double max, double low, double high) {
            const double margin = std::min(clearance, (high - low - (max - min)) / 2) - 0.5;
            return min >= low + margin && max <= high - margin;
        };
        if (clear(box.minX(), box.maxX(), map.minX(), map.maxX()) && clear(box.minY(), box.maxY(), map.minY(), bottom))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << box.description() << " is not " << clearance << " pt inside " << map.minX() << "..." << map.maxX()
               << " x " << map.minY() << "..." << bottom;
    }

    graphics::Screen::Scope display_;
    std::shared_ptr<Screen> screen;
    OVAnnotationPtr ada_;
    OVAnnotationPtr microscope_;
};

// At rest the map shows the whole ground floor; it does again after the
// window is made smaller and larger, and with a selection's sheet up.
TEST_P(MapAtRest, EveryResizeFitsTheWholeFloorAgain) {
    const auto whole = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_NEAR(mapView->zoomScale(), wholeFloorZoom(), 1e-6);
        const graphics::Rect plan = planInWindow(), room = mapInWindow();
        EXPECT_GE(plan.minX(), room.minX() - 0.5) << plan.description() << " in " << room.description();
        EXPECT_LE(plan.maxX(), room.maxX() + 0.5) << plan.description() << " in " << room.description();
        EXPECT_GE(plan.minY(), room.minY() - 0.5) << plan.description() << " in " << room.description();
        EXPECT_LE(plan.maxY(), room.maxY() + 0.5) << plan.description() << " in " << room.description();
    };
    whole("at first");
    resizeTo(GetParam().smaller);
    whole("smaller");
    resizeTo(GetParam().size);
    whole("back to its size");

    // Chosen at rest, the entrance's sheet comes up: the map still rests at
    // the whole floor's zoom after a resize, the entrance clear of the sheet.
    const auto entrance = placemark("Main entrance");
    mapView->selectAnnotation(entrance, true);
    settleAll();
    ASSERT_EQ(screen->sheetDescription(), "Main entrance");
    resizeTo(GetParam().smaller);
    EXPECT_NEAR(mapView->zoomScale(), wholeFloorZoom(), 1e-6) << "smaller with a selection";
    EXPECT_TRUE(inClearView(inWindow(entrance->point()), 8));
}

// Zoomed in by the user, the map keeps its zoom and the point in its middle
// through a resize; a selected marker stays in view.
TEST_P(MapAtRest, AResizeKeepsTheUsersZoomAndMiddleAndTheSelectionInView) {
    const auto inner = scrollView()->scrollView();
    const double zoom = wholeFloorZoom() * 1.8;
    inner->setZoomScale(zoom);
    scrollView()->adjustScrollViewContentInset();
    settleAll();
    const graphics::Rect map = mapInWindow();
    const graphics::Point middle{map.midX(), map.midY()};
    const graphics::Point centre = mapView->convertPointToMapPoint(middle, nullptr);

    resizeTo(GetParam().smaller);
    EXPECT_NEAR(mapView->zoomScale(), zoom, 1e-6) << "the user's zoom";
    const graphics::Rect smaller = mapInWindow();
    const graphics::Point now = inWindow(centre);
    EXPECT_NEAR(now.x, smaller.midX(), 1) << "the same point in the middle";
    EXPECT_NEAR(now.y, smaller.midY(), 1);

    // A marker near the plan's right-hand end, chosen at the larger size,
    // stays in view as the window shrinks.
    resizeTo(GetParam().size);
    const auto lab = placemark("Lab");
    mapView->selectAnnotation(lab, true);
    settleAll();
    ASSERT_TRUE(inClearView(inWindow(lab->point()), 0)) << "the chosen marker in view to begin with";
    resizeTo(GetParam().smaller);
    EXPECT_NEAR(mapView->zoomScale(), zoom, 1e-6) << "the user's zoom";
    EXPECT_TRUE(inClearView(inWindow(lab->point()), 8));
}

// The sheet of a chosen friend, tag or room comes up over the map; the
// marker lands, whole, in the part of the map it leaves clear (the friend's
// disc, drawn large while chosen, reaches well below its point).
TEST_P(MapAtRest, AChosenMarkerLandsAboveItsSheet) {
    for (const auto& chosen : {ada_, microscope_, placemark("Main entrance")}) {
        const std::string name = chosen->title().value_or(std::nullopt).value_or("?");
        SCOPED_TRACE(name);
        mapView->selectAnnotation(chosen, true);
        settleAll();
        ASSERT_EQ(screen->sheetDescription(), name);
        EXPECT_LT(sheetTop(), mapInWindow().maxY()) << "the sheet comes over the map";
        EXPECT_TRUE(inClearView(inWindow(chosen->point()), 16));
        EXPECT_TRUE(wholeInClearView(markerInWindow(chosen)));
        mapView->deselectAnnotationAnimated(true);
        settleAll();
    }
}

// Chosen at rest, a marker stays whole in view, the few points the map
// keeps clear around it inside the window's edges and above its sheet, as
// the window changes size: the floor is shown whole again and the marker
// moved. Office B, at the plan's top, is drawn larger once a wider window
// brings the whole floor closer (at 2x), its pin reaching above its point
// further than the room kept for markers at the plan's edges; the friend's
// disc, far larger than a pin, and the tag go where the user drags the
// window smaller.
TEST_P(MapAtRest, AChosenMarkerStaysWholeInViewThroughAResize) {
    const std::pair<OVAnnotationPtr, graphics::Size> cases[] = {
        {placemark("Office B"), {1024, 500}}, {ada_, GetParam().smaller}, {microscope_, GetParam().smaller}};
    for (const auto& [chosen, size] : cases) {
        const std::string name = chosen->title().value_or(std::nullopt).value_or("?");
        SCOPED_TRACE(name);
        mapView->selectAnnotation(chosen, true);
        settleAll();
        ASSERT_EQ(screen->sheetDescription(), name);
        resizeTo(size);
        EXPECT_NEAR(mapView->zoomScale(), wholeFloorZoom(), 1e-6);
        EXPECT_TRUE(clearInView(markerInWindow(chosen), OVMapScrollView::kKeptMarkerClearance));
        mapView->deselectAnnotationAnimated(true);
        settleAll();
        resizeTo(GetParam().size);
    }
}

// The map picker's sheet comes up over half the map: the floor shown whole
// is shown whole in the room above it, never zoomed in, and no room is kept
// for the floor's name, hidden while the picker shows; with the picker gone
// the map rests as before.
TEST_P(MapAtRest, TheMapPickerKeepsTheWholePlanClearOfItsSheet) {
    const double resting = mapView->zoomScale();
    const auto& strip = mapView->controlsView()->mapSegmentedControls();
    ASSERT_TRUE(strip);
    strip->segmentButtonTapped(strip->segmentButtons().front());
    settleAll();
    ASSERT_EQ(screen->sheetDescription(), "OVMapPickerViewController");
    EXPECT_LE(mapView->zoomScale(), resting + 1e-6) << "never closer than the map rested";
    EXPECT_NEAR(mapView->zoomScale(), wholeFloorZoom(), 1e-6) << "the whole floor in the room left";
    const graphics::Rect plan = planInWindow();
    const graphics::Rect map = mapInWindow();
    EXPECT_LE(plan.maxY(), sheetTop() + 0.5) << "the plan " << plan.description() << ", the sheet from " << sheetTop();
    EXPECT_GE(plan.minY(), map.minY() - 0.5) << "the plan " << plan.description() << " in " << map.description();
    EXPECT_EQ(scrollView()->fitInsets().bottom, OVMapView::MarkerRoom.bottom) << "room kept below the plan";

    screen->bottomSheetViewController()->closeAndRemove(true);
    settleAll();
    EXPECT_NEAR(mapView->zoomScale(), resting, 1e-6) << "the zoom the map rested at, the picker gone";
}

INSTANTIATE_TEST_SUITE_P(DesktopWindow, MapAtRest,
                         testing::Values(WindowAt{{1024, 720}, 1, {800, 560}}, WindowAt{{640, 420}, 2, {520, 340}}),
                         [](const testing::TestParamInfo<WindowAt>& info) {
                             return info.param.scale == 1 ? std::string("At1x") : std::string("At2x");
                         });

} // namespace
