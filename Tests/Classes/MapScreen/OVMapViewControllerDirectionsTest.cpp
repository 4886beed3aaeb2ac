// The map screen's directions mode on the sample location: asked from a
// details sheet, the route from the user's position loads, the screen
// follows the user along it (up the stairs to the other floor) to the
// destination, and ending it puts the screen back as it was; the titles,
// the accessible-routes preference, failures, friends and tags, and the
// assistant's actions.

#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Directions/OVDirections.h"
#include "Classes/Directions/OVDirectionsControl.h"
#include "Classes/Directions/OVDirectionsSlide.h"
#include "Classes/Directions/OVRouteController.h"
#include "Classes/Live/OVFriend.h"
#include "Classes/Live/OVTag.h"
#include "Classes/MapScreen/Details/OVDMapFriendViewController.h"
#include "Classes/MapScreen/Details/OVDMapPlacemarkViewController.h"
#include "Classes/MapScreen/Details/OVDMapTagViewController.h"
#include "Classes/MapScreen/Screen/ViewControllerDirections.h"
#include "Classes/MapSurface/OVMapContentView.h"
#include "Classes/MapView/OVMapControlsView.h"
#include "Classes/MapView/OVMapLabel.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Text/KeyInput.h"
#include "Platform/UI/Text/TextField.h"
#include "Samples/EditorService/Gate.h"
#include "Tests/Classes/MapScreen/DirectionsScreenFixture.h"
#include "Tests/Classes/MapScreen/SampleSearchResults.h"
#include "Tests/Support/ContrastRatio.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PixelCount.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Helpers/OVDTheme.h"
#include "controls/Views/OVAdvisoryNotice.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

using DirectionsModeTest = mapscreentests::DirectionsScreenFixture;
using mapscreentests::titleOf;

const LKPoint kMeetingRoom{5, 4.5};

// The sample building's placemark by its id, as the service serves it.
OVPlacemarkPtr samplePlacemark(const std::string& identifier) {
    for (const auto& json : samples::SampleBuilding::standard().placemarks()) {
        if (json.value("id", "") != identifier) continue;
        const auto mapKey = OVEditorKey::keyForMap(json.value("map", ""), std::string("venue-1"));
        auto placemark = std::make_shared<OVPlacemark>(
            mapKey, graphics::Point{json.value("x", 0.0) * 10, json.value("y", 0.0) * 10});
        placemark->setKey(OVEditorKey::keyForPlacemark(identifier, mapKey));
        placemark->setName(json.value("name", ""));
        return placemark;
    }
    ADD_FAILURE() << "no placemark " << identifier;
    return nullptr;
}

OVFriendPtr friendAt(const char* floor, LKPoint metres, bool sharing = true) {
    auto person = std::make_shared<OVFriend>();
    person->setName("Ada");
    person->setSharing(sharing);
    auto location = std::make_shared<OVLocation>();
    location->setMapKey(OVEditorKey::keyForMap(std::string(floor), std::string("venue-1")));
    location->setPoint(graphics::Point{metres.x * 10, metres.y * 10});
    location->setTimestamp(foundation::Date::now());
    person->setLocation(location);
    return person;
}

// From the meeting room on the ground floor to the café upstairs, asked
// with the café's Directions button; the user then walks there up the
// stairs. The map follows the step shown to the first floor, the title
// counts the steps, the last card shows the destination reached; End Route
// gives the screen back.
TEST_F(DirectionsModeTest, ToAPlacemarkUpstairsTheScreenLeadsTheUserUpTheStairsToIt) {
    deliver(kMeetingRoom);
    show("floor-2");
    touches->tap(markerOf(placemark("Café")));
    watchSheets(1);
    const auto details = std::dynamic_pointer_cast<OVDMapPlacemarkViewController>(
        screen->bottomSheetViewController()->subViewController());
    ASSERT_TRUE(details);
    ASSERT_FALSE(details->directionsButton()->isHidden()) << "the screen takes the sheet's Directions button";
    touches->tap(centreOf(*details->directionsButton()));
    EXPECT_TRUE(details->isLoading()) << "the sheet dims while the route loads";
    EXPECT_EQ(navigationTitle(), "Loading...");
    waitForDirections();
    watchSheets(1.5);

    const auto route = mapView->route();
    ASSERT_TRUE(route);
    const long steps = static_cast<long>(route->stepCount());
    ASSERT_GE(steps, 4);
    EXPECT_TRUE(screen->directionsModeOn());
    EXPECT_EQ(navigationTitle(), "1 of " + std::to_string(steps));
    EXPECT_EQ(screen->title(), "") << "only the navigation item shows the steps";
    EXPECT_EQ(mapView->selectedAnnotation(), nullptr);
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-1") << "the route starts downstairs";
    ASSERT_TRUE(assistant());
    EXPECT_FALSE(details->isLoading());
    EXPECT_FALSE(mapView->controlsView()->showsMapPicker());
    EXPECT_EQ(mapView->controlsView()->bottomContentInset(), OVDDirectionsAssistantViewControllerHeight);
    EXPECT_NE(lastDirectionsQuery().find("to_placemark_ids"), std::string::npos) << lastDirectionsQuery();
    EXPECT_EQ(lastDirectionsQuery().find("transport_type"), std::string::npos) << "any way, not only accessible";
    EXPECT_SNAPSHOT(*restingPicture(mapView), "map-screen-directions-first-step", 8);

    std::vector<std::string> floors{mapView->mapKey()->identifier()};
    std::vector<std::string> titles{navigationTitle()};
    walk(samples::SampleBuilding::standard().stairsWalk(), [&] {
        if (mapView->mapKey()->identifier() != floors.back()) floors.push_back(mapView->mapKey()->identifier());
        if (navigationTitle() != titles.back()) titles.push_back(navigationTitle());
    });
    watchSheets(1);
    settle();
    EXPECT_EQ(floors, (std::vector<std::string>{"floor-1", "floor-2"})) << "the map changes floor at the stairs";
    EXPECT_EQ(titles.back(), std::to_string(steps) + " of " + std::to_string(steps)) << testing::PrintToString(titles);
    EXPECT_EQ(titles.size(), static_cast<std::size_t>(steps)) << testing::PrintToString(titles);
    EXPECT_EQ(mapView->routeController()->userStepIndex(), steps - 1);
    const auto& cards = mapView->controlsView()->directionsControl();
    ASSERT_TRUE(cards && cards->collectionView());
    const auto last = std::dynamic_pointer_cast<OVDirectionsSlide>(
        cards->collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(static_cast<int>(steps - 1), 0)));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->distanceLabel()->text(), "<1 meter") << "at the café";
    EXPECT_SNAPSHOT(*restingPicture(mapView), "map-screen-directions-arrived", 8);

    touches->tap(centreOf(*assistant()->endRouteButton()));
    watchSheets(1.5);
    EXPECT_EQ(mapView->route(), nullptr);
    EXPECT_FALSE(screen->directionsModeOn());
    EXPECT_EQ(navigationTitle(), "Maps");
    EXPECT_EQ(screen->bottomSheetViewController(), nullptr);
    EXPECT_TRUE(mapView->controlsView()->showsMapPicker());
}

// The step title follows the step shown; ending directions gives the
// navigation item the screen's own title back, "Maps" when it has none,
// and the back-button setting it had.
TEST_F(DirectionsModeTest, TheTitleCountsTheStepsAndEndingRestoresTheScreensOwn) {
    for (const std::string own : {"", "Office"}) {
        SCOPED_TRACE(own);
        screen->setTitle(own);
        screen->navigationItem()->setLeftItemsSupplementBackButton(true);
        deliver(kMeetingRoom);
        screen->startDirectionsToPlacemark(samplePlacemark("204"));
        waitForDirections();
        const long steps = static_cast<long>(mapView->route()->stepCount());
        ASSERT_GE(steps, 4);
        mapView->setRouteStepIndex(3, true);
        EXPECT_EQ(navigationTitle(), "4 of " + std::to_string(steps));
        EXPECT_EQ(screen->previousTitle(), own);

        screen->didRequestDirectionsAction(OVDDirectionsActionEndRoute);
        watchSheets(1.5);
        EXPECT_EQ(navigationTitle(), own.empty() ? "Maps" : own);
        EXPECT_TRUE(screen->navigationItem()->leftItemsSupplementBackButton());
        EXPECT_EQ(mapView->route(), nullptr);
    }
}

