// The floating map controls on a map view in a window on the manual clock,
// driven by synthetic touches: the segment strip and its location wait, the
// overview and accessible-routes buttons, the map label, the advisory
// notice, the step cards and the floor-change transition, and pictures of
// the controls' states.

#include "Classes/MapView/OVMapControlsView.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/Model/OVPointAnnotation.h"
#include "Classes/Directions/OVDirectionsControl.h"
#include "Classes/Directions/OVRouteController.h"
#include "Classes/Live/OVTag.h"
#include "Classes/Location/OVUserLocation.h"
#include "Classes/MapSurface/OVMapContentView.h"
#include "Classes/MapView/OVAnnotationController.h"
#include "Classes/MapView/OVMapButton.h"
#include "Classes/MapView/OVMapLabel.h"
#include "Classes/MapView/OVMapView.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Location/Heading.h"
#include "Platform/UI/Controllers/AlertAction.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/TraitCollection.h"
#include "Tests/Classes/Directions/DirectionsTestSupport.h"
#include "Tests/Classes/MapView/MapViewFixture.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Views/OVAdvisoryNotice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>

namespace {

using directionstests::routeOf;
using directionstests::sentRequest;
using directionstests::step;

// What the controls asked of their delegate.
struct ControlsRequests : OVMapControlsViewDelegate {
    void mapControlsViewDidSelectMapKey(OVMapControlsView&, const OVEditorKeyPtr& key) override {
        selected.push_back(key->identifier());
    }
    void mapControlsViewShowLocation(OVMapControlsView&, const OVLocationPtr& location) override {
        shown.push_back(location);
    }
    void mapControlsViewShowLocationError(OVMapControlsView&, const foundation::ErrorPtr& error) override {
        errors.push_back(error);
    }
    bool mapControlsViewWantsMapPickerForMapKey(OVMapControlsView&, const OVEditorKeyPtr& key) override {
        if (!offersPicker) return false;
        pickers.push_back(key ? key->identifier() : "(none)");
        return true;
    }
    bool offersPicker = true;
    std::vector<std::string> selected;
    std::vector<OVLocationPtr> shown;
    std::vector<foundation::ErrorPtr> errors;
    std::vector<std::string> pickers;
};

// A host that shows its own plain points with a pin of its own, a square
// of Side points.
struct PinningHost : mapviewtests::RecordingMapViewDelegate {
    static constexpr double Side = 24;
    OVAnnotationViewPtr mapViewViewForAnnotation(OVMapView& mapView, const OVAnnotationPtr& annotation) override {
        if (!dynamic_cast<const OVPointAnnotation*>(annotation.get()))
            return RecordingMapViewDelegate::mapViewViewForAnnotation(mapView, annotation);
        auto pin = std::make_shared<OVAnnotationView>(annotation, "HostPin");
        pin->setBounds({0, 0, Side, Side});
        pin->setBackgroundColor(graphics::Color::rgba(0.84, 0.45, 0.05, 1));
        return pin;
    }
};

class MapControlsTest : public mapviewtests::MapViewFixture {
protected:
    const OVMapControlsViewPtr& controls() const { return mapView->controlsView(); }
    // Takes the controls' requests away from the map view.
    void listen() { controls()->setDelegate(requests); }

    void tap(const ui::ViewPtr& view) {
        const graphics::Rect frame = view->convertRectToView(view->bounds(), nullptr);
        touches.tap({frame.midX(), frame.midY()});
        foundation::RunLoop::main().runPendingTasks();
    }
    ui::ViewPtr segment(std::size_t index) const {
        return controls()->mapSegmentedControls()->segmentButtons().at(index);
    }
    bool segmentSpins(std::size_t index) const {
        return controls()->mapSegmentedControls()->segmentButtons().at(index)->isSpinning();
    }
    void pump(double seconds) {
        advance(seconds);
        foundation::RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
    }
    graphics::Rect frameInControls(const ui::ViewPtr& view) const {
        return view->convertRectToView(view->bounds(), controls().get());
    }

