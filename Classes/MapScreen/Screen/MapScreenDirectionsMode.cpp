// Building and loading a route request, the navigation titles of each
// state, the assistant's actions, and how directions end.

#include "Classes/MapScreen/Screen/MapScreenDirectionsMode.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Directions/OVDDirectionsAssistantViewController.h"
#include "Classes/Directions/OVDirections.h"
#include "Classes/Directions/OVDirectionsDestination.h"
#include "Classes/Directions/OVDirectionsRequest.h"
#include "Classes/Directions/OVDirectionsSource.h"
#include "Classes/Directions/OVRouteController.h"
#include "Classes/Live/OVFriend.h"
#include "Classes/Live/OVTag.h"
#include "Classes/MapScreen/Screen/OVMapViewController.h"
#include "Classes/MapView/OVAnnotationKind.h"
#include "Classes/MapView/OVMapControlsView.h"
#include "Classes/MapView/OVMapView.h"
#include "Platform/Foundation/ClassName.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UI/Controllers/BarButtonItem.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Views/Window.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <typeinfo>
#include <utility>

namespace {

// A reply the directions endpoint refused: no route between the two ends.
constexpr long kBadRequestCode = 400;
// A calculation that was cancelled, by the user or by a newer one.
constexpr long kRequestCancelledCode = 1002;
// A friend whose whereabouts the kit does not know.
constexpr long kFriendLocationCode = 2002;

// A friend who does not share a location has none to be routed to.
foundation::ErrorPtr friendNotSharing() {
    return foundation::Error::withDescription(
        OrvaneErrorDomain, kFriendLocationCode,
        ErrorHelpers::localizedString("This friend is not sharing their location."));
}

} // namespace

MapScreenDirectionsMode::MapScreenDirectionsMode(OVMapViewController& screen) : screen_(screen) {}

MapScreenDirectionsMode::~MapScreenDirectionsMode() = default;

void MapScreenDirectionsMode::setDirections(OVDirectionsPtr directions) {
    // Directions replaced are cancelled and never answer: a wait for them
    // ends here.
    const bool replaced = replaceDirections(std::move(directions));
    if (awaitingRoute_ && (replaced || !directions_)) endUnansweredWait();
}

bool MapScreenDirectionsMode::replaceDirections(OVDirectionsPtr directions) {
    const bool replaced = directions_ && directions_ != directions;
    if (replaced) directions_->cancel();
    directions_ = std::move(directions);
    return replaced;
}

// MARK: - Starting

void MapScreenDirectionsMode::startDirections(const std::shared_ptr<const OVEditorKey>& mapKey, const std::string& what,
                                              std::shared_ptr<OVDirectionsDestination> destination,
                                              std::shared_ptr<OVDirectionsSource> source) {
    pendingDestination_.reset();
    const auto& app = mapKey ? mapKey->parent() : nullptr;
    if (!app) {
        // The directions calculation refuses a request without an application.
        OVLogWarn("Cannot get directions to %@: it is on no map of a location", what);
        setSheetContentLoading(false);
        screen_.handleLoadingError(errorForNoRouteFound());
        return;
    }
    auto request = std::make_shared<OVDirectionsRequest>();
    request->setApp(app->copy());
    request->setDestination(std::move(destination));
    request->setSource(std::move(source));
    directionsRequest_ = std::move(request);
    loadDirectionsRequest(false);
}

void MapScreenDirectionsMode::startDirectionsToPlacemark(OVPlacemarkPtr destination, OVPlacemarkPtr start) {
    foundation::assertMainThread();
    pendingDestination_.reset();
    if (!destination) return;
    const OVEditorKeyPtr& key = destination->key();
    startDirections(key ? key->parent() : nullptr, destination->description(),
                    OVDirectionsDestination::destinationWithPlacemarkKey(key),
                    start ? OVDirectionsSource::sourceWithPlacemarkKey(start->key())
                          : OVDirectionsSource::sourceWithCurrentLocation());
}

void MapScreenDirectionsMode::startDirectionsToFriend(const OVFriendPtr& person) {
    foundation::assertMainThread();
    if (!person) return;
    if (!person->sharing()) {
        OVLogInfo("Attempted to get directions to friend (%@)that is not sharing their location.", person->name());
        // Told as a failed route is: the sheet that asked stops loading and
        // the user hears why nothing comes.
        setSheetContentLoading(false);
        screen_.handleLoadingError(friendNotSharing());
        return;
    }
    startDirections(person->location() ? person->location()->mapKey() : nullptr, person->description(),
                    OVDirectionsDestination::destinationWithFriend(person),
                    OVDirectionsSource::sourceWithCurrentLocation());
}