// With the accessible-routes preference the request asks for accessible
// paths; switching it while a route is shown loads that route again from
// where it started (by the lift now), and a reload that fails keeps the
// route on screen. With no route on screen the switch loads nothing.
TEST_F(DirectionsModeTest, TheAccessiblePreferenceReloadsARouteOnScreenOnly) {
    const auto defaults = foundation::UserDefaults::standardUserDefaults();
    testsupport::LogCapture log;
    mapView->setUseAccessiblePaths(true);
    mapView->setUseAccessiblePaths(false);
    EXPECT_EQ(directionsRequestCount(), 0u) << "no route, nothing to load again";

    deliver(kMeetingRoom);
    screen->startDirectionsToPlacemark(samplePlacemark("204"));
    waitForDirections();
    const auto byStairs = mapView->route();
    ASSERT_TRUE(byStairs);
    const auto start = screen->directions()->request()->source();

    deliver({5, 9});
    mapView->setUseAccessiblePaths(true);
    EXPECT_TRUE(defaults->boolForKey(OVUseAccessiblePathsKey));
    EXPECT_EQ(navigationTitle(), "Loading...");
    waitForDirections();
    EXPECT_NE(lastDirectionsQuery().find("transport_type=accessible"), std::string::npos) << lastDirectionsQuery();
    EXPECT_EQ(screen->directions()->request()->source(), start) << "from where the route began";
    ASSERT_TRUE(mapView->route());
    EXPECT_NE(mapView->route(), byStairs);
    EXPECT_EQ(screen->directionsRequest()->transportType(), OVDirectionsTransportTypeAccessible);
    EXPECT_TRUE(screen->directionsModeOn());

    // The service now refuses: the accessible route stays, with its step title.
    const auto accessible = mapView->route();
    service.server().reply("GET", "/api/locations/venue-1/directions", {.status = 400, .body = "{}"});
    mapView->setUseAccessiblePaths(false);
    waitForDirections();
    EXPECT_EQ(mapView->route(), accessible);
    EXPECT_EQ(navigationTitle(), "1 of " + std::to_string(accessible->stepCount()));
    EXPECT_EQ(screen->directionsRequest()->transportType(), OVDirectionsTransportTypeAny);
    EXPECT_TRUE(alertShown()) << "the failure is told";

    // An ended route stays ended.
    screen->dismissViewControllerAnimated(false, nullptr);
    screen->didRequestDirectionsAction(OVDDirectionsActionEndRoute);
    watchSheets(1.5);
    const std::size_t asked = directionsRequestCount();
    mapView->setUseAccessiblePaths(true);
    settle();
    EXPECT_EQ(directionsRequestCount(), asked);
    EXPECT_EQ(mapView->route(), nullptr);
    EXPECT_EQ(navigationTitle(), "Maps");
    defaults->removeObjectForKey(OVUseAccessiblePathsKey);
}

// A failed first load leaves directions mode off: the no-route alert
// (silenced when the host asks), nothing for a cancelled request, the
// service's own description otherwise; a details sheet that asked for
// the route is not left dimmed.
TEST_F(DirectionsModeTest, AFailedLoadAlertsAndLeavesTheDetailsSheetUsable) {
    struct Case {
        const char* name;
        std::optional<samples::Reply> reply; // none: the service's own answer
        bool silenced;
        std::optional<std::string> alert;
    };
    const std::vector<Case> cases{
        {"no route (the annex has no walkway)", std::nullopt, false, "Loading Error: Route not found"},
        {"no route, silenced", std::nullopt, true, std::nullopt},
        {"refused", samples::Reply{.status = 400, .body = R"({"detail":"no"})"}, false,
         "Loading Error: Route not found"},
        {"refused, silenced", samples::Reply{.status = 400, .body = R"({"detail":"no"})"}, true, std::nullopt},
    };
    show("annex-1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply) service.server().reply("GET", "/api/locations/venue-1/directions", *c.reply);
        screen->setSilenceNoRouteFoundAlerts(c.silenced);
        touches->tap(markerOf(placemark("Event hall")));
        watchSheets(1);
        const auto sheet = screen->bottomSheetViewController();
        ASSERT_TRUE(sheet);
        deliver(kMeetingRoom);
        screen->placemarkControllerDidTapGetDirectionsForPlacemark(
            *std::dynamic_pointer_cast<OVDMapPlacemarkViewController>(sheet->subViewController()), nullptr);
        waitForDirections();
        EXPECT_FALSE(screen->directionsModeOn());
        EXPECT_EQ(navigationTitle(), "Maps");
        EXPECT_EQ(alertShown(), c.alert);
        EXPECT_FALSE(sheet->subViewController()->isLoading());
        if (alertShown()) navigation->dismissViewControllerAnimated(false, nullptr);
        mapView->deselectAnnotationAnimated(false);
        watchSheets(1);
    }
}

