// The map screen's directions mode: building and loading a route request,
// the navigation titles of each state, the assistant's actions, and how
// directions end.

#include "Classes/MapScreen/Screen/OVMapViewController.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Directions/OVDDirectionsAssistantViewController.h"
#include "Classes/Directions/OVDirectionsDestination.h"
#include "Classes/Directions/OVDirectionsSource.h"
#include "Classes/Directions/OVRouteController.h"
#include "Classes/MapView/OVAnnotationKind.h"
#include "Platform/Foundation/ClassName.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UI/Controllers/NavigationItem.h"

#include <typeinfo>
#include <utility>

namespace {

// A reply the directions endpoint refused: no route between the two ends.
constexpr long kBadRequestCode = 400;
// A calculation that was cancelled, by the user or by a newer one.
constexpr long kRequestCancelledCode = 1002;

} // namespace

// Replaces the held calculation and cancels the one it displaces. Passing the calculation already
// held does not cancel it, and passing null stops the current one and leaves none.
void OVMapViewController::setDirections(OVDirectionsPtr directions) {
    if (directions_ && directions_ != directions) directions_->cancel();
    directions_ = std::move(directions);
}

// MARK: - Starting

void OVMapViewController::startDirections(const std::shared_ptr<const OVEditorKey>& mapKey, const std::string& what,
                                          std::shared_ptr<OVDirectionsDestination> destination,
                                          std::shared_ptr<OVDirectionsSource> source) {
    // A new start takes the place of a destination still waiting, even when the request is refused
    // just below.
    pendingDestination_.reset();
    // Keys are nested: a placemark's key has the map's key as parent, and the map's key has the
    // application's. A null map key and a map key without a parent both end in the refusal below.
    const auto& app = mapKey ? mapKey->parent() : nullptr;
    if (!app) {
        // The directions calculation refuses a request without an application.
        OVLogWarn("Cannot get directions to %@: it is on no map of a location", what);
        // No calculation starts on this path, so directionsRequestFailedWithReload never runs to
        // undo the dimming that directionsButtonTapped may have set. It has to be undone here.
        setSheetContentLoading(false);
        handleLoadingError(errorForNoRouteFound());
        return;
    }
    auto request = std::make_shared<OVDirectionsRequest>();
    request->setApp(app->copy());
    request->setDestination(std::move(destination));
    request->setSource(std::move(source));
    // Kept as a member so that a reload can send the same request again with another transport
    // type or source.
    directionsRequest_ = std::move(request);
    loadDirectionsRequest();
}

// A null start means the user's current location. A null destination does nothing beyond dropping
// the pending one.
void OVMapViewController::startDirectionsToPlacemark(OVPlacemarkPtr destination, OVPlacemarkPtr start) {
    foundation::assertMainThread();
    pendingDestination_.reset();
    if (!destination) return;
    // A placemark without a key passes a null map key on, which startDirections answers with the
    // no-route error.
    const OVEditorKeyPtr& key = destination->key();
    startDirections(key ? key->parent() : nullptr, destination->description(),
                    OVDirectionsDestination::destinationWithPlacemarkKey(key),
                    start ? OVDirectionsSource::sourceWithPlacemarkKey(start->key())
                          : OVDirectionsSource::sourceWithCurrentLocation());
}

// The route starts at the current location. A friend who is sharing but has no location yet gets a
// null map key, and so the no-route error.
void OVMapViewController::startDirectionsToFriend(const OVFriendPtr& person) {
    foundation::assertMainThread();
    if (!person) return;
    // Ends with a log entry only: the user sees no error, and a route already shown stays as it
    // is.
    if (!person->sharing()) {
        OVLogInfo("Attempted to get directions to friend (%@)that is not sharing their location.", person->name());
        return;
    }
    startDirections(person->location() ? person->location()->mapKey() : nullptr, person->description(),
                    OVDirectionsDestination::destinationWithFriend(person),
                    OVDirectionsSource::sourceWithCurrentLocation());
}

void OVMapViewController::startDirectionsToTag(const OVTagPtr& tag) {
    foundation::assertMainThread();
    if (!tag) return;
    startDirections(tag->location() ? tag->location()->mapKey() : nullptr, tag->description(),
                    OVDirectionsDestination::destinationWithTag(tag), OVDirectionsSource::sourceWithCurrentLocation());
}