    // The simulated position the editor service answers with; none: 404.
    void serveLocation(std::optional<foundation::JSON> location) {
        std::lock_guard lock(locationMutex);
        servedLocation = std::move(location);
    }
    void useSimulatedLocations() {
        service.server().on("GET", "/api/devices/simulated_location", [this](const samples::RecordedRequest&) {
            std::lock_guard lock(locationMutex);
            if (!servedLocation) return samples::Reply{.status = 404, .body = "{}"};
            return samples::Reply{.body = servedLocation->dump()};
        });
        auto config = std::make_shared<OVConfig>();
        config->setLocationProviderKind(OVLocationProviderKindSimulated);
        Orvane::configure(config);
        OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));
    }
    bool untilLocated(const std::function<bool()>& done) {
        return foundation::RunLoop::main().runUntil([&] {
            pump(0.5);
            return done();
        });
    }

    // From the west stairs down to the ground floor's exit.
    OVRoutePtr stairsDown(const char* stairsText = "Go Down the stairs") const {
        return routeOf({step("floor-2", "300,60,10,100", 30, "Walk to the stairs"),
                        step("floor-2", "10,100,10,100", 0, stairsText),
                        step("floor-1", "10,100,6,112", 4, "Walk to the exit")},
                       sentRequest({300, 60}, {6, 112}));
    }
    // Scrolls the step cards to a fractional card position.
    void scrollCardsTo(double position) {
        const auto& cards = controls()->directionsControl();
        cards->collectionView()->setContentOffset({position * cards->layout()->itemWidth(), 0});
        controls()->directionsControlDidScroll(*cards, true);
    }
    // The scale of the floor plan on screen; NaN and a failure without one.
    double mapScale() const {
        const auto& content = controls()->contentView();
        const auto scrollView = content ? content->scrollView() : nullptr;
        if (!scrollView) {
            ADD_FAILURE() << "no floor plan on screen";
            return std::nan("");
        }
        return scrollView->transform().a;
    }

    std::mutex locationMutex;
    std::optional<foundation::JSON> servedLocation;
    ui::TouchSynthesis touches{window};
    std::shared_ptr<ControlsRequests> requests = std::make_shared<ControlsRequests>();
};

TEST_F(MapControlsTest, TheStripHoldsMapLevelsAndTheLocationSegmentWhileTheUserIsShown) {
    mapView->setShowsUserLocation(false);
    const auto strip = controls()->mapSegmentedControls();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->numberOfSegments(), 1) << "map levels only";
    mapView->setShowsUserLocation(true);
    EXPECT_EQ(strip->numberOfSegments(), 2) << "current location below map levels";
    EXPECT_EQ(strip->segmentButtons()[1]->accessibilityLabel(), std::optional<std::string>("Current location"));

    mapView->setShowsMapPicker(false);
    EXPECT_EQ(strip->numberOfSegments(), 1);
    EXPECT_EQ(strip->segmentButtons()[0]->accessibilityLabel(), std::optional<std::string>("Current location"));
    mapView->setShowsLocationButton(false);
    EXPECT_TRUE(strip->isHidden()) << "no segment left: hidden, not removed";
    mapView->setShowsMapPicker(true);
    EXPECT_EQ(controls()->mapSegmentedControls(), strip);
    EXPECT_FALSE(strip->isHidden());
    EXPECT_EQ(strip->numberOfSegments(), 1);
}

// Leading and trailing constraints mirror the controls once, and a later
// layout pass keeps them there.
TEST_F(MapControlsTest, InARightToLeftLanguageTheStripMovesToTheLeft) {
    const ui::Application::Scope application;
    ui::Application::shared()->setUserInterfaceLayoutDirection(ui::UserInterfaceLayoutDirection::RightToLeft);
    show("floor-1");
    const auto strip = controls()->mapSegmentedControls();
    EXPECT_DOUBLE_EQ(frameInControls(strip).minX(), OVMapControlsView::Margin);
    controls()->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(frameInControls(strip).minX(), OVMapControlsView::Margin);
}