void MapScreenDirectionsMode::startDirectionsToTag(const OVTagPtr& tag) {
    foundation::assertMainThread();
    if (!tag) return;
    startDirections(tag->location() ? tag->location()->mapKey() : nullptr, tag->description(),
                    OVDirectionsDestination::destinationWithTag(tag), OVDirectionsSource::sourceWithCurrentLocation());
}

void MapScreenDirectionsMode::directionsButtonTapped() {
    const OVAnnotationPtr selected = screen_.mapView()->selectedAnnotation();
    std::visit(OVKindVisitor{
                   [&](const OVPlacemarkPtr& placemark) {
                       // The details sheet dims until directions mode starts or the load fails.
                       setSheetContentLoading(true);
                       startDirectionsToPlacemark(placemark, nullptr);
                   },
                   [&](const OVFriendPtr& person) { startDirectionsToFriend(person); },
                   [&](const OVTagPtr& tag) { startDirectionsToTag(tag); },
                   [&](const auto&) {
                       const OVAnnotation* annotation = selected.get();
                       OVLogInfo("Error: can't route to unexpected annotation class: %@",
                                 annotation ? foundation::bareClassName(typeid(*annotation)) : std::string("(null)"));
                   },
               },
               annotationKind(selected));
}

// MARK: - Loading

void MapScreenDirectionsMode::loadDirectionsRequest(bool reload) {
    foundation::assertMainThread();
    if (!directionsRequest_) return;
    const auto& item = screen_.navigationItem();
    if (!reload) savedLeftItemsSupplementBackButton_ = item->leftItemsSupplementBackButton();
    item->setTitle(ErrorHelpers::localizedString("Loading..."));
    const bool accessible = foundation::UserDefaults::standardUserDefaults()->boolForKey(OVUseAccessiblePathsKey);
    directionsRequest_->setTransportType(accessible ? OVDirectionsTransportTypeAccessible
                                                    : OVDirectionsTransportTypeAny);
    // A reload routes from where the replaced route started.
    if (reload && directions_) directionsRequest_->setSource(directions_->request()->source());
    // A route asked again takes over the wait for the one it replaces.
    replaceDirections(OVDirections::create(directionsRequest_, screen_.sharedSelf<OVMapViewController>()));
    setAwaitingRoute(true);
    // The screen owns this mode: while the screen lives, so does the mode.
    const std::weak_ptr<OVMapViewController> weak = screen_.sharedSelf<OVMapViewController>();
    directions_->calculateDirectionsWithCompletionHandler(
        [this, weak, reload](const OVDirectionsResponsePtr& response, const foundation::ErrorPtr& error) {
            if (const auto screen = weak.lock()) directionsDidLoad(response, error, reload);
        });
}

void MapScreenDirectionsMode::directionsDidLoad(const OVDirectionsResponsePtr& response,
                                                const foundation::ErrorPtr& error, bool reload) {
    setAwaitingRoute(false);
    const auto& map = screen_.mapView();
    if (error) {
        OVLogInfo("Could not load directions: %@", error);
        map->deselectAnnotationAnimated(false);
        directionsRequestFailedWithReload(reload);
        if (error->code() == kRequestCancelledCode) return;
        screen_.handleLoadingError(error->code() == kBadRequestCode ? errorForNoRouteFound() : error);
        return;
    }
    const auto& routes = response ? response->routes() : std::nullopt;
    if (!routes || routes->empty()) {
        screen_.navigationItem()->setTitle(ErrorHelpers::localizedString("No route"));
        screen_.handleLoadingError(errorForNoRouteFound());
        directionsRequestFailedWithReload(reload);
        return;
    }
    map->deselectAnnotationAnimated(false);
    map->setDirectionsControlVisible(true);
    map->setRoute(routes->front(), true);
    updateTitleWithStepIndex(1);
    setOn(true);
    // A route in place of one on screen: directions mode was on already.
    keepAssistantUp();
}

foundation::ErrorPtr MapScreenDirectionsMode::errorForNoRouteFound() { return ErrorHelpers::_routingNoRoute(); }

void MapScreenDirectionsMode::directionsRequestFailedWithReload(bool reload) {
    // A details sheet that asked for the route is not left dimmed.
    setSheetContentLoading(false);
    if (reload) {
        updateTitleWithStepIndex(static_cast<long>(screen_.mapView()->routeStepIndex()) + 1);
        return;
    }
    dismissAndCleanUp();
}