void OVMapViewController::directionsButtonTapped() {
    // The copied pointer keeps the annotation alive through the visit, even if the selection
    // changes while the request is being started.
    const OVAnnotationPtr selected = mapView()->selectedAnnotation();
    std::visit(OVKindVisitor{
                   [&](const OVPlacemarkPtr& placemark) {
                       // The details sheet dims until directions mode starts or the load fails.
                       setSheetContentLoading(true);
                       startDirectionsToPlacemark(placemark);
                   },
                   [&](const OVFriendPtr& person) { startDirectionsToFriend(person); },
                   [&](const OVTagPtr& tag) { startDirectionsToTag(tag); },
                   [&](const auto&) {
                       // The null check matters: typeid on a dereferenced null pointer to a
                       // polymorphic type throws std::bad_typeid.
                       const OVAnnotation* annotation = selected.get();
                       OVLogInfo("Error: can't route to unexpected annotation class: %@",
                                 annotation ? foundation::bareClassName(typeid(*annotation)) : std::string("(null)"));
                   },
               },
               annotationKind(selected));
}

// MARK: - Loading

void OVMapViewController::loadDirectionsRequest(bool reload) {
    foundation::assertMainThread();
    // Sends directionsRequest_ off for calculation. A first load comes from startDirections; a
    // reload sends the same request again while the old route stays on the map until an answer
    // arrives.
    if (!directionsRequest_) return;
    const auto& item = navigationItem();
    // Saved on a first load only, for setNavbarDefaults to restore. A reload happens in directions
    // mode, when the item need no longer hold the value from before it.
    if (!reload) savedLeftItemsSupplementBackButton_ = item->leftItemsSupplementBackButton();
    item->setTitle(ErrorHelpers::localizedString("Loading..."));
    // Read at each load, which is how a reload picks up a changed preference.
    const bool accessible = foundation::UserDefaults::standardUserDefaults()->boolForKey(OVUseAccessiblePathsKey);
    directionsRequest_->setTransportType(accessible ? OVDirectionsTransportTypeAccessible
                                                    : OVDirectionsTransportTypeAny);
    // A reload routes from where the replaced route started.
    if (reload && directions_) directionsRequest_->setSource(directions_->request()->source());
    // Has to follow the lines above: it cancels and replaces directions_, from which a reload has
    // just taken its source.
    setDirections(OVDirections::create(directionsRequest_, sharedSelf<OVMapViewController>()));
    // The screen owns the calculation, so a handler holding the screen strongly could keep both
    // alive. An answer that comes after the screen has gone is dropped.
    const std::weak_ptr<OVMapViewController> weak = sharedSelf<OVMapViewController>();
    directions_->calculateDirectionsWithCompletionHandler(
        [weak, reload](const OVDirectionsResponsePtr& response, const foundation::ErrorPtr& error) {
            if (const auto self = weak.lock()) self->directionsDidLoad(response, error, reload);
        });
}

// Handles three outcomes: an error, an answer without routes, and a route to show. The reload flag
// comes from the request's start and decides whether a failure keeps the old route or leaves
// directions altogether.
void OVMapViewController::directionsDidLoad(const OVDirectionsResponsePtr& response, const foundation::ErrorPtr& error,
                                            bool reload) {
    const auto& map = mapView();
    if (error) {
        OVLogInfo("Could not load directions: %@", error);
        map->deselectAnnotationAnimated(false);
        directionsRequestFailedWithReload(reload);
        // A cancellation is not reported to the user, but the cleanup above has already run for
        // it.
        if (error->code() == kRequestCancelledCode) return;
        // Code 400 is shown as the no-route error, while another code, such as 500, is passed on
        // with its own error.
        handleLoadingError(error->code() == kBadRequestCode ? errorForNoRouteFound() : error);
        return;
    }
    // A missing response, a missing list and an empty list are treated alike, as no route.
    const auto& routes = response ? response->routes() : std::nullopt;
    if (!routes || routes->empty()) {
        navigationItem()->setTitle(ErrorHelpers::localizedString("No route"));
        // Reported before the cleanup, unlike in the error branch, so dismissAndCleanUp can find
        // an alert already presented and has to spare it.
        handleLoadingError(errorForNoRouteFound());
        directionsRequestFailedWithReload(reload);
        return;
    }
    map->deselectAnnotationAnimated(false);
    map->setDirectionsControlVisible(true);
    // Only the first route is used; further ones in the answer are ignored.
    map->setRoute(routes->front(), true);
    updateTitleWithStepIndex(1);
    // Comes last, so the assistant's sheet opens over a route already set. On a reload the mode is
    // on already, so the call returns at once and the open sheet stays.
    setDirectionsModeOn(true);
}

