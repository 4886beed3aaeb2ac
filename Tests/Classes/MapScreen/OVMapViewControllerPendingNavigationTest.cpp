// The map screen's pending navigation on the sample location: a placemark
// asked for on another floor is shown once that floor's placemarks load, a
// tag once the tag stream reports it (the npm tag server), and a tag that
// never comes is given up on after 30 s on the manual clock; the zoom
// target a navigation sets.

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Live/OVDTagIdentifierSubscription.h"
#include "Classes/Live/OVTag.h"
#include "Classes/Live/OVTagManager.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/MapView/OVAnnotationController.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Tests/Classes/MapScreen/MapScreenFixture.h"
#include "Tests/Classes/MapScreen/SampleSearchResults.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/Support/TagServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using mapscreentests::titleOf;

class PendingNavigationTest : public mapscreentests::MapScreenFixture {
protected:
    std::optional<std::string> alertShown() const {
        const auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
        if (!alert) return std::nullopt;
        return alert->title() + ": " + alert->message().value_or("");
    }
    std::optional<graphics::Point> zoomTargetPoint() const {
        const auto& target = screen->zoomTarget();
        return target ? std::optional<graphics::Point>(target->point()) : std::nullopt;
    }
    // Whether the map shows the point up close (the zoom of one annotation).
    bool showsUpClose(graphics::Point point) const {
        const graphics::Rect visible = mapView->visibleMapRect();
        return visible.containsPoint(point) && visible.width() < 150;
    }
};

// As the search hand-off asks for a placemark upstairs: the map switches to
// the first floor, and once its placemarks are in the café is selected and
// its details sheet put up, and zoomed to once the floor is on screen; the
// request is then used up.
TEST_F(PendingNavigationTest, APlacemarkOnAnotherFloorIsShownOnceItsPlacemarksLoad) {
    screen->setPlacemarkIDToView(std::string("204"));
    mapView->setMapKey(map("floor-2"));
    std::optional<graphics::Point> zoomedTo;
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] {
            if (!zoomedTo) zoomedTo = zoomTargetPoint();
            return mapView->selectedAnnotation() && zoomedTo;
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(titleOf(mapView->selectedAnnotation()), "Café");
    const graphics::Point cafe = mapView->selectedAnnotation()->point();
    EXPECT_EQ(zoomedTo, cafe);
    EXPECT_EQ(screen->placemarkIDToView(), std::nullopt);
    EXPECT_EQ(screen->placemarkToView(), nullptr);
    EXPECT_EQ(mapView->loadingMessage(), std::nullopt);
    watchSheets(1.5);
    settle();
    EXPECT_EQ(zoomTargetPoint(), std::nullopt) << "the zoom has ended";
    EXPECT_TRUE(showsUpClose(cafe)) << mapView->visibleMapRect().description();
    EXPECT_EQ(shownDetails(), "Café");
    EXPECT_SNAPSHOT(*picture(), "map-screen-pending-placemark-shown", 8);
}

// The placemarks that load use the request up: the one asked for is shown
// even when hidden on the map and selected; without it the selection ends.
TEST_F(PendingNavigationTest, TheNextPlacemarksUseTheRequestUp) {
    mapView->selectAnnotation(placemark("Meeting room"), false);
    watchSheets(1);
    mapView->setLoadingMessage(std::string("Loading Placemark..."));
    screen->setPlacemarkIDToView(std::string("999"));
    screen->checkForSelectedPlacemarksAndNavigateIn(mapView->placemarks(), *mapView);
    EXPECT_EQ(mapView->selectedAnnotation(), nullptr);
    EXPECT_EQ(screen->placemarkIDToView(), std::nullopt);
    EXPECT_EQ(mapView->loadingMessage(), std::nullopt);

    auto hidden = std::make_shared<OVPlacemark>(map("floor-1"), graphics::Point{250, 120});
    hidden->setKey(OVEditorKey::keyForPlacemark(std::string("950"), map("floor-1")));
    hidden->setName("Server room");
    hidden->setHideOnMap(true);
    auto sameKey = std::make_shared<OVPlacemark>(map("floor-1"), graphics::Point{250, 120});
    sameKey->setKey(hidden->key());
    screen->setPlacemarkToSelect(sameKey);
    screen->checkForSelectedPlacemarksAndNavigateIn({hidden}, *mapView);
    EXPECT_FALSE(hidden->hideOnMap());
    EXPECT_EQ(mapView->selectedAnnotation(), hidden);
    EXPECT_EQ(screen->placemarkToSelect(), nullptr);
    EXPECT_EQ(zoomTargetPoint(), std::nullopt) << "only a placemark to view is zoomed to";
}

