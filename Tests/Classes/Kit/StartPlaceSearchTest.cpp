// A directions calculation that cannot have the user's location lets the
// user pick where to start on the search screen the kit's wiring installs:
// the configured kit against the sample location's editor service, with a
// screen on a notched phone, typed into and tapped as a user does, on the
// manual clock.

#include "Classes/Analytics/Base/OVDAnalyticsSubjectReader.h"
#include "Classes/Core/Config/OVAnalyticsSetup.h"
#include "Classes/Core/Model/OVPlacemarkImageProvider.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Directions/OVDirections.h"
#include "Classes/Directions/OVDirectionsDestination.h"
#include "Classes/Directions/OVDirectionsSearchScreen.h"
#include "Classes/Directions/OVDirectionsSource.h"
#include "Classes/Directions/OVPresentedNavigationController.h"
#include "Classes/Directions/OVProgressHUD.h"
#include "Classes/Kit/OVKitServices.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Classes/Location/OVLocationManager.h"
#include "Classes/MapScreen/Screen/OVSearchViewController.h"
#include "Classes/MapView/OVMapViewDebugMenuPresenter.h"
#include "Classes/MapView/OVMapViewSheetPresenter.h"
#include "EmbeddedLibs/OAI/OAILog.h"
#include "EmbeddedLibs/Socket.IO/SIOLog.h"
#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"
#include "Platform/Network/Reachability.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Samples/EditorService/QueryString.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Support/EditorServiceFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

using foundation::RunLoop;

namespace {

// Joins the configured kit, a sample editor service and a simulated device. Tests start a
// calculation through startAndWaitForTheSearch(), then type and tap in the window while advance()
// moves the time. The completion handler leaves its outcome in calls, response and error; calls at
// 0 means the calculation is still waiting for the user.
class StartPlaceSearch : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    StartPlaceSearch() {
        // The services are installed before the kit is configured, so configuration finds them in
        // place. The client is set after that, so the one in use is aimed at the sample service.
        // Both location caches are emptied because a position left by an earlier test could serve
        // as the start, and the search screen would not be needed.
        OVKitServices::install();
        auto config = std::make_shared<OVConfig>();
        config->setDisableOrvaneAnalytics(true);
        configureKit(config);
        OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));
        OVLocationDataManager::clearCachedClientLocationData();
        OVLocationManager::cachedLastLocations().clear();
        // Allowed, but the user's position never comes.
        device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
        window->setDeviceSafeAreaInsets({44, 0, 34, 0});
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    ~StartPlaceSearch() override {
        // Taking the root away and running what is pending happens while the window, service and
        // slots still exist; a task left in the main run loop could otherwise run after they are
        // gone.
        window->setRootViewController(nullptr);
        RunLoop::main().runPendingTasks();
        OVLocationManager::cachedLastLocations().clear();
        OVLocationDataManager::clearCachedClientLocationData();
    }

    // Layout comes last, so that what the due tasks changed is already in the positions a test
    // reads or taps. advance(0) runs the tasks and the layout without moving the time.
    void advance(double seconds) {
        clock->advance(seconds);
        RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
    }
    // Does not move the manual clock itself: a condition that depends on it must call advance(),
    // as the one in startAndWaitForTheSearch() does. A failed ASSERT leaves only this helper, so
    // the calling test runs on after a time-out.
    static void waitFor(const std::function<bool()>& done) {
        ASSERT_TRUE(RunLoop::main().runUntil(done, std::chrono::seconds(60))) << "timed out";
    }

    // From the user's location to the kitchen, as the map screen asks.
    OVDirectionsPtr directionsToTheKitchen() {
        auto request = std::make_shared<OVDirectionsRequest>();
        request->setApp(OVEditorKey::keyWithIdentifier(std::string("venue-1")));
        request->setSource(OVDirectionsSource::sourceWithCurrentLocation());
        request->setDestination(OVDirectionsDestination::destinationWithMapKey(
            OVEditorKey::keyForMap(std::string("floor-1"), std::string("venue-1")), {350, 40}));
        // root is the controller the search screen is presented on, which is why tests look for it
        // in root's presentedViewController().
        return OVDirections::create(request, root);
    }
    // Starts the calculation and waits, a quarter second at a time, until the
    // search screen is up with the keyboard (the location is given up after
    // 5 s).
    std::shared_ptr<OVSearchViewController> startAndWaitForTheSearch(const OVDirectionsPtr& directions) {
        directions->calculateDirectionsWithCompletionHandler(
            [this](const OVDirectionsResponsePtr& response, const foundation::ErrorPtr& error) {
                // Counted and not just flagged, so that a handler called twice would show.
                ++calls;
                this->response = response;
                this->error = error;
            });
        // The condition does the work as well: each false answer moves the clock, so the 5 s are
        // used up after about 5 / 0.25 = 20 rounds. A handler call also ends the wait, so a
        // calculation that finishes without the search returns a null screen at once instead of
        // timing out.
        waitFor([&] {
            if (directions->searchViewController() || calls > 0) return true;
            advance(0.25);
            return false;
        });
        // Separate steps rather than one long one, so that whatever begins when a transition ends
        // gets its time too.
        for (int step = 0; step < 4; ++step) advance(ui::ViewController::TransitionDuration);
        return std::dynamic_pointer_cast<OVSearchViewController>(directions->searchViewController());
    }
    graphics::Point centreOf(const ui::ViewPtr& view) {
        const graphics::Rect bounds = view->bounds();
        // As in UIKit, a null target view means window coordinates, which is what a tap in the
        // window needs.
        return view->convertPointToView({bounds.midX(), bounds.midY()}, nullptr);
    }
    // Later matches overwrite earlier ones, so the newest directions request wins. The result is
    // empty both when no such request was made and when the newest one lacks the parameter.
    std::string lastDirectionsParameter(const std::string& name) {
        std::string value;
        for (const auto& request : service.server().requests())
            if (request.path == "/api/locations/venue-1/directions")
                value = samples::QueryString(request.query).value(name).value_or("");
        return value;
    }

    // The scopes come before the service and the window, and members are destroyed in reverse, so
    // those two are gone before the slots, clock and device are put back.
    OVAnalyticsSetup::Slot::Scope analyticsSlot;
    OVPlacemarkImageProvider::Slot::Scope badgeSlot;
    OVDAnalyticsSubjectReader::Slot::Scope readerSlot;
    OVMapViewSheetPresenter::Slot::Scope sheetSlot;
    OVDirectionsSearchScreen::Scope searchSlot;
    OVMapViewDebugMenuPresenter::Slot::Scope debugMenuSlot;
    OAILog::Scope measurementProtocolLog;
    SIOLog::Scope socketIOLog;
    SVGLog::Scope svgLog;
    foundation::ManualClock::Scope clock;
    location::Environment::Scope device;
    net::NetworkConditions::Scope network{std::make_shared<net::NetworkConditions>()};
    ui::Application::Scope application;
    OVProgressHUD::Scope hud;
    samples::SampleEditorService service;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 390, 844});
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    // Has to follow window, which it is built from.
    ui::TouchSynthesis touches{window};
    int calls = 0;
    OVDirectionsResponsePtr response;
    foundation::ErrorPtr error;
};