void MapScreenDirectionsMode::dismissAndCleanUp() {
    if (const auto presenting = screen_.presentingViewController()) {
        presenting->dismissViewControllerAnimated(true, nullptr);
        return;
    }
    // What the calculation presented (the search for a start) goes; an
    // alert about the failure stays for the user to read.
    const auto presented = screen_.presentedViewController();
    if (presented && !std::dynamic_pointer_cast<ui::AlertController>(presented))
        screen_.dismissViewControllerAnimated(true, nullptr);
    setNavbarDefaults();
}

// MARK: - Navigation bar and mode

void MapScreenDirectionsMode::updateTitleWithStepIndex(long n) {
    previousTitle_ = screen_.title();
    const auto route = screen_.mapView()->route();
    const long steps = route ? static_cast<long>(route->stepCount()) : 0;
    screen_.navigationItem()->setTitle(
        foundation::stringWithRuntimeFormat(ErrorHelpers::localizedString("%li of %li"), n, steps));
}

void MapScreenDirectionsMode::setNavbarDefaults() {
    setOn(false);
    const auto& item = screen_.navigationItem();
    if (previousTitle_ && !previousTitle_->empty()) item->setTitle(*std::exchange(previousTitle_, std::nullopt));
    else item->setTitle(ErrorHelpers::localizedString("Maps"));
    item->setLeftItemsSupplementBackButton(savedLeftItemsSupplementBackButton_);
}

void MapScreenDirectionsMode::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    screen_.updateStatusBarBackground();
    screen_.setNeedsStatusBarAppearanceUpdate();
    setSheetContentLoading(false);
    if (on) {
        addDirectionsSheet();
        return;
    }
    screen_.mapView()->controlsView()->setShowsMapPicker(true);
    if (const auto sheet = screen_.bottomSheetViewController()) sheet->closeAndRemoveAnimated(true, true, nullptr);
}

void MapScreenDirectionsMode::addDirectionsSheet() {
    const auto& map = screen_.mapView();
    map->controlsView()->setShowsMapPicker(false);
    const auto assistant = std::make_shared<OVDDirectionsAssistantViewController>();
    assistant->setDelegate(std::weak_ptr<OVDDirectionsAssistantDelegate>(screen_.sharedSelf<OVMapViewController>()));
    assistant->setResumeEnabled(resumeWanted());
    assistant_ = assistant;
    screen_.addSheetWithDetailController(assistant, false, false);
}

void MapScreenDirectionsMode::keepAssistantUp() {
    if (!on_) return;
    if (!screen_.bottomSheetViewController()) {
        addDirectionsSheet();
        return;
    }
    if (const auto assistant = assistant_.lock()) assistant->setResumeEnabled(resumeWanted());
}

bool MapScreenDirectionsMode::resumeWanted() const {
    const auto& map = screen_.mapView();
    return !map->routeController()->directionsControlVisible() || !map->showsRouteStep();
}

// The assistant turns its button over itself once the action it asked for
// is done: the moves the action starts are not the user's.
void MapScreenDirectionsMode::mapDidMove() {
    if (!on_ || performingAction_) return;
    if (const auto assistant = assistant_.lock()) assistant->setResumeEnabled(resumeWanted());
}

// MARK: - Buttons and the assistant's actions

void MapScreenDirectionsMode::doneTapped() {
    if (directions_) directions_->cancel();
    setAwaitingRoute(false);
    screen_.dismissViewControllerAnimated(true, nullptr);
}

void MapScreenDirectionsMode::endTapped() {
    clearDirections();
    if (isModal_) screen_.dismissViewControllerAnimated(true, nullptr);
}

void MapScreenDirectionsMode::clearDirections() {
    if (directions_) directions_->cancel();
    setAwaitingRoute(false);
    screen_.mapView()->setRoute(nullptr, true);
    setNavbarDefaults();
}

void MapScreenDirectionsMode::overviewTapped() {
    const auto& map = screen_.mapView();
    map->scrollToOverview();
    map->setDirectionsControlVisible(false);
}

void MapScreenDirectionsMode::resumeTapped() {
    const auto& map = screen_.mapView();
    map->setRouteStepIndex(map->routeStepIndex(), true);
    map->setDirectionsControlVisible(true);
}