// A destination on no map of a location names no application to ask: the
// screen says no route was found instead of failing, and asks nothing.
TEST_F(DirectionsModeTest, AnEndOnNoMapIsNotRoutedToButTold) {
    auto lost = std::make_shared<OVPlacemark>();
    lost->setKey(OVEditorKey::keyWithIdentifier(std::string("999")));
    auto unplaced = std::make_shared<OVTag>();
    unplaced->setMac(std::string("AC233F0000FF"));
    auto nowhere = std::make_shared<OVFriend>();
    nowhere->setName("Grace");
    nowhere->setSharing(true);
    struct Case {
        const char* name;
        std::function<void()> start;
    };
    const std::vector<Case> cases{
        {"a placemark key without parents", [&] { screen->startDirectionsToPlacemark(lost); }},
        {"a tag without a location", [&] { screen->directionsStartedForTag(unplaced); }},
        {"a friend without a location", [&] { screen->directionsStartedForFriend(nowhere); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        EXPECT_NO_THROW(c.start());
        settle();
        EXPECT_EQ(log.countContaining("Cannot get directions to"), 1u);
        EXPECT_EQ(alertShown(), "Loading Error: Route not found");
        EXPECT_EQ(screen->directions(), nullptr);
        EXPECT_EQ(navigationTitle(), "Maps");
        navigation->dismissViewControllerAnimated(false, nullptr);
    }
    EXPECT_EQ(directionsRequestCount(), 0u);
}

// Directions to a friend start from the friend sheet's button; to a tag
// from the tag sheet's. A friend who does not share is not routed to: her
// sheet stops loading and the user is told why, as of a failed route.
TEST_F(DirectionsModeTest, ToAFriendAndToATagFromTheirSheets) {
    deliver(kMeetingRoom);
    {
        testsupport::LogCapture log;
        const auto hidden = friendAt("floor-1", {35, 4}, false);
        mapView->addAnnotation(hidden);
        mapView->selectAnnotation(hidden, false);
        watchSheets(1);
        const auto sheet = std::dynamic_pointer_cast<OVDMapFriendViewController>(
            screen->bottomSheetViewController()->subViewController());
        ASSERT_TRUE(sheet && !sheet->directionsButton()->isHidden());
        touches->tap(centreOf(*sheet->directionsButton()));
        settle();
        EXPECT_EQ(log.countContaining("Attempted to get directions to friend (Ada)that is not sharing their location."),
                  1u);
        EXPECT_EQ(alertShown(), "Loading Error: This friend is not sharing their location.");
        EXPECT_FALSE(sheet->isLoading()) << "the friend's sheet still loads";
        EXPECT_EQ(navigationTitle(), "Maps");
        EXPECT_EQ(screen->directions(), nullptr);
        EXPECT_EQ(window->firstResponder(), nullptr);
        navigation->dismissViewControllerAnimated(false, nullptr);
        mapView->deselectAnnotationAnimated(false);
        watchSheets(1.5);
        mapView->removeAnnotation(hidden);
    }
    EXPECT_EQ(directionsRequestCount(), 0u);

    const auto person = friendAt("floor-1", {35, 4});
    const auto tag = mapscreentests::placedTag("AC233F000001");
    for (const OVAnnotationPtr& annotation : std::vector<OVAnnotationPtr>{person, tag}) {
        SCOPED_TRACE(titleOf(annotation));
        mapView->addAnnotation(annotation);
        mapView->selectAnnotation(annotation, false);
        watchSheets(1);
        const auto content = screen->bottomSheetViewController()->subViewController();
        OVDButtonPtr button;
        if (const auto sheet = std::dynamic_pointer_cast<OVDMapFriendViewController>(content))
            button = sheet->directionsButton();
        if (const auto sheet = std::dynamic_pointer_cast<OVDMapTagViewController>(content))
            button = sheet->directionsButton();
        ASSERT_TRUE(button && !button->isHidden());
        touches->tap(centreOf(*button));
        waitForDirections();
        watchSheets(1.5);
        ASSERT_TRUE(mapView->route());
        EXPECT_TRUE(screen->directionsModeOn());
        EXPECT_TRUE(assistant());
        const graphics::Point to = annotation->point();
        EXPECT_NE(lastDirectionsQuery().find("to_point=" + std::to_string(static_cast<int>(to.x))), std::string::npos)
            << lastDirectionsQuery();
        screen->didRequestDirectionsAction(OVDDirectionsActionEndRoute);
        watchSheets(1.5);
        mapView->removeAnnotation(annotation);
    }
}

// The assistant's buttons: the whole route without the step cards, back to
// the step with them, and the end; other actions do nothing. A modal
// screen goes away with its route.
//
// The step and the overview are framed in the middle of the area the step
// cards and the assistant leave for the map, which changes size as the
// cards come and go: the first overview after a turned step is framed
// like any later one, with the route on the shown floor in that area.
TEST_F(DirectionsModeTest, TheAssistantsActions) {
    deliver(kMeetingRoom);
    screen->startDirectionsToPlacemark(samplePlacemark("204"));
    waitForDirections();
    watchSheets(1.5);
    ASSERT_TRUE(assistant());
    const std::size_t step = mapView->routeStepIndex();
    const graphics::Point stepMiddle = mapView->route()->steps()->at(step)->pathBoundsSafe().center();
    expectInTheMiddle(stepMiddle, "the first step", true);
    touches->tap(centreOf(*assistant()->overviewButton()));
    settle();
    EXPECT_FALSE(mapView->routeController()->directionsControlVisible());
    EXPECT_TRUE(assistant()->resumeEnabled());
    const auto& scroll = mapView->contentView()->scrollView();
    const graphics::Rect room = scroll->convertRectToView(scroll->framingRoom(), nullptr);
    for (const auto& routeStep : *mapView->route()->steps()) {
        if (!routeStep->mapKey()->isEqualToKey(mapView->mapKey())) continue;
        for (const graphics::Point point : pointsArray(routeStep->path())) {
            const graphics::Point shown = scroll->contentView()->convertPointToView(point, nullptr);
            EXPECT_TRUE(room.insetBy(-0.5, -0.5).containsPoint(shown))
                << "the overview leaves the route's " << shown.description() << " out of " << room.description();
        }
    }
    // The map point the overview puts in the room's middle.
    const graphics::Point overviewMiddle =
        scroll->contentView()->convertPointFromView({room.midX(), room.midY()}, nullptr);
    EXPECT_NEAR(mapView->rotationAngle(), 0, 1e-9);
    EXPECT_SNAPSHOT(*restingPicture(mapView), "map-screen-directions-overview", 8);
    touches->tap(centreOf(*assistant()->overviewButton()));
    settle();
    EXPECT_TRUE(mapView->routeController()->directionsControlVisible());
    EXPECT_EQ(mapView->routeStepIndex(), step);
    expectInTheMiddle(stepMiddle, "the step resumed", true);
    touches->tap(centreOf(*assistant()->overviewButton()));
    settle();
    expectInTheMiddle(overviewMiddle, "the overview again", false);

    for (const long action : {3L, -1L}) screen->didRequestDirectionsAction(static_cast<OVDDirectionsAction>(action));
    EXPECT_TRUE(mapView->route());
    EXPECT_TRUE(screen->directionsModeOn());
}

// On the map screen the step cards' dots lie on their dark band: the
// current page's dot stands out from the band around it and from the other
// pages' dots, as drawn.
TEST_F(DirectionsModeTest, TheCurrentPageDotStandsOutOnTheBand) {
    deliver(kMeetingRoom);
    screen->startDirectionsToPlacemark(samplePlacemark("204"));
    waitForDirections();
    watchSheets(1.5);
    const auto& cards = mapView->controlsView()->directionsControl();
    ASSERT_TRUE(cards && cards->pageControl());
    const auto& dots = cards->pageControl();
    ASSERT_GE(dots->numberOfPages(), 2);
    const auto shot = restingPicture(mapView);
    const double scale = shot->scale();
    const graphics::Rect frame = dots->convertRectToView(dots->bounds(), nullptr);
    const double row = ui::PageControl::sizeForNumberOfPages(dots->numberOfPages()).width;
    const double pitch = ui::PageControl::DotDiameter + ui::PageControl::DotSpacing;
    const auto colourAt = [&](double x, double y) {
        const auto pixel = shot->pixelAt(static_cast<int>(x * scale), static_cast<int>(y * scale));
        return graphics::Color::rgba(pixel.red / 255.0, pixel.green / 255.0, pixel.blue / 255.0);
    };
    const auto dotAt = [&](int page) {
        return colourAt(frame.midX() - row / 2 + page * pitch + ui::PageControl::DotDiameter / 2, frame.midY());
    };
    const graphics::Color current = dotAt(dots->currentPage());
    const graphics::Color other = dotAt(dots->currentPage() + 1);
    const graphics::Color band = colourAt(frame.midX() - row / 2 - 6, frame.midY());
    EXPECT_GE(testsupport::contrastRatio(current, band), 3)
        << "the current dot " << current.description() << " on " << band.description();
    EXPECT_GE(testsupport::contrastRatio(current, other), 3)
        << "the current dot " << current.description() << " beside " << other.description();
}

// A directions screen presented from another screen: set up as one before
// it appears, routing once it has, gone with its Done button; gone as well
// when no route is found. A placemark whose key stops short of the
// application is refused.
TEST_F(DirectionsModeTest, APresentedDirectionsScreenRoutesOnceItHasAppeared) {
    auto incomplete = std::make_shared<OVPlacemark>();
    incomplete->setKey(
        OVEditorKey::keyForPlacemark(std::string("204"), OVEditorKey::keyWithIdentifier(std::string("floor-2"))));
    try {
        presentDirectionsToPlacemark(*navigation, incomplete);
        ADD_FAILURE() << "an incomplete key is refused";
    } catch (const foundation::Exception& exception) {
        EXPECT_EQ(exception.name(), foundation::InvalidArgumentException);
        EXPECT_EQ(exception.reason(), "The given placemark contained an incomplete key.");
    }
    EXPECT_EQ(navigation->presentedViewController(), nullptr);

    deliver(kMeetingRoom);
    presentDirectionsToPlacemark(*navigation, samplePlacemark("204"));
    const auto presented = std::dynamic_pointer_cast<ui::NavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(presented);
    const auto directionsScreen = std::dynamic_pointer_cast<OVMapViewController>(presented->topViewController());
    ASSERT_TRUE(directionsScreen);
    EXPECT_EQ(directionsScreen->title(), "Directions");
    const auto done = directionsScreen->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->title(), "Done");
    EXPECT_EQ(done->accessibilityIdentifier(), "Done");
    const auto& directionsMap = directionsScreen->mapView();
    EXPECT_TRUE(directionsMap->controlsView()->showsLoadingIndicator());
    EXPECT_TRUE(directionsMap->showsUserLocation());

    EXPECT_EQ(directionsRequestCount(), 0u) << "not before it has appeared";
    advance(ui::ViewController::TransitionDuration);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return directionsScreen->directionsModeOn() && planOnScreen(*directionsMap); }, EventDeadline))
        << "the directions screen did not show its route on the floor plan";
    // Its own location manager has placed the user too.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return directionsMap->locationController()->location() != nullptr; }, std::chrono::seconds(20)));
    settle();
    const long steps = static_cast<long>(directionsMap->route()->stepCount());
    EXPECT_EQ(directionsScreen->navigationItem()->title(), "1 of " + std::to_string(steps));
    EXPECT_FALSE(directionsMap->controlsView()->showsLoadingIndicator());
    EXPECT_SNAPSHOT(*restingPicture(directionsMap), "map-screen-directions-presented", 8);
    // Done in the theme's blue, as the route and the sheet's buttons are.
    const auto drawnBar = ui::Renderer(2).renderView(*presented->navigationBar());
    EXPECT_EQ(testsupport::countPixelsNear(*drawnBar, testsupport::kSystemBlue), 0);
    EXPECT_GT(testsupport::countPixelsNear(*drawnBar, OVDTheme::sharedTheme()->primaryColor().value()), 40);

    const auto& bar = presented->navigationBar();
    ASSERT_EQ(bar->leftItemViews().size(), 1u);
    tap(centreOf(*bar->leftItemViews().front()));
    EXPECT_EQ(navigation->presentedViewController(), nullptr);

    deliver(kMeetingRoom);
    presentDirectionsToPlacemark(*navigation, samplePlacemark("302"));
    const auto another = std::dynamic_pointer_cast<ui::NavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(another);
    const auto toTheAnnex = another->topViewController();
    advance(ui::ViewController::TransitionDuration);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return toTheAnnex->navigationItem()->title() == "No route"; }, std::chrono::seconds(20)));
    settle();
    EXPECT_EQ(navigation->presentedViewController(), nullptr) << "no route to the annex: the screen goes";
}