// The wait after a tap on the location segment: restarted by a second tap,
// ended by the kit's error, or by a fresh location while it lasts; a fresh
// location at hand is shown at once; an expired one counts as none.
TEST_F(MapControlsTest, TheLocationSegmentWaitsFiveSecondsForALocation) {
    useSimulatedLocations();
    show("floor-1");
    listen();

    tap(segment(1));
    EXPECT_TRUE(controls()->isWaitingForLocation());
    EXPECT_TRUE(segmentSpins(1)) << "the location segment's spinner, below map levels";
    pump(4);
    tap(segment(1));
    pump(4);
    EXPECT_TRUE(requests->errors.empty()) << "the second tap restarted the wait";
    pump(1.5);
    ASSERT_EQ(requests->errors.size(), 1u);
    EXPECT_EQ(requests->errors[0]->code(), 3005) << "no described error of the location manager";
    EXPECT_FALSE(segmentSpins(1));
    EXPECT_FALSE(controls()->isWaitingForLocation());

    serveLocation(foundation::JSON{{"x", 150}, {"y", 100}, {"map_id", "floor-1"}});
    ASSERT_TRUE(untilLocated([&] { return mapView->locationController()->location() != nullptr; }));
    EXPECT_TRUE(requests->shown.empty()) << "a location after the wait is not reported";
    tap(segment(1));
    ASSERT_EQ(requests->shown.size(), 1u) << "a fresh location is shown at once";
    EXPECT_EQ(requests->shown[0], mapView->locationController()->location());
    EXPECT_FALSE(controls()->isWaitingForLocation());

    serveLocation(std::nullopt);
    ASSERT_TRUE(untilLocated([&] { return mapView->locationController()->location()->isExpired(); }));
    tap(segment(1));
    EXPECT_TRUE(controls()->isWaitingForLocation()) << "an expired location counts as none";
    pump(2);
    // A fix arriving while the segment waits (as the location manager hands it on).
    auto fresh = std::make_shared<OVLocation>();
    fresh->setMapKey(mapView->mapKey());
    fresh->setPoint({160, 100});
    const auto& locations = mapView->locationController();
    locations->locationManager(*locations->locationManager(), fresh);
    ASSERT_EQ(requests->shown.size(), 2u);
    EXPECT_EQ(requests->shown[1]->point().x, 160);
    EXPECT_FALSE(segmentSpins(1));
    EXPECT_TRUE(requests->errors.size() == 1u);
}

TEST_F(MapControlsTest, TheOverviewButtonShowsOnlyForAMapWithAnOverviewAndNoRoute) {
    show("floor-2"); // where the route starts: no map switch
    listen();
    const auto venue = OVEditorKey::keyWithIdentifier(std::string("venue-1"));
    const auto annex = OVMap::mapWithJSON(
        {{"id", "annex-1"}, {"name", "Annex hall"}, {"group_name", "Annex"}, {"overview_map_id", "floor-1"}}, venue);
    controls()->setMap(annex);
    pump(0.5);
    const auto overview = controls()->overviewButton();
    EXPECT_EQ(overview->alpha(), 1);
    tap(overview);
    EXPECT_EQ(requests->selected, std::vector<std::string>{"floor-1"});

    mapView->routeController()->setRoute(stairsDown());
    pump(0.5);
    EXPECT_EQ(overview->alpha(), 0) << "never together with the accessible-routes button";
    EXPECT_EQ(controls()->accessibleButton()->alpha(), 1);
    mapView->routeController()->setRoute(nullptr);
    pump(0.5);
    EXPECT_EQ(overview->alpha(), 1);
    controls()->setShowsOverviewButton(false);
    pump(0.5);
    EXPECT_EQ(overview->alpha(), 0);
    tap(overview);
    EXPECT_EQ(requests->selected.size(), 1u) << "a transparent button takes no touch";

    const struct {
        ui::UserInterfaceSizeClass sizeClass;
        bool top, left;
    } placements[] = {{ui::UserInterfaceSizeClass::Compact, true, true},
                      {ui::UserInterfaceSizeClass::Regular, false, false}};
    for (const auto& placement : placements) {
        ui::TraitCollection traits = window->windowTraitCollection();
        traits.horizontalSizeClass = placement.sizeClass;
        window->setWindowTraitCollection(traits);
        pump(0.5);
        const graphics::Rect frame = frameInControls(overview);
        const graphics::Rect guide = controls()->contentGuide()->layoutFrame();
        EXPECT_EQ(frame.midY() < guide.midY(), placement.top);
        EXPECT_EQ(frame.midX() < guide.midX(), placement.left);
        EXPECT_DOUBLE_EQ(placement.left ? frame.minX() - guide.minX() : guide.maxX() - frame.maxX(),
                         OVMapControlsView::Margin);
    }
}

TEST_F(MapControlsTest, TheMapLabelNamesTheFloorAndKeepsClearOfTheAccessibleRoutesButton) {
    show("floor-1");
    const auto label = controls()->mapLabel();
    EXPECT_EQ(label->alpha(), 1);
    const graphics::Rect guide = controls()->contentGuide()->layoutFrame();
    EXPECT_NEAR(frameInControls(label).midX(), guide.midX(), 0.5) << "centred while nothing is in the way";

    // The route starts upstairs: the map view goes there, and names that
    // floor when its record comes from the service (on another thread, so
    // no number of clock turns waits for it).
    mapView->routeController()->setRoute(stairsDown());
    waitForPlan(*mapView);
    settle();
    ASSERT_EQ(controls()->map()->key()->identifier(), "floor-2");
    const graphics::Rect button = frameInControls(controls()->accessibleButton());
    EXPECT_LE(frameInControls(label).maxX(), button.minX() - OVMapControlsView::Margin + 0.5);

    const auto venue = OVEditorKey::keyWithIdentifier(std::string("venue-1"));
    controls()->setMap(OVMap::mapWithJSON({{"id", "x"}, {"name", ""}, {"group_name", ""}}, venue));
    pump(0.5);
    EXPECT_EQ(label->alpha(), 0) << "nothing to name";
}