TEST_F(StartPlaceSearch, ThePickedPlaceIsWhereTheRouteStarts) {
    const auto directions = directionsToTheKitchen();
    const auto screen = startAndWaitForTheSearch(directions);
    ASSERT_NE(screen, nullptr) << "the installed search screen is up";
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(std::dynamic_pointer_cast<OVPresentedNavigationController>(root->presentedViewController())
                  ->topViewController(),
              screen);
    // The examples come with the location's data, fetched while the screen
    // comes up.
    waitFor([&] { return screen->helpLabel()->text().has_value(); });
    EXPECT_EQ(screen->helpLabel()->text(), R"(For Example: "Reception" "Kitchen" "Meeting room")");
    const auto& field = screen->searchController()->searchBar()->searchTextField();
    ASSERT_TRUE(field->isFirstResponder());

    for (const char* letter : {"R", "e", "c"}) field->insertText(letter);
    // Waiting for results alone is not enough: those for "R" or "Re" could still be in the list
    // while the search for "Rec" is running.
    waitFor([&] { return !screen->searchResults().empty() && !screen->search()->isSearching(); });
    // Lets the table take in the results before its row is measured for the tap.
    advance(0);
    ASSERT_EQ(screen->searchResults().size(), 1u);
    // Kept before the tap, because the screen goes away and the place's point is compared with the
    // route's start at the end.
    const auto reception = screen->searchResults().front()->placemark();
    EXPECT_EQ(reception->name(), "Reception");
    const auto table = screen->tableView();
    const graphics::Rect row = table->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
    touches.tap(table->convertPointToView({row.midX(), row.midY()}, nullptr));
    advance(ui::ViewController::TransitionDuration);
    EXPECT_EQ(root->presentedViewController(), nullptr) << "the screen went before the route is asked for";

    waitFor([&] { return calls > 0; });
    ASSERT_NE(response, nullptr) << (error ? error->description() : "");
    ASSERT_TRUE(response->routes());
    EXPECT_FALSE(response->routes()->empty());
    // The request itself has changed: its source was the current location and is now the picked
    // place. The query parameter below shows that this start also reached the service.
    EXPECT_EQ(directions->request()->source()->mapKey()->identifier(), "floor-1");
    EXPECT_EQ(directions->request()->source()->point(), reception->point());
    EXPECT_EQ(lastDirectionsParameter("from_map_id"), "floor-1");
    // Another second gives a late second call of the handler, or a progress display still up, the
    // chance to show.
    advance(1);
    EXPECT_FALSE(OVProgressHUD::isVisible());
    EXPECT_EQ(calls, 1);
}

TEST_F(StartPlaceSearch, CancelEndsWithoutARoute) {
    const auto directions = directionsToTheKitchen();
    const auto screen = startAndWaitForTheSearch(directions);
    ASSERT_NE(screen, nullptr);
    // Typing first means Cancel may come while a search is still running.
    screen->searchController()->searchBar()->searchTextField()->insertText("K");
    touches.tap(centreOf(screen->searchController()->searchBar()->cancelButton()));
    advance(ui::ViewController::TransitionDuration);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Stops here if the handler has not run, since error would still be null and is dereferenced
    // below.
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(response, nullptr);
    EXPECT_EQ(error->code(), 1002);
    EXPECT_EQ(error->localizedDescription(), "No source provided for route.");
    EXPECT_EQ(lastDirectionsParameter("from_map_id"), "");
    // Lets the search begun by the "K" finish before the fixture takes the service down; the
    // screen may hold no search by then, so null counts as finished.
    waitFor([&] { return !screen->search() || !screen->search()->isSearching(); });
}

} // namespace