// The first placemark drawn with its point in `area` (window points).
OVAnnotationPtr aShownPlacemark(const OVMapView& map, const graphics::Rect& area) {
    for (const auto& annotation : map.visibleAnnotations())
        if (std::dynamic_pointer_cast<OVPlacemark>(annotation) && map.viewForAnnotation(annotation) &&
            area.containsPoint(map.convertMapPointToView(annotation->point(), nullptr)))
            return annotation;
    ADD_FAILURE() << "no placemark drawn in " << area.description();
    return nullptr;
}

// The part of the window where the map shows, between the step cards and
// the sheet, less `margin` on each side.
graphics::Rect mapShownArea(const OVMapView& map, double sheetTop, double margin) {
    const auto& content = map.contentView();
    const graphics::Rect frame = content->convertRectToView(content->bounds(), nullptr);
    const graphics::Rect shown{frame.origin, {frame.width(), std::min(frame.maxY(), sheetTop) - frame.minY()}};
    return shown.insetBy(margin, margin);
}

// While a route shows, a marker's sheet takes the assistant's place. Closed
// (its close button, or a tap on the map, which ends the selection), it
// gives the assistant back, the left button as the step cards are: Resume
// in the overview. A new route shows its step cards and the assistant says
// so; one asked from a marker's sheet comes with the assistant too, and its
// End Route ends directions.
TEST_F(DirectionsModeTest, AMarkersSheetClosedDuringARouteGivesTheAssistantBack) {
    deliver(kMeetingRoom);
    screen->startDirectionsToPlacemark(samplePlacemark("204"));
    waitForDirections();
    watchSheets(1.5);
    ASSERT_TRUE(assistant());
    const auto closeButton = [&](OVDBottomSheetAbstractController& content) {
        ASSERT_TRUE(content.closeButton());
        tap(centreOf(*content.closeButton()));
    };
    const auto mapTap = [&](OVDBottomSheetAbstractController&) { mapView->deselectAnnotationAnimated(true); };
    struct Case {
        const char* name;
        bool overview;
        std::function<void(OVDBottomSheetAbstractController&)> close;
    };
    const std::vector<Case> cases{
        {"closed with its button", false, closeButton},
        {"ended by a tap on the map", false, mapTap},
        {"closed with its button in the overview", true, closeButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.overview != assistant()->resumeEnabled()) {
            tap(centreOf(*assistant()->overviewButton()));
            ASSERT_EQ(assistant()->resumeEnabled(), c.overview);
        }
        const auto chosen = aShownPlacemark(*mapView, mapShownArea(*mapView, sheetTop(), 30));
        mapView->selectAnnotation(chosen, true);
        watchSheets(1.5);
        ASSERT_EQ(shownDetails(), titleOf(chosen));
        EXPECT_EQ(assistant(), nullptr);
        c.close(*screen->bottomSheetViewController()->subViewController());
        watchSheets(1.5);
        EXPECT_EQ(mapView->selectedAnnotation(), nullptr);
        ASSERT_TRUE(assistant()) << "the route's sheet is back";
        EXPECT_EQ(assistant()->resumeEnabled(), c.overview);
        EXPECT_EQ(assistant()->resumeEnabled(), !mapView->routeController()->directionsControlVisible());
    }

    // A new route asked in the overview (as the host's D key does) shows its
    // step cards, and the assistant says so.
    if (!assistant()->resumeEnabled()) tap(centreOf(*assistant()->overviewButton()));
    ASSERT_TRUE(assistant()->resumeEnabled());
    screen->startDirectionsToPlacemark(samplePlacemark("204"));
    waitForDirections();
    watchSheets(1.5);
    ASSERT_TRUE(assistant());
    EXPECT_TRUE(mapView->routeController()->directionsControlVisible());
    EXPECT_FALSE(assistant()->resumeEnabled()) << "Overview, the step cards shown";

    // Directions from a marker's sheet: the new route comes with the
    // assistant, its step cards shown.
    const auto chosen = aShownPlacemark(*mapView, mapShownArea(*mapView, sheetTop(), 30));
    mapView->selectAnnotation(chosen, true);
    watchSheets(1.5);
    const auto details = std::dynamic_pointer_cast<OVDMapPlacemarkViewController>(
        screen->bottomSheetViewController()->subViewController());
    ASSERT_TRUE(details);
    screen->placemarkControllerDidTapGetDirectionsForPlacemark(*details, nullptr);
    waitForDirections();
    watchSheets(1.5);
    EXPECT_NE(lastDirectionsQuery().find("to_placemark_ids"), std::string::npos);
    ASSERT_TRUE(assistant()) << "a new route brings its sheet";
    EXPECT_FALSE(assistant()->resumeEnabled());
    tap(centreOf(*assistant()->endRouteButton()));
    watchSheets(1.5);
    EXPECT_EQ(mapView->route(), nullptr);
    EXPECT_FALSE(screen->directionsModeOn());
}

// A route in a small landscape window, whose map's controls keep to its
// side: a marker chosen on it stands whole between the step cards and its
// sheet.
class MarkerOnARoute : public DirectionsModeTest {
protected:
    // The route to room 204 on screen; the bottom of its step cards.
    double showRoute(graphics::Size size = {640, 560}) {
        window->transitionToSize(size, std::nullopt, false);
        settle();
        deliver(kMeetingRoom);
        screen->startDirectionsToPlacemark(samplePlacemark("204"));
        waitForDirections();
        watchSheets(1.5);
        const auto& cards = mapView->controlsView()->directionsControl();
        return cards->convertRectToView(cards->bounds(), nullptr).maxY();
    }
    void expectClearOfCardsAndSheet(const OVAnnotationPtr& chosen, double cardsBottom) {
        const graphics::Rect marker = markerFrame(chosen);
        EXPECT_GE(marker.minY(), cardsBottom - 0.5) << marker.description() << " under the cards";
        EXPECT_LE(marker.maxY(), sheetTop() + 0.5) << marker.description() << " under the sheet";
    }
};

// A marker chosen where the step cards cover its top (the user dragged it
// there) comes out whole, as it does above a sheet.
TEST_F(MarkerOnARoute, ChosenUnderTheStepCardsItComesOutWhole) {
    const double cardsBottom = showRoute();
    const auto chosen = aShownPlacemark(*mapView, mapShownArea(*mapView, sheetTop(), 30));
    const graphics::Point from = mapView->convertMapPointToView(chosen->point(), nullptr);
    touches->drag(from, {from.x, cardsBottom + 16}, 200);
    settle();
    const graphics::Point dragged = mapView->convertMapPointToView(chosen->point(), nullptr);
    ASSERT_GT(dragged.y, cardsBottom) << "the marker's point below the cards";
    mapView->selectAnnotation(chosen, true);
    watchSheets(1.5);
    ASSERT_EQ(shownDetails(), titleOf(chosen));
    expectClearOfCardsAndSheet(chosen, cardsBottom);
}