// A placemark waiting for the map is zoomed to when the map has loaded,
// wherever it is, the map's origin included.
TEST_F(PendingNavigationTest, APlacemarkAtTheMapsOriginIsZoomedToOnceTheMapHasLoaded) {
    auto corner = std::make_shared<OVPlacemark>(map("floor-1"), graphics::Point{0, 0});
    corner->setKey(OVEditorKey::keyForPlacemark(std::string("951"), map("floor-1")));
    screen->setPlacemarkToView(corner);
    screen->mapViewDidFinishLoadingMap(*mapView);
    EXPECT_EQ(zoomTargetPoint(), (graphics::Point{0, 0}));
    EXPECT_EQ(screen->placemarkToView(), nullptr);
    EXPECT_EQ(mapView->loadingMessage(), std::nullopt) << "the map's placemarks are in";

    // Nothing pending: the map's message goes.
    mapView->setLoadingMessage(std::string("Loading Placemark..."));
    screen->mapViewDidFinishLoadingMap(*mapView);
    EXPECT_EQ(mapView->loadingMessage(), std::nullopt);
}

// A zoom started while another runs keeps its own target until it ends.
TEST_F(PendingNavigationTest, ALaterZoomKeepsItsTargetUntilItEnds) {
    screen->zoomToAnnotation(placemark("Meeting room"));
    advance(0.5);
    const auto office = placemark("Office A");
    screen->zoomToAnnotation(office);
    advance(0.6);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(zoomTargetPoint(), office->point()) << "the first zoom's end leaves it";
    settle();
    EXPECT_EQ(zoomTargetPoint(), std::nullopt);
}

// The kit configured with the application token that the tag stream asks
// for, once, before the screen asks the service anything.
class TagStreamNavigationTest : public PendingNavigationTest {
protected:
    std::shared_ptr<OVConfig> configuration() const override {
        auto config = PendingNavigationTest::configuration();
        config->setApplicationToken("sample-token");
        return config;
    }
};

// A tag asked for is shown when the tag stream reports it: zoomed to,
// selected with its details, the waiting over.
TEST_F(TagStreamNavigationTest, ATagIsShownWhenTheTagStreamReportsIt) {
    if (!testsupport::TagServerProcess::nodeIsAvailable()) GTEST_SKIP() << "node is not installed";
    testsupport::TagServerProcess tagServer;

    screen->setTagIDToView(std::string("AC233F000001"));
    mapView->setLoadingMessage(std::string("Loading Tag..."));
    screen->startTagTimeoutTimer();
    mapView->setShowsTags(true);
    mapView->annotationController()->tagManager()->setStreamURL(tagServer.streamURL());
    mapView->setTagSubscriptions({OVDTagIdentifierSubscription::subscriptionWithIdentifier("AC233F000001")});
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return mapView->selectedAnnotation() != nullptr; },
                                                     std::chrono::seconds(10)));
    const auto tag = std::dynamic_pointer_cast<OVTag>(mapView->selectedAnnotation());
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->mac(), "AC233F000001");
    EXPECT_EQ(zoomTargetPoint(), tag->point());
    EXPECT_EQ(screen->tagTimeoutTimer(), nullptr);
    EXPECT_EQ(screen->tagIDToView(), std::nullopt);
    EXPECT_EQ(mapView->loadingMessage(), std::nullopt);
    watchSheets(1.5);
    EXPECT_EQ(shownDetails(), "Wheelchair 1");
    advance(31);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(alertShown(), std::nullopt);
    mapView->setShowsTags(false);
}