TEST_F(MapControlsTest, TheLevelsSegmentAsksForAPickerAndHidesTheLabelOnlyWhenOneComes) {
    show("floor-2");
    listen();
    requests->offersPicker = false;
    tap(segment(0));
    EXPECT_TRUE(controls()->showsMapLabel()) << "no picker: the label stays";
    requests->offersPicker = true;
    tap(segment(0));
    EXPECT_EQ(requests->pickers, std::vector<std::string>{"floor-2"});
    EXPECT_FALSE(controls()->showsMapLabel());
}

// The map view as the controls' delegate: its host hears of the picker
// request, the location segment takes the map to the user's floor, and the
// accessible-routes sheet switches the preference.
TEST_F(MapControlsTest, TouchesOnTheControlsReachTheMapViewAndItsHost) {
    useSimulatedLocations();
    serveLocation(foundation::JSON{{"x", 300}, {"y", 60}, {"map_id", "floor-2"}});
    show("floor-1");
    ASSERT_TRUE(untilLocated([&] { return mapView->locationController()->location() != nullptr; }));

    tap(segment(0));
    EXPECT_EQ(host->pickerRequests, std::vector<std::string>{"floor-1"});
    tap(segment(1));
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-2") << "the user is upstairs";

    const auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    root->view()->setUserInteractionEnabled(false);
    window->bringSubviewToFront(mapView);
    mapView->routeController()->setRoute(stairsDown());
    settle();
    ASSERT_EQ(controls()->accessibleButton()->alpha(), 1);
    const bool accessible = mapView->useAccessiblePaths();
    tap(controls()->accessibleButton());
    settle();
    const auto sheet = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertControllerStyle::ActionSheet);
    ASSERT_EQ(sheet->actions().size(), 2u);
    EXPECT_EQ(sheet->actions()[0]->title(),
              std::optional<std::string>(accessible ? "Take Shortest Route" : "Take Accessible Route"));
    EXPECT_EQ(sheet->actions()[1]->style(), ui::AlertActionStyle::Cancel);
    sheet->actions()[0]->handler()(sheet->actions()[0]);
    sheet->dismissViewControllerAnimated(false, nullptr);
    settle();
    EXPECT_EQ(host->accessiblePaths, std::vector<bool>{!accessible});
    EXPECT_EQ(controls()->accessibleButton()->isSelected(), !accessible) << "the button follows the preference";
    mapView->setUseAccessiblePaths(accessible);
}

TEST_F(MapControlsTest, TheStepCardsPushTheMapDownAndSlideAwayWithTheRoute) {
    show("floor-2");
    const auto& cards = controls()->directionsControl();
    const double top = controls()->contentGuide()->layoutFrame().minY();
    mapView->routeController()->setRoute(stairsDown());
    settle();
    const double band = cards->bannerHeight();
    ASSERT_GT(band, 0);
    EXPECT_TRUE(controls()->upperDirectionControlsVisible());
    EXPECT_DOUBLE_EQ(controls()->contentGuide()->layoutFrame().minY(), top + band);
    EXPECT_DOUBLE_EQ(frameInControls(cards).minY(), top) << "the cards at the top of the safe area";

    mapView->routeController()->setDirectionsControlVisible(false);
    settle();
    EXPECT_DOUBLE_EQ(controls()->contentGuide()->layoutFrame().minY(), top) << "hidden by the route controller";
    EXPECT_LE(frameInControls(cards).maxY(), 0);
    mapView->routeController()->setDirectionsControlVisible(true);
    settle();
    EXPECT_DOUBLE_EQ(controls()->contentGuide()->layoutFrame().minY(), top + band);

    mapView->routeController()->setRoute(nullptr);
    settle();
    EXPECT_FALSE(controls()->upperDirectionControlsVisible());
    EXPECT_DOUBLE_EQ(controls()->contentGuide()->layoutFrame().minY(), top);
    EXPECT_EQ(cards->alpha(), 0);
}

TEST_F(MapControlsTest, TheBottomInsetLeavesRoomForASheet) {
    show("floor-1");
    const double bottom = controls()->contentGuide()->layoutFrame().maxY();
    controls()->setBottomContentInset(120);
    pump(0.5);
    EXPECT_DOUBLE_EQ(controls()->contentGuide()->layoutFrame().maxY(), bottom - 120);
    EXPECT_DOUBLE_EQ(frameInControls(controls()->mapLabel()).maxY(), bottom - 120 - OVMapControlsView::Margin);
}