// A marker chosen while the user walks a step stays whole: the map no
// longer moves on with the dot meanwhile, which would carry the marker
// under the sheet or the cards; once the marker goes, it follows the dot
// again, wherever it goes.
TEST_F(MarkerOnARoute, ChosenAsTheUserWalksAStepItStaysWhole) {
    const double cardsBottom = showRoute();
    const auto path = pointsArray((*mapView->route()->steps()).front()->path());
    ASSERT_GE(path.size(), 2u);
    const graphics::Rect shown = mapShownArea(*mapView, sheetTop(), 30);
    const auto chosen =
        aShownPlacemark(*mapView, {{shown.minX(), cardsBottom + 30}, {shown.width(), shown.maxY() - cardsBottom - 30}});
    ASSERT_TRUE(chosen);
    mapView->selectAnnotation(chosen, true);
    watchSheets(1.5);
    ASSERT_EQ(shownDetails(), titleOf(chosen));
    const graphics::Point from = path.front(), to = path.back();
    const auto walkTo = [&](double along) {
        deliver(
            {(from.x + (to.x - from.x) * along) / kUnitsPerMeter, (from.y + (to.y - from.y) * along) / kUnitsPerMeter});
        watchSheets(1.5);
    };
    for (const double along : {0.25, 0.5, 0.75}) {
        SCOPED_TRACE(testing::Message() << "the user " << along << " along the first step");
        walkTo(along);
        expectClearOfCardsAndSheet(chosen, cardsBottom);
    }
    // The marker gone, the map follows the dot again: the user steps 30 m
    // aside, far beyond the room the step's framing leaves around it, and
    // the dot is still drawn between the cards and the sheet.
    mapView->deselectAnnotations({chosen}, true);
    watchSheets(1.5);
    ASSERT_EQ(mapView->routeController()->routeStepIndex(), 0);
    const double aside = 30;
    deliver({(from.x + to.x) / 2 / kUnitsPerMeter + aside, (from.y + to.y) / 2 / kUnitsPerMeter});
    watchSheets(1.5);
    const auto location = mapView->locationController()->location();
    const graphics::Point dot =
        mapView->convertMapPointToView(mapView->routeController()->displayPointForLocation(location), nullptr);
    ASSERT_EQ(mapView->routeController()->routeStepIndex(), 0) << "the step shown is still the first";
    EXPECT_TRUE(mapShownArea(*mapView, sheetTop(), 14).containsPoint(dot))
        << "the dot at " << dot.description() << " leaves the map between the cards and the sheet, "
        << mapShownArea(*mapView, sheetTop(), 0).description();
}

// The user moves the map during a route, with a drag or a turn, or shows
// another floor: the map no longer follows the dot, and the assistant's
// left button reads Resume. One tap on it frames the step again, on its
// floor, and the map follows the dot on, on the step and 30 m aside from
// it; the button reads Overview again.
TEST_F(DirectionsModeTest, AfterTheUserMovedTheMapResumeFollowsTheDotAgain) {
    deliver(kMeetingRoom);
    screen->startDirectionsToPlacemark(samplePlacemark("204"));
    waitForDirections();
    watchSheets(1.5);
    ASSERT_TRUE(assistant());
    ASSERT_FALSE(assistant()->resumeEnabled()) << "Overview while the map follows the route";
    const auto path = pointsArray(mapView->route()->steps()->front()->path());
    ASSERT_GE(path.size(), 2u);
    const graphics::Point from = path.front(), to = path.back();
    const graphics::Rect shown = mapShownArea(*mapView, sheetTop(), 0);
    const graphics::Point middle{shown.midX(), shown.midY()};
    struct Move {
        const char* name;
        std::function<void()> move;
    };
    const Move moves[] = {
        {"a drag",
         [&] {
             touches->drag(middle, {middle.x - 120, middle.y + 60}, 200);
         }},
        {"a turn", [&] { touches->rotate(middle, 80, 1.2, 0.6); }},
        {"another floor shown", [&] { show("floor-2"); }},
    };
    for (const auto& [name, move] : moves) {
        SCOPED_TRACE(name);
        move();
        watchSheets(1.5);
        ASSERT_TRUE(assistant());
        EXPECT_TRUE(mapView->routeController()->directionsControlVisible()) << "the step cards stay";
        EXPECT_TRUE(assistant()->resumeEnabled()) << "Resume offered once the user moved the map";
        touches->tap(centreOf(*assistant()->overviewButton()));
        waitForFloor();
        watchSheets(1.5);
        ASSERT_EQ(mapView->mapKey()->identifier(), "floor-1") << "the step's floor shown again";
        EXPECT_FALSE(assistant()->resumeEnabled()) << "Overview once the map follows the route again";
        EXPECT_TRUE(mapView->routeController()->directionsControlVisible());
        const struct {
            const char* where;
            LKPoint metres;
        } walks[] = {
            {"halfway along the step", {(from.x + to.x) / 2 / kUnitsPerMeter, (from.y + to.y) / 2 / kUnitsPerMeter}},
            {"30 m aside from the step",
             {(from.x + to.x) / 2 / kUnitsPerMeter + 30, (from.y + to.y) / 2 / kUnitsPerMeter}}};
        for (const auto& [where, metres] : walks) {
            deliver(metres);
            watchSheets(1.5);
            ASSERT_EQ(mapView->routeController()->routeStepIndex(), 0) << where;
            const auto location = mapView->locationController()->location();
            const graphics::Point dot =
                mapView->convertMapPointToView(mapView->routeController()->displayPointForLocation(location), nullptr);
            EXPECT_TRUE(mapShownArea(*mapView, sheetTop(), 14).containsPoint(dot))
                << "the user " << where << ": the dot at " << dot.description()
                << " leaves the map between the cards and the sheet, "
                << mapShownArea(*mapView, sheetTop(), 0).description();
        }
        EXPECT_FALSE(assistant()->resumeEnabled()) << "following the dot is no move of the user's";
        deliver(kMeetingRoom);
        watchSheets(1.5);
    }
}

// The route's Overview with the advisory notice up, in the desktop host's
// window: the whole floor, in the room the notice, the controls and the
// sheet leave, however the screen came there: following the route, after
// a turn and Resume, or long off the route with the notice raised before
// the Overview or in it. The notice's cross frames the floor in the room
// it gives back.
TEST_F(DirectionsModeTest, TheOverviewFitsTheRoomTheAdvisoryNoticeLeavesHoweverTheScreenCameThere) {
    window->transitionToSize({1024, 720}, std::nullopt, false);
    settle();
    const struct {
        const char* name;
        bool turnedAndResumed;
        std::optional<LKPoint> offTheRoute;
        bool noticeFirst;
    } ways[] = {
        {"following the route", false, std::nullopt, true},
        {"after a turn and Resume", true, std::nullopt, true},
        {"off the route, the notice raised before the Overview", true, LKPoint{8, 17}, true},
        {"off the route, the notice raised in the Overview", true, LKPoint{8, 17}, false},
        {"off the route by the first-aid room, the notice first", true, LKPoint{37, 1.5}, true},
    };
    const auto& controls = mapView->controlsView();
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        deliver({3.5, 11});
        screen->startDirectionsToPlacemark(samplePlacemark("106"));
        waitForDirections();
        watchSheets(1.5);
        ASSERT_TRUE(assistant());
        if (way.turnedAndResumed) {
            const graphics::Rect shown = mapShownArea(*mapView, sheetTop(), 0);
            touches->rotate({shown.midX(), shown.midY()}, 80, 1.2, 0.6);
            watchSheets(1.5);
            ASSERT_TRUE(assistant()->resumeEnabled()) << "Resume offered after the turn";
            tap(centreOf(*assistant()->overviewButton()));
            watchSheets(1.5);
        }
        if (way.offTheRoute) {
            deliver(*way.offTheRoute);
            watchSheets(3);
        }
        const auto raiseNotice = [&] {
            controls->showAdvisoryNotice("Reorient yourself to the directions line");
            watchSheets(1.5);
        };
        if (way.noticeFirst) raiseNotice();
        ASSERT_FALSE(assistant()->resumeEnabled()) << "the left button reads Overview";
        tap(centreOf(*assistant()->overviewButton()));
        watchSheets(1.5);
        if (!way.noticeFirst) raiseNotice();
        ASSERT_FALSE(mapView->routeController()->directionsControlVisible()) << "the Overview shows";

        const auto& scroll = mapView->contentView()->scrollView();
        const auto& surface = scroll->contentView();
        const auto expectWhole = [&](const char* when) {
            const graphics::Rect room = scroll->convertRectToView(scroll->framingRoom(), nullptr);
            const graphics::Rect plan = surface->convertRectToView(surface->bounds(), nullptr);
            const auto& notice = controls->advisoryNotice();
            const graphics::Rect noticeFrame = notice->convertRectToView(notice->bounds(), nullptr);
            EXPECT_TRUE(room.insetBy(-0.5, -0.5).containsRect(plan))
                << when << ": the floor " << plan.description() << " at zoom " << mapView->zoomScale()
                << " reaches out of the room " << room.description() << " (the notice " << noticeFrame.description()
                << ")";
            EXPECT_GE(room.minY(), noticeFrame.maxY())
                << when << ": the room " << room.description() << " reaches under the notice";
            EXPECT_NEAR(mapView->rotationAngle(), 0, 1e-9) << when;
        };
        expectWhole("under the notice");
        tap(centreOf(*controls->advisoryNotice()->dismissButton()));
        watchSheets(1.5);
        ASSERT_EQ(controls->advisoryNotice()->bounds().height(), 0) << "the notice's cross took it away";
        expectWhole("once the notice went");
        tap(centreOf(*assistant()->endRouteButton()));
        watchSheets(1.5);
        ASSERT_EQ(mapView->route(), nullptr);
    }
}