// A tag never reported: 30 s after the last request, one alert, and the
// waiting message goes; the request stays, so a later report still shows
// the tag. Leaving the screen stops the wait.
TEST_F(PendingNavigationTest, ATagNeverReportedIsGivenUpOnAfterThirtySeconds) {
    screen->setTagIDToView(std::string("AC233F000002"));
    mapView->setLoadingMessage(std::string("Loading Tag..."));
    screen->startTagTimeoutTimer();
    advance(10);
    screen->startTagTimeoutTimer();
    advance(29.9);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(alertShown(), std::nullopt) << "a second request starts the 30 s again";
    EXPECT_EQ(mapView->loadingMessage(), "Loading Tag...");
    advance(0.1);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(alertShown(), "Unable to find Tag: The tag could not be located in this location.");
    EXPECT_EQ(mapView->loadingMessage(), std::nullopt);
    EXPECT_EQ(screen->tagTimeoutTimer(), nullptr);
    EXPECT_EQ(screen->tagIDToView(), "AC233F000002");
    advance(ui::ViewController::TransitionDuration);
    screen->dismissViewControllerAnimated(false, nullptr);
    advance(60);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(alertShown(), std::nullopt) << "one alert";

    const auto tag = mapscreentests::placedTag("AC233F000002");
    screen->mapViewDidUpdateTag(*mapView, tag);
    EXPECT_EQ(mapView->selectedAnnotation(), tag);
    EXPECT_EQ(zoomTargetPoint(), tag->point());
    EXPECT_EQ(screen->tagIDToView(), std::nullopt);

    screen->setTagIDToView(std::string("AC233F000003"));
    screen->startTagTimeoutTimer();
    screen->viewWillDisappear(false);
    EXPECT_EQ(screen->tagTimeoutTimer(), nullptr);
    advance(31);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(alertShown(), std::nullopt);
}

// A report naming the tag twice shows it once; one that comes while the
// map is loading keeps the tag until the map is there.
TEST_F(PendingNavigationTest, ATagReportedTwiceOrBeforeTheMapIsShownOnce) {
    screen->setTagIDToView(std::string("AC233F000002"));
    screen->startTagTimeoutTimer();
    const auto first = mapscreentests::placedTag("AC233F000002");
    const auto again = mapscreentests::placedTag("AC233F000002");
    screen->mapViewDidLoadTags(*mapView, {mapscreentests::placedTag("AC233F000001"), first, again});
    EXPECT_EQ(mapView->selectedAnnotation(), first);
    EXPECT_EQ(screen->tagTimeoutTimer(), nullptr);

    screen->setTagIDToView(std::string("AC233F000004"));
    screen->startTagTimeoutTimer();
    mapView->setMapKey(map("floor-2"));
    ASSERT_EQ(mapView->map(), nullptr);
    const auto projector = mapscreentests::placedTag("AC233F000004");
    screen->mapViewDidUpdateTag(*mapView, projector);
    EXPECT_EQ(screen->tagToSelect(), projector);
    EXPECT_EQ(screen->tagIDToView(), "AC233F000004");
    EXPECT_EQ(screen->tagTimeoutTimer(), nullptr);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return host->finished >= 2; }, std::chrono::seconds(20)));
    EXPECT_EQ(mapView->loadingMessage(), "Loading Tag...");
    screen->mapViewDidUpdateTag(*mapView, projector);
    EXPECT_EQ(mapView->selectedAnnotation(), projector);
    EXPECT_EQ(screen->tagToSelect(), nullptr);
    EXPECT_EQ(mapView->loadingMessage(), std::nullopt);
}

} // namespace