foundation::ErrorPtr OVMapViewController::errorForNoRouteFound() const { return ErrorHelpers::_routingNoRoute(); }

void OVMapViewController::directionsRequestFailedWithReload(bool reload) {
    // A details sheet that asked for the route is not left dimmed.
    setSheetContentLoading(false);
    // A failed reload keeps the old route, so only the "Loading..." title has to go. With step
    // index 2 on a route of 7 steps it becomes "3 of 7".
    if (reload) {
        updateTitleWithStepIndex(static_cast<long>(mapView()->routeStepIndex()) + 1);
        return;
    }
    dismissAndCleanUp();
}

void OVMapViewController::dismissAndCleanUp() {
    // A presented screen is dismissed whole and its bar is left alone. Otherwise the screen stays,
    // so what lies over it is removed and the bar is reset.
    if (const auto presenting = presentingViewController()) {
        presenting->dismissViewControllerAnimated(true, nullptr);
        return;
    }
    // What the calculation presented (the search for a start) goes; an
    // alert about the failure stays for the user to read.
    const auto presented = presentedViewController();
    if (presented && !std::dynamic_pointer_cast<ui::AlertController>(presented))
        dismissViewControllerAnimated(true, nullptr);
    setNavbarDefaults();
}

// MARK: - Navigation bar and mode

void OVMapViewController::updateTitleWithStepIndex(long n) {
    // Expects n counted from one, while the map view's step index counts from zero; callers add
    // the one. The title is stored here for setNavbarDefaults to put back.
    previousTitle_ = title();
    const auto route = mapView()->route();
    const long steps = route ? static_cast<long>(route->stepCount()) : 0;
    // The format is looked up at run time, so the compiler does not check it: a translation must
    // keep two %li, and both arguments must stay long.
    navigationItem()->setTitle(
        foundation::stringWithRuntimeFormat(ErrorHelpers::localizedString("%li of %li"), n, steps));
}

// Leaves directions mode and restores the bar. It also runs after a first load that failed, when
// the mode was never on.
void OVMapViewController::setNavbarDefaults() {
    setDirectionsModeOn(false);
    const auto& item = navigationItem();
    // The stored title is used up: a second call without a new step title in between falls back to
    // "Maps".
    if (previousTitle_ && !previousTitle_->empty()) item->setTitle(*std::exchange(previousTitle_, std::nullopt));
    else item->setTitle(ErrorHelpers::localizedString("Maps"));
    item->setLeftItemsSupplementBackButton(savedLeftItemsSupplementBackButton_);
}

void OVMapViewController::setDirectionsModeOn(bool on) {
    // More than a shortcut: when a first load fails, setNavbarDefaults asks for off while the mode
    // is already off, and without this return the open details sheet would be closed.
    if (on == directionsModeOn_) return;
    directionsModeOn_ = on;
    updateStatusBarBackground();
    setNeedsStatusBarAppearanceUpdate();
    // Done before addDirectionsSheet, because afterwards the sheet's content may be the assistant
    // instead of the details that were dimmed.
    setSheetContentLoading(false);
    if (on) {
        addDirectionsSheet();
        return;
    }
    mapView()->controlsView()->setShowsMapPicker(true);
    // Closes whichever sheet is open at that moment, without checking that it is the assistant's.
    if (const auto sheet = bottomSheetViewController()) sheet->closeAndRemoveAnimated(true, true, nullptr);
}