// The route's Overview in the desktop host's windows (the screen without a
// navigation bar), following the route or off it: the floor as drawn, its
// markers' names included, lies clear of the floor's name at the bottom:
// in the small window the plan alone fits between the watermark and the
// name, and the name of the accessible toilet hangs below the plan.
TEST_F(DirectionsModeTest, TheOverviewKeepsTheFloorsMarkersClearOfTheFloorsName) {
    navigation->setNavigationBarHidden(true, false);
    const auto& controls = mapView->controlsView();
    for (const graphics::Size size : {graphics::Size{640, 420}, graphics::Size{1024, 720}}) {
        window->transitionToSize(size, std::nullopt, false);
        settle();
        const struct {
            const char* name;
            std::optional<LKPoint> offTheRoute;
        } ways[] = {{"following the route", std::nullopt}, {"off the route by the first-aid room", LKPoint{37, 1.5}}};
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(way.name) + " at " + size.description());
            deliver({3.5, 11});
            screen->startDirectionsToPlacemark(samplePlacemark("106"));
            waitForDirections();
            watchSheets(1.5);
            if (way.offTheRoute) {
                deliver(*way.offTheRoute);
                watchSheets(3);
            }
            tap(centreOf(*assistant()->overviewButton()));
            watchSheets(1.5);
            const auto& label = controls->mapLabel();
            ASSERT_GE(label->alpha(), 0.01) << "the floor's name shows";
            const graphics::Rect name = label->convertRectToView(label->bounds(), nullptr);
            ASSERT_TRUE(placemark("Accessible toilet")) << "the marker that hangs below the plan shows";
            for (const auto& annotation : mapView->visibleAnnotations()) {
                const auto marker = mapView->viewForAnnotation(annotation);
                if (!std::dynamic_pointer_cast<OVPlacemark>(annotation) || !marker || marker->alpha() < 0.01) continue;
                const graphics::Rect frame = markerFrame(annotation);
                EXPECT_FALSE(frame.insetBy(0.5, 0.5).intersects(name))
                    << titleOf(annotation) << " " << frame.description() << " lies under the floor's name "
                    << name.description() << " at zoom " << mapView->zoomScale();
            }
            tap(centreOf(*assistant()->endRouteButton()));
            watchSheets(1.5);
            ASSERT_EQ(mapView->route(), nullptr);
        }
    }
}

// The route's Overview in the desktop host's windows with the advisory
// notice up, raised before the Overview or in it: the floor as drawn, the
// plan with its walls and its markers with their names, lies whole between
// the notice and the floor's name, at whatever zoom that takes (in the small
// window below the route's least zoom, where it fills that room). The live
// markers, which move on over the floor, take no room of it (a friend by
// the top wall, a tag by the bottom wall), but the user's dot by the top
// wall keeps its room about it, and the floor goes further out for it.
TEST_F(DirectionsModeTest, UnderTheNoticeTheOverviewShowsTheFloorAsDrawnWhole) {
    navigation->setNavigationBarHidden(true, false);
    const auto& controls = mapView->controlsView();
    mapView->addAnnotation(friendAt("floor-1", {12, 0.2}));
    const auto tag = mapscreentests::placedTag("AC233F000001");
    tag->location()->setPoint(mapPoint({10, 19.8}));
    tag->setPoint(tag->location()->point());
    mapView->addAnnotation(tag);
    const struct {
        graphics::Size size;
        bool belowTheLeastZoom; // where the floor as drawn needs less than the route's least zoom
    } windows[] = {{{640, 420}, true}, {{1024, 720}, false}};
    for (const auto& sized : windows) {
        const graphics::Size size = sized.size;
        const bool belowTheLeastZoom = sized.belowTheLeastZoom;
        window->transitionToSize(size, std::nullopt, false);
        settle();
        const struct {
            const char* name;
            LKPoint from;
            const char* to;
            bool noticeFirst;
            bool fills; // below the least zoom: the floor as drawn fills the room from the notice to the name
        } ways[] = {{"to the lab, the notice raised in the Overview", {23, 9}, "107", false, true},
                    {"to the kitchen, the notice raised before the Overview", {3.5, 11}, "106", true, true},
                    {"to the lab from by the top wall", {25, 0.4}, "107", false, false}};
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(way.name) + " at " + size.description());
            deliver(way.from);
            screen->startDirectionsToPlacemark(samplePlacemark(way.to));
            waitForDirections();
            watchSheets(1.5);
            const auto raiseNotice = [&] {
                controls->showAdvisoryNotice("Reorient yourself to the directions line");
                watchSheets(1.5);
            };
            if (way.noticeFirst) raiseNotice();
            tap(centreOf(*assistant()->overviewButton()));
            watchSheets(1.5);
            if (!way.noticeFirst) raiseNotice();
            ASSERT_FALSE(mapView->routeController()->directionsControlVisible()) << "the Overview shows";

            const auto& notice = controls->advisoryNotice();
            const auto& label = controls->mapLabel();
            EXPECT_GE(label->alpha(), 0.01) << "the floor's name shows";
            const double top = notice->convertRectToView(notice->bounds(), nullptr).maxY();
            const double bottom = label->convertRectToView(label->bounds(), nullptr).minY();
            ASSERT_GT(top, 0) << "the notice shows";
            const auto expectInTheRoom = [&](const std::string& what, const graphics::Rect& frame) {
                EXPECT_TRUE(frame.minY() >= top - 0.5 && frame.maxY() <= bottom + 0.5 && frame.minX() >= -0.5 &&
                            frame.maxX() <= size.width + 0.5)
                    << what << " " << frame.description() << " reaches out of the room between the notice's bottom "
                    << top << " and the floor's name's top " << bottom << " at zoom " << mapView->zoomScale();
            };
            const auto& surface = mapView->contentView()->scrollView()->contentView();
            graphics::Rect drawn = surface->convertRectToView(surface->bounds(), nullptr);
            expectInTheRoom("the plan", drawn);
            for (const auto& annotation : mapView->visibleAnnotations()) {
                const auto marker = mapView->viewForAnnotation(annotation);
                if (!std::dynamic_pointer_cast<OVPlacemark>(annotation) || !marker || marker->alpha() < 0.01) continue;
                expectInTheRoom(titleOf(annotation), markerFrame(annotation));
                drawn = drawn.unionWith(markerFrame(annotation));
            }
            expectInTheRoom("the user's dot", markerFrame(mapView->userLocation()));
            if (belowTheLeastZoom && way.fills) {
                EXPECT_GE(drawn.height(), bottom - top - 0.5)
                    << "the floor as drawn " << drawn.description() << " at zoom " << mapView->zoomScale()
                    << " is smaller than the room between " << top << " and " << bottom;
            }
            tap(centreOf(*assistant()->endRouteButton()));
            watchSheets(1.5);
            ASSERT_EQ(mapView->route(), nullptr);
        }
    }
}

