// The map screen apart from its sheet swaps: loading errors, the status-bar
// bands, floors picked in the picker, leaving the screen, the answers it
// gives its map view; and the sheet manager that serves a host's own screen.

#include "Classes/MapScreen/Details/OVDMapPlacemarkViewController.h"
#include "Classes/MapScreen/Screen/OVBottomSheetManager.h"
#include "Classes/MapScreen/Screen/OVBottomSheetManagerPresenter.h"
#include "Classes/MapView/OVMapControlsView.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/VisualEffectView.h"
#include "Tests/Classes/MapScreen/MapScreenFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using MapScreenTest = mapscreentests::MapScreenFixture;

foundation::ErrorPtr errorWith(long code, const std::string& description) {
    return foundation::Error::withDescription("OrvaneErrorDomain", code, description);
}

// Gives nullopt both when nothing is presented and when something other than an alert is, since
// the cast yields null in either case. Otherwise title and message are joined as "title: message",
// so one comparison checks both; an alert without a message leaves the text after the colon empty.
std::optional<std::string> alertShownBy(const ui::ViewControllerPtr& screen) {
    const auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
    if (!alert) return std::nullopt;
    return alert->title() + ": " + alert->message().value_or("");
}

// Each case walks one error through its two stations: told to a screen outside the window, which
// has to hold on to it, then shown as an alert when the screen becomes the window's root. The
// first check comes before the window is touched, so a screen that presented too early, or forgot
// the error, fails there.
TEST_F(MapScreenTest, ALoadingErrorIsShownOnceTheScreenIsOnScreen) {
    struct Case {
        const char* name;
        std::vector<foundation::ErrorPtr> errors;
        bool silenced;
        std::optional<std::string> alert;
    };
    // The expected alert also says whether an error should be held beforehand: a null error and a
    // silenced 6001 leave nothing stored, and of two errors the later replaces the earlier, so
    // "second" is shown and "first" is not.
    const std::vector<Case> cases{
        {"none", {nullptr}, false, std::nullopt},
        {"one",
         {errorWith(1001, "The map could not be loaded.")},
         false,
         "Loading Error: The map could not be loaded."},
        {"the later of two", {errorWith(1001, "first"), errorWith(1002, "second")}, false, "Loading Error: second"},
        {"no route, silenced", {errorWith(6001, "No route")}, true, std::nullopt},
        {"no route", {errorWith(6001, "No route")}, false, "Loading Error: No route"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A screen that is not in a window keeps what it is told.
        const auto offScreen = std::make_shared<OVMapViewController>();
        // Silencing has to be set before the errors are told, because the check on loadingError
        // below expects a silenced error to be dropped on arrival and not merely hidden when the
        // screen appears.
        offScreen->setSilenceNoRouteFoundAlerts(c.silenced);
        for (const auto& error : c.errors) offScreen->mapViewDidFailLoadingMap(*offScreen->mapView(), error);
        EXPECT_EQ(offScreen->loadingError() != nullptr, c.alert.has_value());

        window->setRootViewController(offScreen);
        settle();
        EXPECT_EQ(alertShownBy(offScreen), c.alert);
        // Showing the error uses it up; one left stored could come up again the next time the
        // screen appears.
        EXPECT_EQ(offScreen->loadingError(), nullptr);
        window->setRootViewController(nullptr);
    }
}

TEST_F(MapScreenTest, AnErrorOnScreenIsShownAtOnce) {
    screen->handleLoadingError(errorWith(1001, "The map could not be loaded."));
    settle();
    EXPECT_EQ(alertShownBy(screen), "Loading Error: The map could not be loaded.");
}

TEST_F(MapScreenTest, WithoutANavigationBarABandCoversTheStatusBar) {
    // The screen appeared before the window had a top safe area: the band
    // it made then is as high as that area was.
    window->setRootViewController(nullptr);
    // The insets are top, left, bottom and right, so the top area is 44 and both bands are
    // expected 44 high. They are set before the new screen enters the window, because the band
    // takes its height when the screen appears.
    window->setDeviceSafeAreaInsets({44, 0, 34, 0});
    const auto fresh = std::make_shared<OVMapViewController>();
    window->setRootViewController(fresh);
    settle();
    const auto blurred = fresh->statusBarBackgroundView();
    const auto dark = fresh->statusBarDirectionsBackgroundView();
    ASSERT_TRUE(blurred && dark);
    const double screenWidth = graphics::Screen::main()->bounds().width();
    EXPECT_EQ(blurred->frame(), (graphics::Rect{0, 0, screenWidth, 44}));
    EXPECT_FALSE(blurred->isHidden());
    EXPECT_TRUE(dark->isHidden()) << "the dark band is for directions mode";
    EXPECT_EQ(dark->frame(), blurred->bounds());
    EXPECT_EQ(fresh->preferredStatusBarStyle(), ui::StatusBarStyle::Default);

    // Each size change gives both the new width, whether it grows or shrinks.
    for (const double width : {640.0, 390.0}) {
        // Only the width of the new size reaches the bands: after {640, 390} both are expected at
        // 640 by 44, and after {390, 390} at 390 by 44, with the height kept from when they were
        // made.
        window->transitionToSize({width, 390}, std::nullopt, false);
        settle();
        EXPECT_EQ(blurred->frame(), (graphics::Rect{0, 0, width, 44}));
        EXPECT_EQ(dark->frame(), (graphics::Rect{0, 0, width, 44}));
    }
    window->setRootViewController(nullptr);
}

TEST_F(MapScreenTest, UnderAVisibleNavigationBarNoBandIsMade) {
    window->setRootViewController(nullptr);
    const auto pushed = std::make_shared<OVMapViewController>();
    const auto navigation = ui::NavigationController::create(pushed);
    window->setRootViewController(navigation);
    settle();
    EXPECT_EQ(pushed->navigationItem()->title(), "Maps");
    EXPECT_EQ(pushed->statusBarBackgroundView(), nullptr);
    EXPECT_EQ(pushed->statusBarDirectionsBackgroundView(), nullptr);

    // Leaving the screen shows the bar its screen may have hidden.
    navigation->setNavigationBarHidden(true, false);
    // The bar was hidden by hand just before, so a visible bar afterwards can only come from this
    // call. It is made directly, without taking the screen out of the navigation controller.
    pushed->viewWillDisappear(false);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    window->setRootViewController(nullptr);
}

TEST_F(MapScreenTest, LeavingTheScreenEndsTheSelection) {
    touches->tap(markerOf(placemark("Meeting room")));
    watchSheets(1);
    ASSERT_TRUE(mapView->selectedAnnotation());
    // The disappearance is announced by a direct call and the selection read right after it, with
    // no settling between, so the deselection has to happen inside the call and not at the end of
    // some animation.
    screen->viewWillDisappear(false);
    EXPECT_EQ(mapView->selectedAnnotation(), nullptr);
}

TEST_F(MapScreenTest, PickingTheShownFloorChangesNothingAnotherSwitchesFloors) {
    touches->tap(markerOf(placemark("Meeting room")));
    watchSheets(1);
    const auto sheet = screen->bottomSheetViewController();
    ASSERT_TRUE(sheet);
    auto& picker = *sheet->subViewController();

    // A fresh map object that carries nothing but a key: the screen has to recognise the floor it
    // shows by that key, since the object itself is not the one the map view holds.
    auto shown = std::make_shared<OVMap>();
    shown->setKey(map("floor-1"));
    EXPECT_TRUE(screen->mapPickerDidPickMap(picker, shown));
    settle();
    EXPECT_TRUE(sheet->parentViewController()) << "the sheet stays";
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-1");

    auto other = std::make_shared<OVMap>();
    other->setKey(map("floor-2"));
    // Nothing settles between this call and the two checks after it, so closing the sheet and
    // switching the map's key both have to happen before the call returns. The answer is true here
    // as it was for the floor already shown.
    EXPECT_TRUE(screen->mapPickerDidPickMap(picker, other));
    EXPECT_FALSE(sheet->parentViewController()) << "closed at once";
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-2");
}

TEST_F(MapScreenTest, TheScreenHandlesItsPickerAndAnswersItsMapView) {
    testsupport::LogCapture log;
    // The form without a picker only logs that it was reached. The message names RecordingScreen,
    // the class of the fixture's screen object, so the name is taken from the running object and
    // not written for the base class.
    screen->mapPickerDidPickMap(std::make_shared<OVMap>());
    EXPECT_EQ(log.countContaining("Should not get called inside instance of RecordingScreen"), 1u);
    EXPECT_EQ(screen->mapPickerDetailStringForMap(std::make_shared<OVMap>()), "");
    EXPECT_EQ(screen->viewControllerToAddSheetToForMapView(*mapView), std::nullopt)
        << "so that the map view leaves selections to the screen";
}

// A host's own screen with a bare map view: the sheet manager adds the
// details sheet on the map view, and the map view hears of it closing.
TEST_F(MapScreenTest, TheSheetManagerPutsTheDetailsOnAHostsOwnScreen) {
    window->setRootViewController(nullptr);
    const auto hostScreen = std::make_shared<ui::ViewController>();
    window->setRootViewController(hostScreen);
    hostScreen->view()->setFrame(window->bounds());
    // The fixture's own mapView member is replaced, so what follows in this test speaks of the
    // bare view and no longer of the one inside the map screen removed above.
    mapView = OVMapView::create(hostScreen->view()->bounds());
    // The wrapper puts one more view between the host's root view and the map view, so
    // findMapViewIn has to descend through subviews and cannot get by with looking at direct
    // children.
    auto wrapper = std::make_shared<ui::View>(hostScreen->view()->bounds());
    wrapper->addSubview(mapView);
    hostScreen->view()->addSubview(wrapper);
    host->sheetController = hostScreen;
    mapView->setDelegate(host);
    OVMapViewSheetPresenter::Slot::Scope sheets{std::make_shared<OVBottomSheetManagerPresenter>()};
    show("floor-1");
    EXPECT_EQ(OVBottomSheetManager::findMapViewIn(hostScreen->view()), mapView);
    // The search goes down only: started at the controls of the map view it finds nothing, rather
    // than climbing to the map view they belong to.
    EXPECT_EQ(OVBottomSheetManager::findMapViewIn(mapView->controlsView()), nullptr);

    const auto meeting = placemark("Meeting room");
    mapView->selectAnnotation(meeting, false);
    settle();
    const auto sheet = mapView->bottomSheetController();
    ASSERT_TRUE(sheet);
    // Controller and view have different parents here: the sheet's controller is a child of the
    // host's screen, while its view lies in the map view.
    EXPECT_EQ(sheet->parentViewController(), hostScreen);
    EXPECT_EQ(sheet->view()->superview(), mapView);
    const auto details = std::dynamic_pointer_cast<OVDMapPlacemarkViewController>(sheet->subViewController());
    ASSERT_TRUE(details);
    EXPECT_EQ(details->detailedAnnotation(), meeting);
    EXPECT_EQ(details->placemarkNameLabel()->text(), "Meeting room");

    // The close starts from the sheet's content and nobody deselects the annotation directly, so
    // the cleared selection below shows that the news travelled from the sheet to the map view.
    sheet->subViewController()->closeSheet();
    settle();
    EXPECT_EQ(mapView->selectedAnnotation(), nullptr) << "the map view listens to the sheet";
    // The screen and the map view are taken down while the presenter's scope is still alive; as a
    // local object it ends only when the test returns.
    window->setRootViewController(nullptr);
    mapView->removeFromSuperview();
}

} // namespace