TEST_F(MapControlsTest, TheAdvisoryNoticeTakesABandBelowTheTopUnlessBannersAreOff) {
    show("floor-1");
    const auto notice = controls()->advisoryNotice();
    const double stripTop = frameInControls(controls()->mapSegmentedControls()).minY();
    controls()->setShowsBannerMessage(false);
    controls()->showAdvisoryNotice("Reorient yourself to the directions line");
    pump(0.5);
    EXPECT_EQ(notice->alpha(), 0);
    EXPECT_FALSE(notice->text());
    controls()->setShowsBannerMessage(true);
    controls()->showAdvisoryNotice("Reorient yourself to the directions line");
    pump(0.5);
    EXPECT_EQ(notice->alpha(), 1);
    EXPECT_DOUBLE_EQ(notice->frame().height(), OVMapControlsView::AdvisoryNoticeHeight);
    EXPECT_DOUBLE_EQ(frameInControls(controls()->mapSegmentedControls()).minY(),
                     stripTop + OVMapControlsView::AdvisoryNoticeHeight)
        << "the strip moves below the band";
    controls()->hideAdvisoryNotice();
    pump(0.5);
    EXPECT_EQ(notice->alpha(), 0);
    EXPECT_DOUBLE_EQ(notice->frame().height(), 0);
}