// A friend chosen during a route in a window as short as the desktop
// host's small one: her disc, drawn larger while chosen than the band the
// step cards and her sheet leave, shows as much of it as the band holds,
// its middle there, and stays so as the user walks on, into the next step
// too; once her sheet goes, the map follows the dot again.
TEST_F(MarkerOnARoute, AChosenFriendLargerThanTheBandShowsAsMuchAsItHolds) {
    const double cardsBottom = showRoute({640, 420});
    const auto& steps = *mapView->route()->steps();
    ASSERT_GE(steps.size(), 2u);
    ASSERT_EQ(steps[1]->mapKey()->identifier(), "floor-1") << "the second step on the ground floor too";
    const auto first = pointsArray(steps[0]->path()), second = pointsArray(steps[1]->path());
    ASSERT_GE(first.size(), 2u);
    ASSERT_GE(second.size(), 2u);
    const auto along = [](const std::vector<graphics::Point>& path, double share) {
        const graphics::Point from = path.front(), to = path.back();
        return LKPoint{(from.x + (to.x - from.x) * share) / kUnitsPerMeter,
                       (from.y + (to.y - from.y) * share) / kUnitsPerMeter};
    };
    const LKPoint halfway = along(first, 0.5);
    const auto person = friendAt("floor-1", {halfway.x + 4, first.front().y / kUnitsPerMeter + 3});
    mapView->addAnnotation(person);
    watchSheets(1);
    mapView->selectAnnotation(person, true);
    watchSheets(1.5);
    ASSERT_EQ(shownDetails(), titleOf(person));
    const auto expectAsMuchAsTheBandHolds = [&] {
        const graphics::Rect disc = markerFrame(person);
        const double band = sheetTop() - cardsBottom;
        const double shown = std::min(disc.maxY(), sheetTop()) - std::max(disc.minY(), cardsBottom);
        EXPECT_GE(shown, std::min(disc.height(), band) - 1)
            << std::max(shown, 0.0) << " pt of the disc " << disc.description() << " between the cards' bottom "
            << cardsBottom << " and the sheet's top " << sheetTop();
        const graphics::Rect map = mapShownArea(*mapView, sheetTop(), 0);
        EXPECT_GE(disc.minX(), map.minX()) << disc.description();
        EXPECT_LE(disc.maxX(), map.maxX()) << disc.description();
    };
    expectAsMuchAsTheBandHolds();
    const struct {
        const char* where;
        LKPoint metres;
        long step;
    } walks[] = {{"a quarter along the first step", along(first, 0.25), 0},
                 {"halfway along it", along(first, 0.5), 0},
                 {"three quarters along it", along(first, 0.75), 0},
                 {"halfway along the second step", along(second, 0.5), 1}};
    for (const auto& [where, metres, step] : walks) {
        SCOPED_TRACE(where);
        deliver(metres);
        watchSheets(1.5);
        ASSERT_EQ(mapView->routeController()->routeStepIndex(), step);
        expectAsMuchAsTheBandHolds();
    }
    // Her sheet gone, the map follows the dot again: the user steps 12 m
    // aside from the second step, beyond the room its framing leaves.
    mapView->deselectAnnotations({person}, true);
    watchSheets(1.5);
    const LKPoint aside = along(second, 0.5);
    deliver({aside.x, aside.y + 12});
    watchSheets(1.5);
    ASSERT_EQ(mapView->routeController()->routeStepIndex(), 1) << "the step shown is still the second";
    const graphics::Point dot = mapView->convertMapPointToView(
        mapView->routeController()->displayPointForLocation(mapView->locationController()->location()), nullptr);
    EXPECT_TRUE(mapShownArea(*mapView, sheetTop(), 14).containsPoint(dot))
        << "the dot at " << dot.description() << " leaves the map between the cards and the sheet, "
        << mapShownArea(*mapView, sheetTop(), 0).description();
}

// Without a position the start-place search takes the keyboard only once
// the position has failed to come: until the route (or the search) comes,
// the screen holds the keyboard focus, taking no typing, so that keys
// typed meanwhile reach nothing behind it; then it lets it go.
TEST_F(DirectionsModeTest, WhileARouteIsAskedForTheScreenHoldsTheKeyboardFocus) {
    struct Case {
        const char* name;
        bool located;
    };
    for (const Case c : {Case{"without a position", false}, Case{"from the user's position", true}}) {
        SCOPED_TRACE(c.name);
        if (c.located) deliver(kMeetingRoom);
        const auto chosen = placemark("Office A");
        mapView->selectAnnotation(chosen, true);
        watchSheets(1);
        const auto details = std::dynamic_pointer_cast<OVDMapPlacemarkViewController>(
            screen->bottomSheetViewController()->subViewController());
        ASSERT_TRUE(details);
        EXPECT_EQ(window->firstResponder(), nullptr);
        touches->tap(centreOf(*details->directionsButton()));
        EXPECT_EQ(window->firstResponder(), screen) << "the screen holds the keys while the route is asked for";
        EXPECT_EQ(dynamic_cast<ui::KeyInput*>(window->firstResponder().get()), nullptr) << "and takes no typing";
        // The position is given up after some seconds on the clock.
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(
            [&] {
                if (navigationTitle() != "Loading...") return true;
                advance(0.25);
                return false;
            },
            EventDeadline))
            << "no answer to the directions request";
        settle();
        EXPECT_EQ(screen->directionsModeOn(), c.located);
        EXPECT_EQ(window->firstResponder(), nullptr) << "the answer lets the keys go";
        if (alertShown()) navigation->dismissViewControllerAnimated(false, nullptr);
        if (screen->directionsModeOn()) screen->didRequestDirectionsAction(OVDDirectionsActionEndRoute);
        watchSheets(1.5);
    }
}

// Out of its window when the answer comes (under a plain controller it
// presents, or with its view taken out), the screen still gives the keys
// back: they are free once the route has failed, and the screen back on
// screen holds none, so that the host's own keys act again.
TEST_F(DirectionsModeTest, WhereverTheScreenIsWhenTheRouteFailsTheKeysGoBack) {
    struct Case {
        const char* name;
        // Takes the screen out of the window; answers the way back.
        std::function<std::function<void()>()> leave;
    };
    const std::vector<Case> cases{
        {"under a controller it presents",
         [&]() -> std::function<void()> {
             const auto plain = std::make_shared<ui::ViewController>();
             screen->presentViewController(plain, false, nullptr);
             return [&, plain] {
                 if (screen->presentedViewController() == plain) screen->dismissViewControllerAnimated(false, nullptr);
             };
         }},
        {"its view taken out of the window",
         [&]() -> std::function<void()> {
             const auto superview = screen->view()->superview();
             screen->view()->removeFromSuperview();
             return [&, superview] { superview->addSubview(screen->view()); };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = std::make_shared<samples::Gate>();
        service.server().reply("GET", "/api/locations/venue-1/directions",
                               {.status = 404, .body = "{}", .holdUntil = answer});
        const std::size_t asked = directionsRequestCount();
        // From a room, so that no position is waited for.
        screen->startDirectionsToPlacemark(samplePlacemark("204"), samplePlacemark("302"));
        ASSERT_EQ(window->firstResponder(), screen) << "the screen holds the keys while the route is asked for";
        ASSERT_TRUE(
            foundation::RunLoop::main().runUntil([&] { return directionsRequestCount() > asked; }, EventDeadline))
            << "the route was never asked of the service";
        const auto comeBack = c.leave();
        settle();
        ASSERT_EQ(screen->view()->window(), nullptr) << "the screen is still in its window";
        answer->open();
        ASSERT_TRUE(
            foundation::RunLoop::main().runUntil([&] { return navigationTitle() != "Loading..."; }, EventDeadline))
            << "no answer to the directions request";
        settle();
        EXPECT_EQ(window->firstResponder(), nullptr) << "the failed route left the keys taken";
        comeBack();
        settle();
        ASSERT_NE(screen->view()->window(), nullptr) << "the screen is not back on screen";
        EXPECT_EQ(window->firstResponder(), nullptr) << "back on screen, the screen holds the keys";
        if (alertShown()) navigation->dismissViewControllerAnimated(false, nullptr);
        settle();
    }
}

// A screen whose view a host moves to a second window, where it asks a
// route again, gives the keys back in both windows once the route it waits
// for is answered: the first window's keys no longer point at it long
// after, so the host's own keys act there again.
TEST_F(DirectionsModeTest, TheKeysGoBackInEachWindowTheScreenAskedARouteIn) {
    const auto ask = [&](const std::shared_ptr<samples::Gate>& answer) {
        // From a room, so that no position is waited for.
        ASSERT_TRUE(askRouteAnsweredWhen(answer, samplePlacemark("204"), samplePlacemark("302")))
            << "the route was never asked of the service";
    };
    const auto first = std::make_shared<samples::Gate>();
    ask(first);
    ASSERT_EQ(window->firstResponder(), screen) << "the screen holds the first window's keys";
    const auto superview = screen->view()->superview();
    const auto second = std::make_shared<ui::Window>(window->frame());
    second->makeKeyAndVisible();
    second->addSubview(screen->view());
    settle();
    ASSERT_EQ(screen->view()->window(), second) << "the screen's view did not move to the second window";
    const auto secondAnswer = std::make_shared<samples::Gate>();
    ask(secondAnswer);
    ASSERT_EQ(second->firstResponder(), screen) << "the screen holds the second window's keys";
    first->open();
    secondAnswer->open();
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return navigationTitle() != "Loading..."; }, EventDeadline))
        << "no answer to the route asked again";
    settle();
    advance(10);
    settle();
    EXPECT_TRUE(window->firstResponder() != screen) << "the first window's keys still point at the screen";
    EXPECT_TRUE(second->firstResponder() != screen) << "the second window's keys still point at the screen";
    superview->addSubview(screen->view());
    window->makeKeyAndVisible();
    second->setHidden(true);
    settle();
    if (alertShown()) navigation->dismissViewControllerAnimated(false, nullptr);
    settle();
}