void MapScreenDirectionsMode::cancelTapped() {
    setDirections(nullptr);
    setNavbarDefaults();
}

void MapScreenDirectionsMode::perform(OVDDirectionsAction action) {
    const bool wasPerforming = std::exchange(performingAction_, true);
    switch (action) {
    case OVDDirectionsActionOverview: overviewTapped(); break;
    case OVDDirectionsActionEndRoute: endTapped(); break;
    case OVDDirectionsActionResume: resumeTapped(); break;
    default: break;
    }
    performingAction_ = wasPerforming;
}

// MARK: - What the map view reports

// Only a route on screen follows the preference: with none there is
// nothing to load again, and an ended route stays ended.
void MapScreenDirectionsMode::useAccessiblePathsDidChange() {
    if (on_) loadDirectionsRequest(true);
}

void MapScreenDirectionsMode::stepDidChange(std::size_t index) {
    updateTitleWithStepIndex(static_cast<long>(index) + 1);
}

// MARK: - The screen's life cycle

void MapScreenDirectionsMode::screenWillAppear() {
    if (screen_.presentingViewController() && (pendingDestination_ || pendingDirectionsRequest_))
        setUpAsDirectionsScreen();
}

void MapScreenDirectionsMode::screenDidAppear() {
    if (pendingDestination_) {
        startDirectionsToPlacemark(pendingDestination_, nullptr);
    } else if (pendingDirectionsRequest_) {
        directionsRequest_ = std::exchange(pendingDirectionsRequest_, nullptr)->copy();
        loadDirectionsRequest(false);
    }
}

// A presented screen with a route to show: a Done button to leave it, the
// map's loading indicator until the route's floor shows, and the user.
void MapScreenDirectionsMode::setUpAsDirectionsScreen() {
    previousTitle_ = screen_.title();
    screen_.setTitle(ErrorHelpers::localizedString("Directions"));
    auto done = std::make_shared<ui::BarButtonItem>(
        ui::BarButtonSystemItem::Done, screen_.sharedSelf<OVMapViewController>(), &OVMapViewController::doneTapped);
    done->setAccessibilityIdentifier("Done");
    screen_.navigationItem()->setLeftBarButtonItem(done);
    screen_.mapView()->setLoading(true);
    screen_.mapView()->setShowsUserLocation(true);
}

// MARK: - Waiting for a route

// Where there is no position the start-place search takes the keyboard
// once the position has failed to come, seconds after the tap: until a
// route or that search comes, keys go to the screen, which takes none, and
// not to whatever would take keys nothing in the window claims (a host's
// shortcuts). The search's field takes the focus over as it comes.
//
// However the wait ends, the keys go back to every window they were taken
// in, wherever the screen is then: out of such a window (under a controller
// it presents, its view taken out or moved to another window where a route
// was asked again) it still holds them there.
void MapScreenDirectionsMode::setAwaitingRoute(bool awaiting) {
    awaitingRoute_ = awaiting;
    if (awaiting) {
        if (screen_.becomeFirstResponder()) noteKeysWindow(screen_.view()->window());
        return;
    }
    for (const auto& taken : std::exchange(keysWindows_, {}))
        if (const auto window = taken.lock()) window->releaseFirstResponder(screen_);
}

void MapScreenDirectionsMode::noteKeysWindow(const std::shared_ptr<ui::Window>& window) {
    std::erase_if(keysWindows_, [&](const std::weak_ptr<ui::Window>& taken) {
        const auto held = taken.lock();
        return !held || held == window;
    });
    keysWindows_.push_back(window);
}

// A wait that ends with no answer (the directions waited for were replaced
// or cleared) leaves the screen as it is with nothing asked: a route on
// screen keeps its step title, else the screen shows its own title ("Maps"
// when it has none); a details sheet that asked stops loading.
void MapScreenDirectionsMode::endUnansweredWait() {
    setAwaitingRoute(false);
    setSheetContentLoading(false);
    if (on_) {
        updateTitleWithStepIndex(static_cast<long>(screen_.mapView()->routeStepIndex()) + 1);
        return;
    }
    const std::string own = screen_.title();
    screen_.navigationItem()->setTitle(own.empty() ? ErrorHelpers::localizedString("Maps") : own);
}

// MARK: - The sheet's content

void MapScreenDirectionsMode::setSheetContentLoading(bool loading) {
    const auto sheet = screen_.bottomSheetViewController();
    if (const auto content = sheet ? sheet->subViewController() : nullptr) content->setIsLoading(loading);
}