// The watermark gives way while the notice shows, leaving its room to the
// map, and comes back, taking its room again, when the notice goes, however
// it goes: hidden by the map view, or dismissed with its own cross. The
// band goes with it, so the strip rises back to its place.
TEST_F(MapControlsTest, TheWatermarkGivesWayWhileTheNoticeShowsAndComesBackWhenItGoes) {
    show("floor-1");
    const auto& watermark = controls()->watermark();
    const auto& notice = controls()->advisoryNotice();
    ASSERT_EQ(watermark->alpha(), 1);
    const auto roomKept = [&] {
        const graphics::Rect frame = controls()->convertRectToView(watermark->frame(), controls()->contentView().get());
        const auto& kept = controls()->contentView()->controlsFrames();
        return std::find(kept.begin(), kept.end(), frame) != kept.end();
    };
    ASSERT_TRUE(roomKept());
    const double stripTop = frameInControls(controls()->mapSegmentedControls()).minY();
    const struct {
        const char* name;
        std::function<void()> removeNotice;
    } cases[] = {
        {"hidden", [&] { controls()->hideAdvisoryNotice(); }},
        {"its cross tapped", [&] { tap(notice->dismissButton()); }},
        {"dismissed", [&] { notice->dismiss(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controls()->showAdvisoryNotice("Reorient yourself to the directions line");
        pump(0.5);
        ASSERT_EQ(notice->alpha(), 1);
        EXPECT_EQ(watermark->alpha(), 0);
        EXPECT_FALSE(roomKept()) << "the map takes the watermark's room under the notice";
        c.removeNotice();
        pump(0.6);
        pump(0.5);
        EXPECT_EQ(notice->alpha(), 0);
        EXPECT_DOUBLE_EQ(notice->frame().height(), 0) << "the band goes with the notice";
        EXPECT_DOUBLE_EQ(frameInControls(controls()->mapSegmentedControls()).minY(), stripTop)
            << "the strip back in its place";
        EXPECT_EQ(watermark->alpha(), 1) << "back when the notice goes";
        EXPECT_TRUE(roomKept());
    }
}

// A notice shown again while the one dismissed with its cross fades out
// stays, with its text and its band; one hidden meanwhile goes once.
TEST_F(MapControlsTest, ANoticeShownAgainDuringTheCrosssFadeStays) {
    show("floor-1");
    const auto& notice = controls()->advisoryNotice();
    const auto& watermark = controls()->watermark();
    const std::string text = "Reorient yourself to the directions line";
    controls()->showAdvisoryNotice(text);
    pump(0.5);
    ASSERT_EQ(notice->alpha(), 1);
    tap(notice->dismissButton());
    pump(0.2);
    controls()->showAdvisoryNotice(text);
    pump(0.6);
    pump(0.5);
    EXPECT_EQ(notice->alpha(), 1) << "the notice shown again was hidden by the fade before it";
    EXPECT_EQ(notice->text(), text);
    EXPECT_DOUBLE_EQ(notice->frame().height(), 60) << "the band went from under the notice shown again";
    EXPECT_EQ(watermark->alpha(), 0);

    tap(notice->dismissButton());
    pump(0.2);
    controls()->hideAdvisoryNotice();
    pump(0.6);
    pump(0.5);
    EXPECT_EQ(notice->alpha(), 0);
    EXPECT_EQ(notice->text(), std::nullopt);
    EXPECT_DOUBLE_EQ(notice->frame().height(), 0);
    EXPECT_EQ(watermark->alpha(), 1);
}

// The map label gives way while the user's dot, or the selected marker,
// lies beneath it, keeping its room (nothing framed moves for it), and
// comes back once the map moves it clear, or the marker is no longer
// selected.
TEST_F(MapControlsTest, TheMapLabelGivesWayToTheUsersDotOrTheSelectionBeneathIt) {
    useSimulatedLocations();
    serveLocation(foundation::JSON{{"x", 150}, {"y", 100}, {"map_id", "floor-1"}});
    show("floor-1");
    ASSERT_TRUE(untilLocated([&] { return mapView->viewForAnnotation(mapView->userLocation()) != nullptr; }))
        << "the user's dot never showed";
    const auto& label = controls()->mapLabel();
    const auto& scroll = controls()->contentView()->scrollView();
    // After a fresh layout of the controls, which reports where they stand.
    const auto labelRoomKept = [&] {
        controls()->setNeedsLayout();
        controls()->layoutIfNeeded();
        const graphics::Rect frame = controls()->convertRectToView(label->frame(), controls()->contentView().get());
        const auto& kept = controls()->contentView()->controlsFrames();
        return std::find(kept.begin(), kept.end(), frame) != kept.end();
    };
    // Moves the map so that the map point `point` stands at the label's middle, or back.
    const auto bringUnderTheLabel = [&](graphics::Point point) {
        const graphics::Point at = mapView->annotationManager()->convertPointToView(point, controls().get());
        const graphics::Rect frame = label->frame();
        const graphics::Point offset = scroll->scrollView()->contentOffset();
        scroll->scrollView()->setContentOffset({offset.x + at.x - frame.midX(), offset.y + at.y - frame.midY()});
        pump(0.5);
        return offset;
    };
    ASSERT_EQ(label->alpha(), 1);
    ASSERT_TRUE(labelRoomKept());

    const graphics::Point before = bringUnderTheLabel(mapView->userLocation()->point());
    EXPECT_EQ(label->alpha(), 0) << "the user's dot beneath the label";
    EXPECT_TRUE(labelRoomKept());
    scroll->scrollView()->setContentOffset(before);
    pump(0.5);
    EXPECT_EQ(label->alpha(), 1) << "the dot clear of it";

    // Without the dot: the placemark in the middle of the floor, selected.
    serveLocation(std::nullopt);
    ASSERT_TRUE(untilLocated([&] { return mapView->viewForAnnotation(mapView->userLocation()) == nullptr; }))
        << "the stale dot never went";
    const graphics::Point middle = controls()->contentView()->surfaceView()->bounds().center();
    const auto placemarks = mapView->placemarks();
    const auto central = std::min_element(placemarks.begin(), placemarks.end(), [&](const auto& a, const auto& b) {
        return std::hypot(a->point().x - middle.x, a->point().y - middle.y) <
               std::hypot(b->point().x - middle.x, b->point().y - middle.y);
    });
    ASSERT_NE(central, placemarks.end());
    host->sheetController = std::make_shared<ui::ViewController>();
    mapView->selectAnnotation(*central, false);
    settle();
    bringUnderTheLabel((*central)->point());
    EXPECT_EQ(label->alpha(), 0) << "the selected " << (*central)->name() << " beneath the label";
    EXPECT_TRUE(labelRoomKept());
    mapView->deselectAnnotationAnimated(false);
    pump(0.5);
    EXPECT_EQ(label->alpha(), 1) << "a placemark no longer selected";
}

// The watermark gives way, as it does to the route, while a pin of a tag
// or of the host's own annotations lies beneath it, keeping its room, and
// comes back once the map moves the pin clear; a placemark beneath it
// leaves it where it is.
TEST_F(MapControlsTest, TheWatermarkGivesWayToAPinOfATagOrOfTheHostBeneathIt) {
    const auto pinning = std::make_shared<PinningHost>();
    host = pinning;
    mapView->setDelegate(pinning);
    show("floor-1");
    const auto& watermark = controls()->watermark();
    const auto& scroll = controls()->contentView()->scrollView();
    ASSERT_EQ(watermark->alpha(), 1);
    const auto roomKept = [&] {
        controls()->setNeedsLayout();
        controls()->layoutIfNeeded();
        const graphics::Rect frame = controls()->convertRectToView(watermark->frame(), controls()->contentView().get());
        const auto& kept = controls()->contentView()->controlsFrames();
        return std::find(kept.begin(), kept.end(), frame) != kept.end();
    };
    // Moves the map so that the map point `point` stands at the watermark's
    // middle; where the map stood.
    const auto bringUnderTheWatermark = [&](graphics::Point point) {
        const graphics::Point at = mapView->annotationManager()->convertPointToView(point, controls().get());
        const graphics::Rect frame = watermark->frame();
        const graphics::Point offset = scroll->scrollView()->contentOffset();
        scroll->scrollView()->setContentOffset({offset.x + at.x - frame.midX(), offset.y + at.y - frame.midY()});
        pump(0.5);
        return offset;
    };

    const auto placemarks = mapView->placemarks();
    ASSERT_FALSE(placemarks.empty());
    graphics::Point before = bringUnderTheWatermark(placemarks.front()->point());
    EXPECT_EQ(watermark->alpha(), 1) << "the placemark " << placemarks.front()->name() << " beneath it";
    scroll->scrollView()->setContentOffset(before);
    pump(0.5);

    // The host's own point, with its pin; an asset tag that the tag stream
    // brought, with the kit's pin.
    const auto lockers = std::make_shared<OVPointAnnotation>();
    lockers->setPoint({60, 150});
    lockers->setTitle(std::string("Parcel lockers"));
    mapView->addAnnotation(lockers);
    mapView->setShowsTags(true);
    const auto controller = mapView->annotationController();
    controller->tagManager()->setStreamURL("http://127.0.0.1:9/streams/v1beta1/tracking/websocket");
    const auto tag = OVTag::tagWithJSON(
        {{"mac", "AC233F000001"},
         {"calculations",
          {{"default", {{"location", {{"x", 250}, {"y", 40}, {"map_id", "floor-1"}, {"location_id", "venue-1"}}}}}}}});
    controller->tagManagerDidUpdateTag(*controller->tagManager(), tag);
    pump(0.5);
    ASSERT_NE(mapView->viewForAnnotation(lockers), nullptr) << "the host's pin never showed";
    ASSERT_NE(mapView->viewForAnnotation(tag), nullptr) << "the tag's pin never showed";
    ASSERT_EQ(watermark->alpha(), 1) << "both pins clear of the watermark";
    for (const OVAnnotationPtr& pin : std::vector<OVAnnotationPtr>{lockers, tag}) {
        SCOPED_TRACE(pin == lockers ? "the host's pin" : "the tag's pin");
        before = bringUnderTheWatermark(pin->point());
        EXPECT_EQ(watermark->alpha(), 0) << "the pin beneath the watermark";
        EXPECT_TRUE(roomKept()) << "the map keeps the watermark's room while it gives way";
        scroll->scrollView()->setContentOffset(before);
        pump(0.5);
        EXPECT_EQ(watermark->alpha(), 1) << "the pin clear of it";
    }
    mapView->setShowsTags(false);
}

// On a turned map too the watermark gives way to a host's pin beneath it,
// and it comes back however the pin goes: taken off the map, or left
// behind on the floor the map switched from.
TEST_F(MapControlsTest, TheWatermarkComesBackHoweverThePinBeneathItGoes) {
    const auto pinning = std::make_shared<PinningHost>();
    host = pinning;
    mapView->setDelegate(pinning);
    const auto lockers = std::make_shared<OVPointAnnotation>();
    lockers->setPoint({60, 150});
    lockers->setTitle(std::string("Parcel lockers"));
    const struct {
        const char* name;
        std::function<void()> pinGoes;
    } cases[] = {
        {"taken off", [&] { mapView->removeAnnotation(lockers); }},
        {"another floor", [&] { show("floor-2"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!mapView->mapKey() || mapView->mapKey()->identifier() != "floor-1") show("floor-1");
        const auto& watermark = controls()->watermark();
        const auto& scroll = controls()->contentView()->scrollView();
        mapView->addAnnotation(lockers);
        mapView->setVisibleMapRect({0, 100, 200, 200}, 0.6, false, nullptr);
        pump(0.5);
        ASSERT_NEAR(mapView->rotationAngle(), 0.6, 1e-6);
        ASSERT_NE(mapView->viewForAnnotation(lockers), nullptr) << "the host's pin never showed";
        const graphics::Point at = mapView->annotationManager()->convertPointToView(lockers->point(), controls().get());
        const graphics::Rect frame = watermark->frame();
        const graphics::Point offset = scroll->scrollView()->contentOffset();
        scroll->scrollView()->setContentOffset({offset.x + at.x - frame.midX(), offset.y + at.y - frame.midY()});
        pump(0.5);
        ASSERT_EQ(watermark->alpha(), 0) << "the pin beneath the watermark of the turned map";
        c.pinGoes();
        pump(0.5);
        EXPECT_EQ(watermark->alpha(), 1) << "the pin gone, the watermark stayed away";
        mapView->removeAnnotation(lockers);
    }
}

// Scrolling the cards across the stairs: the map fades out over half a card
// and zooms in for a step that says "Down" (case-sensitive), out otherwise;
// between steps of one map it stays as it is.
TEST_F(MapControlsTest, ScrollingTheCardsAcrossAFloorChangeFadesAndZoomsTheMap) {
    show("floor-2");
    const struct {
        const char* stairsText;
        long stepShown;
        double position;
        double alpha, scale;
    } cases[] = {
        {"Go Down the stairs", 0, 0.5, 1, 1},      // both steps upstairs
        {"Go Down the stairs", 0, 1.25, 0.5, 1.1}, // a quarter card past the stairs
        {"Go Down the stairs", 0, 1.5, 0, 1.2},
        {"go down the stairs", 0, 1.5, 0, 0.8}, // lower case counts as a step up
        {"Go Down the stairs", 2, 1.5, 0, 0.8}, // backwards across a descent
        {"Go Down the stairs", 2, 1.8, 0.6, 0.92},
    };
    for (const auto& c : cases) {
        mapView->routeController()->setRoute(stairsDown(c.stairsText));
        mapView->routeController()->setRouteStepIndex(c.stepShown);
        settle();
        // A step on the other floor brings its plan in.
        waitForPlan(*mapView);
        settle();
        scrollCardsTo(c.position);
        EXPECT_NEAR(controls()->contentView()->alpha(), c.alpha, 1e-9) << c.stairsText << " at " << c.position;
        EXPECT_NEAR(mapScale(), c.scale, 1e-9) << c.stairsText << " at " << c.position;
        scrollCardsTo(static_cast<double>(c.stepShown));
        EXPECT_EQ(controls()->contentView()->alpha(), 1) << "back on the step shown";
        EXPECT_EQ(mapScale(), 1);
        mapView->routeController()->setRoute(nullptr);
        settle();
    }
}

TEST_F(MapControlsTest, ARouteWithoutStepsScrollsNothing) {
    show("floor-1");
    mapView->routeController()->setRoute(routeOf({}, sentRequest({10, 10}, {20, 10})));
    const auto& cards = controls()->directionsControl();
    controls()->directionsControlBannerHeightDidChange(*cards);
    settle();
    controls()->directionsControlDidScroll(*cards, true);
    EXPECT_EQ(controls()->contentView()->alpha(), 1);
    EXPECT_DOUBLE_EQ(mapScale(), 1);
}

// ---- Pictures

class MapControlsPictures : public MapControlsTest {
protected:
    void SetUp() override {
        MapControlsTest::SetUp();
        window->setFrame({0, 0, 390, 520});
        mapView->setFrame(window->bounds());
        useSimulatedLocations();
    }
};

TEST_F(MapControlsPictures, WaitingForTheUsersLocation) {
    show("floor-1");
    listen();
    tap(segment(1));
    pump(0.4);
    EXPECT_SNAPSHOT(*picture(), "map_controls_locating", 8);
}

TEST_F(MapControlsPictures, TheUserWithHeadingAfterTheLocationSegment) {
    device->setHeadingAvailable(true);
    serveLocation(foundation::JSON{{"x", 200}, {"y", 110}, {"map_id", "floor-1"}});
    show("floor-1");
    ASSERT_TRUE(untilLocated([&] { return mapView->locationController()->location() != nullptr; }));
    device->deliverHeading(std::make_shared<location::Heading>(60, 60, 20, foundation::Date::now()));
    tap(segment(1));
    settle();
    EXPECT_SNAPSHOT(*picture(), "map_controls_heading", 8);
}

TEST_F(MapControlsPictures, DirectionsWithTheAdvisoryNotice) {
    show("floor-2");
    mapView->routeController()->setRoute(stairsDown());
    settle();
    EXPECT_SNAPSHOT(*picture(), "map_controls_directions", 8);
    controls()->showAdvisoryNotice(ErrorHelpers::localizedString("Reorient yourself to the directions line"));
    settle();
    EXPECT_SNAPSHOT(*picture(), "map_controls_notice", 8);
}

} // namespace