// Directions a host puts in place of those the screen waits for take the
// wait with them: the ones replaced never answer, and the keys go back.
TEST_F(DirectionsModeTest, DirectionsTheHostPutsInPlaceOfTheAwaitedOnesGiveTheKeysBack) {
    const auto answer = std::make_shared<samples::Gate>();
    service.server().reply("GET", "/api/locations/venue-1/directions",
                           {.status = 404, .body = "{}", .holdUntil = answer});
    const std::size_t asked = directionsRequestCount();
    screen->startDirectionsToPlacemark(samplePlacemark("204"), samplePlacemark("302"));
    ASSERT_EQ(window->firstResponder(), screen) << "the screen holds the keys while the route is asked for";
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return directionsRequestCount() > asked; }, EventDeadline))
        << "the route was never asked of the service";
    screen->setDirections(OVDirections::create(screen->directions()->request(), screen));
    EXPECT_EQ(window->firstResponder(), nullptr) << "the directions waited for were replaced and the keys kept";
    answer->open();
    settle();
    EXPECT_EQ(window->firstResponder(), nullptr);
    screen->setDirections(nullptr);
    settle();
}

// A wait the host ends (directions put in place of the awaited ones, once
// or twice, or none) leaves the screen as it is with nothing asked: its
// own title ("Maps" when it has none) and a details sheet that no longer
// dims, still so after the service's held answer is let go (the replaced
// directions never answer); a route on screen keeps its step title.
TEST_F(DirectionsModeTest, AWaitTheHostEndsLeavesNoLoadingTitle) {
    struct Case {
        const char* name;
        std::function<void()> end;
    };
    const auto replace = [&] { screen->setDirections(OVDirections::create(screen->directions()->request(), screen)); };
    const std::vector<Case> cases{
        {"replaced", replace},
        {"replaced twice in a row",
         [&] {
             replace();
             replace();
         }},
        {"cleared", [&] { screen->setDirections(nullptr); }},
    };
    const auto holdTheAnswer = [&] {
        const auto answer = std::make_shared<samples::Gate>();
        service.server().reply("GET", "/api/locations/venue-1/directions",
                               {.status = 404, .body = "{}", .holdUntil = answer});
        return answer;
    };
    const auto asked = [&](std::size_t before) {
        return foundation::RunLoop::main().runUntil([&] { return directionsRequestCount() > before; }, EventDeadline);
    };
    deliver(kMeetingRoom);
    screen->startDirectionsToPlacemark(samplePlacemark("204"));
    waitForDirections();
    watchSheets(1.5);
    const auto shown = mapView->route();
    ASSERT_TRUE(shown);
    const auto stepTitle = [&] {
        return std::to_string(mapView->routeStepIndex() + 1) + " of " + std::to_string(shown->stepCount());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", a route on screen");
        const auto answer = holdTheAnswer();
        const std::size_t before = directionsRequestCount();
        screen->startDirectionsToPlacemark(samplePlacemark("302"));
        ASSERT_EQ(navigationTitle(), "Loading...");
        ASSERT_TRUE(asked(before)) << "the route was never asked of the service";
        c.end();
        answer->open();
        settle();
        EXPECT_EQ(mapView->route(), shown);
        EXPECT_EQ(navigationTitle(), stepTitle());
        EXPECT_TRUE(screen->directionsModeOn());
    }
    screen->didRequestDirectionsAction(OVDDirectionsActionEndRoute);
    watchSheets(1.5);

    for (const std::string own : {"", "Office"}) {
        screen->setTitle(own);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", the screen titled \"" + own + "\"");
            const auto answer = holdTheAnswer();
            mapView->selectAnnotation(placemark("Office A"), true);
            watchSheets(1);
            const auto details = std::dynamic_pointer_cast<OVDMapPlacemarkViewController>(
                screen->bottomSheetViewController()->subViewController());
            ASSERT_TRUE(details);
            const std::size_t before = directionsRequestCount();
            touches->tap(centreOf(*details->directionsButton()));
            ASSERT_TRUE(asked(before)) << "the route was never asked of the service";
            ASSERT_EQ(navigationTitle(), "Loading...");
            c.end();
            answer->open();
            settle();
            EXPECT_EQ(navigationTitle(), own.empty() ? "Maps" : own);
            EXPECT_FALSE(details->isLoading()) << "the details sheet still dims";
            EXPECT_EQ(window->firstResponder(), nullptr);
            EXPECT_FALSE(screen->directionsModeOn());
            mapView->deselectAnnotationAnimated(false);
            watchSheets(1);
        }
    }
}

// The keys go back only from the screen that holds them, and only once
// the route it waits for is answered: a field that took them meanwhile
// keeps them, and a route asked again keeps them with the screen until
// the newer one is answered, not when the first one's answer comes.
TEST_F(DirectionsModeTest, TheKeysGoBackOnlyFromTheScreenAndOnlyForTheRouteItWaitsFor) {
    const auto ask = [&](const std::shared_ptr<samples::Gate>& answer) {
        // From a room, so that no position is waited for.
        ASSERT_TRUE(askRouteAnsweredWhen(answer, samplePlacemark("204"), samplePlacemark("302")))
            << "the route was never asked of the service";
    };
    const auto answered = [&] {
        ASSERT_TRUE(
            foundation::RunLoop::main().runUntil([&] { return navigationTitle() != "Loading..."; }, EventDeadline))
            << "no answer to the directions request";
        settle();
        if (alertShown()) navigation->dismissViewControllerAnimated(false, nullptr);
        settle();
    };

    {
        SCOPED_TRACE("a field takes the keys meanwhile");
        const auto answer = std::make_shared<samples::Gate>();
        ask(answer);
        const auto field = std::make_shared<ui::TextField>(graphics::Rect{10, 10, 200, 30});
        screen->view()->addSubview(field);
        ASSERT_TRUE(field->becomeFirstResponder());
        answer->open();
        answered();
        EXPECT_EQ(window->firstResponder(), field) << "the answer took the keys from the field";
        field->resignFirstResponder();
        field->removeFromSuperview();
    }
    {
        SCOPED_TRACE("a route asked again");
        const auto first = std::make_shared<samples::Gate>();
        ask(first);
        const auto second = std::make_shared<samples::Gate>();
        ask(second);
        first->open();
        settle();
        EXPECT_EQ(window->firstResponder(), screen) << "the first route's answer let the keys go";
        second->open();
        answered();
        EXPECT_EQ(window->firstResponder(), nullptr) << "the newer route's answer left the keys taken";
    }
}

} // namespace