void OVMapViewController::addDirectionsSheet() {
    // The map picker is hidden for as long as directions mode lasts; setDirectionsModeOn(false)
    // shows it again.
    mapView()->controlsView()->setShowsMapPicker(false);
    const auto assistant = std::make_shared<OVDDirectionsAssistantViewController>();
    // The delegate is handed over weakly, so the assistant does not keep the screen alive.
    assistant->setDelegate(std::weak_ptr<OVDDirectionsAssistantDelegate>(sharedSelf<OVMapViewController>()));
    addSheetWithDetailController(assistant, false, false);
}

// MARK: - Buttons and the assistant's actions

void OVMapViewController::doneTapped() {
    if (directions_) directions_->cancel();
    dismissViewControllerAnimated(true, nullptr);
}

// Ends the route in either case, but leaves the screen only when it is modal.
void OVMapViewController::endTapped() {
    clearDirections();
    if (isModal_) dismissViewControllerAnimated(true, nullptr);
}

void OVMapViewController::clearDirections() {
    // Cancelled but still held; the next setDirections call replaces it.
    if (directions_) directions_->cancel();
    mapView()->setRoute(nullptr, true);
    // Must follow the removal of the route: if the map view reports that change through
    // mapViewRouteDidChange, a step title is written, and this puts the normal one back.
    setNavbarDefaults();
}

// Only the view changes: the route and its current step are kept, so resumeTapped can return to
// them.
void OVMapViewController::overviewTapped() {
    mapView()->scrollToOverview();
    mapView()->setDirectionsControlVisible(false);
}

void OVMapViewController::resumeTapped() {
    // Sets the index it already has, so progress along the route does not change.
    mapView()->setRouteStepIndex(mapView()->routeStepIndex(), true);
    mapView()->setDirectionsControlVisible(true);
}

void OVMapViewController::cancelTapped() {
    // Unlike clearDirections, this also lets go of the calculation and does not touch the map's
    // route.
    setDirections(nullptr);
    setNavbarDefaults();
}

void OVMapViewController::didRequestDirectionsAction(OVDDirectionsAction action) {
    switch (action) {
    case OVDDirectionsActionOverview: overviewTapped(); break;
    case OVDDirectionsActionEndRoute: endTapped(); break;
    case OVDDirectionsActionResume: resumeTapped(); break;
    default: break;
    }
}

// MARK: - What the details sheets and the map view report

void OVMapViewController::placemarkControllerDidTapGetDirectionsForPlacemark(
    OVDMapPlacemarkViewController& /*controller*/, const OVPlacemarkPtr& /*placemark*/) {
    // The route goes to the annotation selected on the map; the placemark handed in is not read.
    directionsButtonTapped();
}

void OVMapViewController::directionsStartedForFriend(const OVFriendPtr& person) { startDirectionsToFriend(person); }

void OVMapViewController::directionsStartedForTag(const OVTagPtr& tag) { startDirectionsToTag(tag); }

// Only a route on screen follows the preference: with none there is
// nothing to load again, and an ended route stays ended.
void OVMapViewController::mapViewDidChangeUseAccessiblePaths(OVMapView& /*mapView*/) {
    // directionsModeOn_ stands for a route on screen: directionsDidLoad turns it on after setting
    // one, and clearDirections turns it off through setNavbarDefaults.
    if (directionsModeOn_) loadDirectionsRequest(true);
}

void OVMapViewController::mapViewRouteDidChange(OVMapView& mapView, const OVRoutePtr& /*route*/) {
    updateTitleWithStepIndex(static_cast<long>(mapView.routeStepIndex()) + 1);
}

void OVMapViewController::mapViewWillScrollToStepAtIndex(OVMapView& /*mapView*/, std::size_t index) {
    // Uses the index passed in and not routeStepIndex(), since the scroll is still to come. Index
    // 0 gives "1 of ...".
    updateTitleWithStepIndex(static_cast<long>(index) + 1);
}

// MARK: - The sheet's content

OVMapViewController::ContentPtr OVMapViewController::sheetContent() const {
    const auto sheet = bottomSheetViewController();
    return sheet ? sheet->subViewController() : nullptr;
}

void OVMapViewController::setSheetContentLoading(bool loading) {
    // Does nothing without a sheet or content, so callers need not check whether one is open.
    if (const auto content = sheetContent()) content->setIsLoading(loading);
}
