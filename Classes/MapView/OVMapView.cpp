/*
 * Shows one map at a time and passes work between the collaborators that draw it, place its
 * markers, hold its route and show its controls. create() builds the long-lived ones and registers
 * the view with them; setMapKey() then makes a new content view, overlay view and annotation
 * manager for each new map. Calls from the host go down to these objects, and their callbacks come
 * back here, to be passed to the host's delegate and turned into map switches, sheets and control
 * changes. Until the first map key the per-map members are null, and the host's calls that need
 * them have no effect or give a neutral answer.
 */
#include "Classes/MapView/OVMapView.h"
#include "Classes/MapView/OVAnnotationKind.h"

#include "Classes/Analytics/Base/OVDAnalyticsDirectionsEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsMapEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsUserEngagementEvent.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Annotations/OVAnnotationManager.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVLiveMarker.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/REST/OVPageTrail.h"
#include "Classes/Directions/OVRouteController.h"
#include "Classes/Live/OVDTagIdentifierSubscription.h"
#include "Classes/Live/OVDTagLabelSubscription.h"
#include "Classes/Live/OVFriend.h"
#include "Classes/Location/OVLocationController.h"
#include "Classes/MapSurface/OVMapContentView.h"
#include "Classes/MapSurface/OVMapScrollView.h"
#include "Classes/MapSurface/OVOverlayController.h"
#include "Classes/MapSurface/OVOverlayView.h"
#include "Classes/MapView/OVAnnotationController.h"
#include "Classes/MapView/OVMapControlsView.h"
#include "Classes/MapView/OVMapViewDebugMenuPresenter.h"
#include "Classes/MapView/OVMapViewDelegate.h"
#include "Classes/MapView/OVMapViewSheetPresenter.h"
#include "Classes/MapView/OVReadyMadeMapScreen.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UI/Views/Application.h"
#include "controls/Categories/AlertControllerPresentAlert.h"
#include "controls/Categories/ViewSafeAreaInsets.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

std::string flag(bool value) { return value ? "1" : "0"; }

// How far a marker drawn at `point` reaches around it on `scrollView`, in
// its points; none while the marker is not drawn there.
std::optional<graphics::EdgeInsets> reachOfMarker(const ui::View& marker, graphics::Point point,
                                                  const OVMapScrollView& scrollView) {
    // Both the marker's box and its map point are brought into the scroll view's space, which
    // needs both views in the same window. With the point at (100, 200) and a box from (80, 150)
    // to (120, 200) the insets are top 50, left 20, bottom 0, right 20: a pin standing on its
    // point. An inset turns negative when the box lies wholly to one side of the point.
    const auto& surface = scrollView.contentView();
    if (!surface || !marker.window() || marker.window() != scrollView.window()) return std::nullopt;
    const graphics::Rect box = marker.convertRectToView(marker.bounds(), &scrollView);
    const graphics::Point at = surface->convertPointToView(point, &scrollView);
    return graphics::EdgeInsets{at.y - box.minY(), at.x - box.minX(), box.maxY() - at.y, box.maxX() - at.x};
}

// A user-info flag: true, or a number other than 0.
bool isSet(const foundation::ErrorPtr& error, const char* key) {
    // User info may be something other than a JSON object, and find() by key is meant for objects,
    // so that case leaves here as not set.
    if (!error || !error->userInfo().is_object()) return false;
    const auto found = error->userInfo().find(key);
    if (found == error->userInfo().end()) return false;
    if (found->is_boolean()) return found->get<bool>();
    // Strings, null and nested values count as not set, even a string such as "1".
    return found->is_number() && found->get<double>() != 0;
}

} // namespace

std::shared_ptr<OVMapView> OVMapView::create(const graphics::Rect& frame) {
    // Two steps are needed because sharedInit() hands out a shared pointer to the view itself, and
    // that works only once a shared_ptr owns the object. The constructor must therefore not
    // register the view anywhere.
    std::shared_ptr<OVMapView> view(new OVMapView(frame));
    view->sharedInit();
    return view;
}

OVMapView::OVMapView(const graphics::Rect& frame) : ui::View(frame) {}

OVMapView::~OVMapView() = default;

void OVMapView::logCall(const std::string& arguments) const {
    // The address tells the calls of several map views apart in one log.
    OVLogDebug("%p;%@", static_cast<const void*>(this), arguments);
}

void OVMapView::sharedInit() {
    foundation::assertMainThread();
    Orvane::assertConfigured();
    logCall("init");
    setClipsToBounds(true);
    // A light grey stands behind the map while nothing is drawn over it; a colour that is already
    // set stays.
    if (!backgroundColor()) setBackgroundColor(graphics::Color::rgba(215 / 255.0, 219 / 255.0, 224 / 255.0));
    const auto self = sharedSelf<OVMapView>();

    // This runs before the other collaborators exist, so the setter's forwarding finds null
    // pointers and skips them. That is why each one created below is given the location controller
    // by hand.
    setLocationController(OVLocationController::create());
    routeController_ = OVRouteController::create();
    routeController_->setLocationController(locationController_);
    routeController_->addObserver(self);
    overlayController_ = OVOverlayController::create();
    overlayController_->setRouteController(routeController_);
    annotationController_ = OVAnnotationController::create();
    annotationController_->setDelegate(self);
    annotationController_->setLocationController(locationController_);
    annotationController_->setRouteController(routeController_);
    controlsView_ = OVMapControlsView::create();
    controlsView_->setDelegate(self);
    controlsView_->setLocationController(locationController_);
    controlsView_->setRouteController(routeController_);
    // The controls are laid out within the safe bounds from the start, and the flexible width and
    // height make them follow later size changes.
    controlsView_->setFrame(safeBounds(*this));
    controlsView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    controlsView_->setShowsUserLocation(showsUserLocation_);
    // Goes through the setter so that localShowsWatermark_ and the controls start out equal. It
    // needs controlsView_, so it has to stay below its creation.
    setShowsWatermark(true);
    shouldClusterHighlightedAnnotations_ = true;
    addSubview(controlsView_);
}

// MARK: - The map

void OVMapView::setMapKey(const std::shared_ptr<const OVEditorKey>& mapKey) {
    foundation::assertMainThread();
    logCall(mapKey ? mapKey->description() : "(null)");
    // A map key's parent is the key of the location it belongs to. It is used below as the
    // location controller's app key, so a key without one cannot be used at all.
    if (!mapKey || !mapKey->parent())
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "[OVMapView setMapKey] was given a mapKey with a nil parent (must be non-nil).");
    // Setting the shown map again is no reload: nothing is rebuilt, no event is tracked and the
    // delegate hears nothing. Callers may thus pass a key without comparing it first.
    if (mapKey_ && mapKey_->isEqualToKey(mapKey)) return;
    // Checked before the key is kept: a refused key leaves the map as it was.
    if (const auto& app = locationController_->appKey(); app && !app->isEqualToKey(mapKey->parent()))
        throw foundation::Exception(
            foundation::InvalidArgumentException,
            "[OVMapView setMapKey] was given a mapKey that is not a child of the current location.");
    // The first map set decides the location: its parent becomes the app key, and the check above
    // then holds later maps to that same parent. With a map of location A shown, another map of A
    // is accepted and a map of location B throws.
    mapKey_ = mapKey->copy();
    locationController_->setAppKey(mapKey_->parent());
    setLoading(true);
    // At this moment mapKey_ is already the new key while contentView_ and annotationManager_
    // still belong to the previous map, so a delegate that asks for map() or the selection in this
    // call gets the old ones.
    if (const auto delegate = liveDelegate()) delegate->mapViewWillStartLoadingMap(*this);
    if (const auto analytics = OVDAnalyticsManager::sharedManager())
        analytics->track(OVDAnalyticsMapEvent::eventWithMapID(mapKey_->identifier()));

    // The views of the previous map may outlive this call. Without their delegate they can no
    // longer report here, so a late load result for the old map is not taken for one of the new
    // map.
    if (overlayView_) overlayView_->setDelegate({});
    if (contentView_) contentView_->setDelegate({});
    const auto self = sharedSelf<OVMapView>();
    overlayView_ = std::make_shared<OVOverlayView>();
    overlayView_->setDelegate(self);
    // The overlay controller gets the new view before the new key, so that whatever it does for
    // the key finds the view of the new map and not the old one.
    overlayController_->setOverlayView(overlayView_);
    overlayController_->setMapKey(mapKey_);
    // One annotation manager serves both the annotation controller and the content view. Both must
    // get this same object, or markers would be managed in one place and shown from another.
    annotationManager_ = std::make_shared<OVAnnotationManager>(mapKey_);
    annotationController_->setMapKey(mapKey_, annotationManager_);
    contentView_ = OVMapContentView::create(mapKey_);
    contentView_->setDelegate(self);
    contentView_->setAnnotationManager(annotationManager_);
    contentView_->setRouteController(routeController_);
    contentView_->setOverlayView(overlayView_);
    contentView_->setMarkerRoom(MarkerRoom);
    // The value has not changed; the setter is called to apply it again now that the collaborators
    // have a new map, and to bring location updates in line with it.
    setShowsUserLocation(showsUserLocation_);
    controlsView_->setShowsLocationButton(controlsView_->showsLocationButton());
    // Handed over last, when the content view already has its delegate, annotation manager, route
    // controller, overlay view and marker room.
    controlsView_->setContentView(contentView_);
}

// The map model comes from the content view, so after a change of key this is null until the new
// map has been loaded, even though mapKey_ is already set.
OVMapPtr OVMapView::map() const { return contentView_ ? contentView_->map() : nullptr; }

// The model alone is not enough: the scroll view must exist too, since viewport reads and moves
// work through it.
bool OVMapView::isMapLoaded() const { return map() && contentView_->scrollView(); }

// MARK: - Flags

void OVMapView::setShowsUserLocation(bool shows) {
    logCall(flag(shows));
    showsUserLocation_ = shows;
    annotationController_->setShowsUserLocation(shows);
    controlsView_->setShowsUserLocation(shows);
    // The flag is one half of the condition for location updates, so a change to it must be
    // followed by this call; being in a window is the other half.
    reloadUserLocation();
}

void OVMapView::setShowsWatermark(bool shows) {
    // Keeps the host's wish apart from what is shown. A selection can hide the watermark on the
    // controls directly, and commonAnnotationDeselect() puts it back from this field.
    localShowsWatermark_ = shows;
    controlsView_->setShowsWatermark(shows);
}

void OVMapView::setTagPredicate(OVAnnotationController::TagPredicate predicate) {
    logCall(predicate ? "predicate" : "(null)");
    annotationController_->setTagPredicate(std::move(predicate));
}

std::optional<OVTagManager::Subscriptions> OVMapView::tagSubscriptions() const {
    return annotationController_->tagSubscriptions();
}

void OVMapView::setTagSubscriptions(const OVTagManager::Subscriptions& subscriptions) {
    logCall(std::to_string(subscriptions.size()) + " subscriptions");
    if (subscriptions.empty()) OVLogWarn("No tag subscriptions were specified. Was this intentional?");
    // The dynamic type of each subscription is tested. For an empty list all_of is true, so an
    // empty list gets past the check below and is passed on after the warning.
    const bool allLabels = std::all_of(subscriptions.begin(), subscriptions.end(), [](const auto& subscription) {
        return dynamic_cast<const OVDTagLabelSubscription*>(subscription.get()) != nullptr;
    });
    // A single subscription may be of whatever type; two or more must all be label subscriptions.
    // One label and one identifier subscription together give size 2 and allLabels false: the call
    // is refused as a whole and the subscriptions set earlier stay in force.
    if (subscriptions.size() > 1 && !allLabels) {
        OVLogError("Multiple subscription types were passed to %@ that were not all of type %@. Currently only "
                   "mutlple subscriptions of %@ are supported.",
                   description(), std::string("OVDTagLabelSubscription"), std::string("OVDTagLabelSubscription"));
        return;
    }
    annotationController_->setTagSubscriptions(subscriptions);
}

void OVMapView::setLoading(bool loading) {
    logCall(flag(loading));
    // Switched on by setMapKey() and off again when the map fails to load or when the surface
    // reports, with or without an error. Each path that ends a load has to reach this with false,
    // or the indicator stays.
    controlsView_->setShowsLoadingIndicator(loading);
}

void OVMapView::setLoadingMessage(std::optional<std::string> message) {
    logCall(message.value_or("(null)"));
    controlsView_->setLoadingMessage(std::move(message));
}

void OVMapView::setShowsPlacemarks(bool shows) {
    logCall(flag(shows));
    annotationController_->setShowsPlacemarks(shows);
}

void OVMapView::setShowsTags(bool shows) {
    logCall(flag(shows));
    annotationController_->setShowsTags(shows);
}

void OVMapView::setShowsMapPicker(bool shows) {
    logCall(flag(shows));
    controlsView_->setShowsMapPicker(shows);
}

void OVMapView::setShowsDirectionsControl(bool shows) {
    logCall(flag(shows));
    controlsView_->setShowsDirectionsControl(shows);
}

void OVMapView::setShowsMapLabel(bool shows) {
    logCall(flag(shows));
    controlsView_->setShowsMapLabel(shows);
}

void OVMapView::setShowsOverviewButton(bool shows) {
    logCall(flag(shows));
    controlsView_->setShowsOverviewButton(shows);
}

void OVMapView::setShowsLocationButton(bool shows) {
    logCall(flag(shows));
    controlsView_->setShowsLocationButton(shows);
}

void OVMapView::setShowsAccessibilityButton(bool shows) {
    logCall(flag(shows));
    controlsView_->setShowsAccessibilityButton(shows);
}

void OVMapView::setShowsBannerMessage(bool shows) {
    logCall(flag(shows));
    controlsView_->setShowsBannerMessage(shows);
}

void OVMapView::setShowsBeaconSignals(bool shows) {
    logCall(flag(shows));
    overlayController_->setShowsBeaconSignals(shows);
}

void OVMapView::setBeaconSignalMajorMinor(std::optional<std::uint32_t> number) {
    logCall(number ? std::to_string(*number) : "(null)");
    overlayController_->setBeaconSignalMajorMinor(number);
}

OVMapContentView::LongPressBlock OVMapView::longPressMap() const {
    // The block is held by the content view, so before the first map key there is none to read,
    // and one set then is dropped.
    return contentView_ ? contentView_->longPressMap() : OVMapContentView::LongPressBlock{};
}

void OVMapView::setLongPressMap(OVMapContentView::LongPressBlock block) {
    if (contentView_) contentView_->setLongPressMap(std::move(block));
}

// MARK: - Debug items, friends

void OVMapView::addDebugItems(const std::vector<OVMapViewDebugItemPtr>& items) {
    // Items add up over calls, in order and with duplicates kept, and are given to the debug menu
    // when it is opened by a long double press.
    debugItems_.insert(debugItems_.end(), items.begin(), items.end());
}

void OVMapView::setFriends(const std::vector<OVFriendPtr>& friends) {
    if (const auto delegate = liveDelegate()) delegate->mapViewDidLoadFriends(*this, friends);
}

// MARK: - Location

void OVMapView::setLocationController(const OVLocationControllerPtr& controller) {
    // Setting the same controller again must end here, or the view would be registered as its
    // observer a second time.
    if (controller == locationController_) return;
    // The view leaves the old controller before it joins the new one, so it does not get locations
    // from both.
    if (locationController_) locationController_->removeObserver(this);
    locationController_ = controller;
    if (controller) controller->addObserver(sharedSelf<OVMapView>());
    // The null checks serve the first call, made from sharedInit() before these objects exist.
    // Later the new controller must reach each of them, or some would keep working with the old
    // location.
    if (routeController_) routeController_->setLocationController(controller);
    if (contentView_) contentView_->observeLocationController();
    if (annotationController_) annotationController_->setLocationController(controller);
    if (controlsView_) controlsView_->setLocationController(controller);
}

void OVMapView::reloadUserLocation() {
    // Location updates run only while the view is in a window and the user's location is to be
    // shown. With the flag set but the map off screen the result is false, so a hidden map does
    // not keep positioning running.
    if (locationController_) locationController_->setUpdating(window() != nullptr && showsUserLocation_);
}

void OVMapView::showNoLocationAlertWithError(const foundation::ErrorPtr& error) {
    if (!showsLocationAlerts_) return;
    std::optional<std::string> message;
    // Without an error the alert still appears, with its title and no message.
    if (error) message = error->localizedDescription();
    auto alert = ui::AlertController::alertControllerWithTitle(ErrorHelpers::localizedString("No Location"), message,
                                                               ui::AlertControllerStyle::Alert);
    alert->addAction(
        ui::AlertAction::actionWithTitle(ErrorHelpers::localizedString("OK"), ui::AlertActionStyle::Default, nullptr));
    // The way to the system settings is offered only when the error's user info marks it as
    // solvable there; otherwise OK is the single button.
    if (isSet(error, OVErrorCanBeResolvedInSettingsKey))
        alert->addAction(ui::AlertAction::actionWithTitle(
            ErrorHelpers::localizedString("Settings"), ui::AlertActionStyle::Default, [](const ui::AlertActionPtr&) {
                if (const auto application = ui::Application::shared())
                    application->openURL(ui::Application::OpenSettingsURLString, {}, nullptr);
            }));
    ov_presentAlert(alert);
}

void OVMapView::didMoveToWindow() {
    ui::View::didMoveToWindow();
    // Entering and leaving a window both come through here, so updates start when the map comes on
    // screen and stop when it goes.
    reloadUserLocation();
}

// MARK: - Annotations

void OVMapView::addAnnotation(const OVAnnotationPtr& annotation) {
    // A null must stop here, since it would otherwise travel on as a list holding one null
    // annotation.
    if (!annotation) return;
    logCall("1 annotation");
    annotationController_->addUserAnnotations({annotation});
}

void OVMapView::addAnnotations(const std::vector<OVAnnotationPtr>& annotations) {
    logCall(std::to_string(annotations.size()) + " annotation");
    annotationController_->addUserAnnotations(annotations);
}

void OVMapView::removeAnnotation(const OVAnnotationPtr& annotation) {
    if (!annotation) return;
    logCall("1 annotations");
    annotationController_->removeUserAnnotations({annotation});
}

void OVMapView::removeAnnotations(const std::vector<OVAnnotationPtr>& annotations) {
    logCall(std::to_string(annotations.size()) + " annotations");
    annotationController_->removeUserAnnotations(annotations);
}

OVAnnotationPtr OVMapView::selectedAnnotation() const {
    return annotationManager_ ? annotationManager_->selectedAnnotation() : nullptr;
}

std::vector<OVAnnotationPtr> OVMapView::selectedAnnotations() const {
    // The manager keeps one selected annotation, so the list has one element or none. Several
    // annotations at once are highlighted, which is a state of its own.
    if (const auto selected = selectedAnnotation()) return {selected};
    return {};
}

std::vector<OVAnnotationPtr> OVMapView::highlightedAnnotations() const {
    return annotationManager_ ? annotationManager_->highlightedAnnotations() : std::vector<OVAnnotationPtr>{};
}

std::vector<OVAnnotationPtr> OVMapView::visibleAnnotations() const {
    return annotationManager_ ? annotationManager_->visibleAnnotations() : std::vector<OVAnnotationPtr>{};
}

OVAnnotationViewPtr OVMapView::viewForAnnotation(const OVAnnotationPtr& annotation) const {
    return annotationManager_ ? annotationManager_->viewForAnnotation(annotation) : nullptr;
}

OVAnnotationViewPtr OVMapView::dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier) {
    return annotationManager_ ? annotationManager_->dequeueReusableAnnotationViewWithIdentifier(identifier) : nullptr;
}

OVAnnotationViewPtr OVMapView::defaultViewForAnnotation(const OVAnnotationPtr& annotation) {
    return annotationController_->defaultViewForAnnotation(annotation);
}

void OVMapView::selectAnnotation(const OVAnnotationPtr& annotation, bool animated) {
    logCall(annotation ? "annotation" : "(null)");
    // A null annotation is allowed and clears the selection, the same call that
    // deselectAnnotationAnimated() makes.
    if (annotationManager_) annotationManager_->setSelectedAnnotation(annotation, animated);
}

void OVMapView::selectAnnotations(const std::vector<OVAnnotationPtr>& annotations, bool /*animated*/) {
    if (annotationManager_) annotationManager_->setHighlightedAnnotations(annotations, true);
}

void OVMapView::deselectAnnotationAnimated(bool animated) {
    logCall(flag(animated));
    if (annotationManager_) annotationManager_->setSelectedAnnotation(nullptr, animated);
}

void OVMapView::deselectAnnotations(const std::vector<OVAnnotationPtr>& annotations, bool animated) {
    if (!annotationManager_) return;
    if (annotationManager_->selectedAnnotation()) annotationManager_->setSelectedAnnotation(nullptr, animated);
    const auto highlighted = annotationManager_->highlightedAnnotations();
    if (highlighted.empty() || annotations.empty()) return;
    // Highlights are replaced as a whole list, so what is left has to be worked out first. With A,
    // B and C highlighted and B and D given, A and C remain in their old order; D was not
    // highlighted and makes no difference. Annotations are compared by pointer, so an equal copy
    // does not match.
    std::vector<OVAnnotationPtr> remaining;
    for (const auto& annotation : highlighted)
        if (std::find(annotations.begin(), annotations.end(), annotation) == annotations.end())
            remaining.push_back(annotation);
    annotationManager_->setHighlightedAnnotations(remaining, animated);
}

void OVMapView::highlightAnnotations(const std::vector<OVAnnotationPtr>& annotations, bool animated) {
    if (annotationManager_) annotationManager_->setHighlightedAnnotations(annotations, animated);
}

// MARK: - Overlays

std::vector<OVPathOverlayPtr> OVMapView::overlays() const {
    // Overlays are kept by the overlay view of the current map. setMapKey() makes a new one, so
    // overlays belong to one map and have to be added after its key is set.
    return overlayView_ ? overlayView_->overlays() : std::vector<OVPathOverlayPtr>{};
}

void OVMapView::addOverlay(const OVPathOverlayPtr& overlay) {
    logCall("overlay");
    if (overlayView_) overlayView_->addOverlay(overlay, false);
}

void OVMapView::addOverlays(const std::vector<OVPathOverlayPtr>& overlays) {
    logCall(std::to_string(overlays.size()) + " overlays");
    if (!overlayView_) return;
    // Added one by one in list order, so the order given is the order in which the overlay view
    // receives them.
    for (const auto& overlay : overlays) overlayView_->addOverlay(overlay, false);
}

void OVMapView::insertOverlay(const OVPathOverlayPtr& overlay, std::int64_t index) {
    logCall("overlay;" + std::to_string(index));
    if (overlayView_) overlayView_->insertOverlay(overlay, index, false);
}

void OVMapView::removeOverlay(const OVPathOverlayPtr& overlay) {
    logCall("overlay");
    if (overlayView_) overlayView_->removeOverlay(overlay, false);
}

void OVMapView::removeOverlays(const std::vector<OVPathOverlayPtr>& overlays) {
    logCall(std::to_string(overlays.size()) + " overlays");
    if (!overlayView_) return;
    for (const auto& overlay : overlays) overlayView_->removeOverlay(overlay, false);
}

OVPathRendererPtr OVMapView::rendererForOverlay(const OVPathOverlayPtr& overlay) const {
    return overlayView_ ? overlayView_->rendererForOverlay(overlay, false) : nullptr;
}

// MARK: - Heading and route

void OVMapView::setShowsUserHeading(bool shows) {
    logCall(flag(shows));
    annotationController_->setShowsUserHeading(shows);
}

OVRoutePtr OVMapView::route() const { return routeController_->route(); }

void OVMapView::setRoute(const OVRoutePtr& route, bool animated) {
    logCall(route ? route->description() : "(null)");
    routeController_->setRoute(route, animated);
}

std::size_t OVMapView::routeStepIndex() const {
    // The route controller counts steps in a signed long that can be below zero. Cast straight to
    // size_t, -1 would become a huge index, so it is raised to 0 first; a caller cannot tell that
    // case from the first step.
    return static_cast<std::size_t>(std::max(0L, routeController_->routeStepIndex()));
}

void OVMapView::setRouteStepIndex(std::size_t index, bool animated) {
    logCall(std::to_string(index));
    routeController_->setRouteStepIndex(static_cast<long>(index), animated);
}

void OVMapView::setDirectionsControlVisible(bool visible) {
    logCall(flag(visible));
    routeController_->setDirectionsControlVisible(visible);
}

void OVMapView::scrollToOverview() {
    logCall("overview");
    // The event needs a route to describe, but the scroll below does not: without a route or an
    // analytics manager the map still moves to its overview.
    if (const auto& route = routeController_->route())
        if (const auto analytics = OVDAnalyticsManager::sharedManager())
            analytics->track(OVDAnalyticsDirectionsEvent::overviewFromRoute(route));
    if (contentView_) contentView_->scrollToOverview(floorMarks());
}

// The floor's markers as they are drawn now, names included, each a box of
// points about its point; not the live ones (the user's dot, tags, friends),
// which move on over the floor.
std::vector<OVMapScrollView::Mark> OVMapView::floorMarks() const {
    std::vector<OVMapScrollView::Mark> marks;
    if (!annotationManager_) return marks;
    for (const OVAnnotationPtr& annotation : annotationManager_->visibleAnnotations()) {
        // The entry holds both the view and the kind of a marker. Live markers and the user's dot
        // are left out here, since a box taken now would soon be wrong for them.
        const OVAnnotationEntryPtr entry = annotation ? annotationManager_->entryForAnnotation(annotation) : nullptr;
        if (!entry || entry->isLiveMarker() || entry->isUserLocation()) continue;
        const OVAnnotationViewPtr& view = entry->view();
        // A marker counts only if it can be seen: it has a view in the hierarchy that is not
        // hidden and not faded out below 0.01.
        if (!view || view->isHidden() || view->alpha() < 0.01 || !view->superview()) continue;
        // The box is stored relative to the marker's map point. With the point at (100, 200) in
        // this view and the marker's frame at (80, 150), 40 wide and 50 high, the mark is {-20,
        // -50, 40, 50}: it starts 20 to the left and 50 above the point.
        const graphics::Point at = convertMapPointToView(annotation->point(), this);
        const graphics::Rect frame = view->convertRectToView(view->bounds(), this);
        marks.push_back(
            {annotation->point(), {frame.minX() - at.x, frame.minY() - at.y, frame.width(), frame.height()}});
    }
    return marks;
}

bool OVMapView::showsRouteStep() const { return contentView_ && contentView_->showsRouteStep(); }

bool OVMapView::useAccessiblePaths() const { return routeController_->useAccessiblePaths(); }

void OVMapView::setUseAccessiblePaths(bool use) {
    logCall(flag(use));
    routeController_->setUseAccessiblePaths(use);
}

// MARK: - Coordinates and viewport

graphics::Point OVMapView::convertMapPointToView(graphics::Point point, const ui::View* view) const {
    // Conversion goes through the annotation manager. Before the first map key there is no such
    // space and the point comes back unchanged, so the result is no sign of whether a conversion
    // took place.
    return annotationManager_ ? annotationManager_->convertPointToView(point, view) : point;
}

graphics::Point OVMapView::convertPointToMapPoint(graphics::Point point, const ui::View* view) const {
    return annotationManager_ ? annotationManager_->convertPointFromView(point, view) : point;
}

std::optional<graphics::Rect> OVMapView::rectWithCenter(graphics::Point center, double zoomLevel) const {
    const auto shown = map();
    if (!shown) return std::nullopt;
    // Half the side is the map's width in meters divided by the zoom scale of the level. A map 200
    // wide at scale 4 gives 50, so about the centre (300, 300) the result is a square from (250,
    // 250) with side 100. The width sets both sides, whatever the map's height.
    const double half = shown->meterSize().width / shown->zoomScaleWithLevel(zoomLevel);
    return graphics::Rect{center.x - half, center.y - half, 2 * half, 2 * half};
}

graphics::Rect OVMapView::visibleMapRect() const {
    // An empty rectangle means that no surface is there yet.
    if (!contentView_ || !contentView_->scrollView()) return {};
    return contentView_->scrollView()->visibleRect();
}

double OVMapView::rotationAngle() const {
    if (!contentView_ || !contentView_->scrollView()) return 0;
    const graphics::AffineTransform transform = contentView_->scrollView()->contentTransform();
    // Under a turn by t and a zoom by s, a is s·cos t and b is s·sin t, so the zoom cancels out in
    // atan2. With a = 0 and b = 2 the angle is π/2. The result lies between -π and π, so full
    // turns are not counted.
    return std::atan2(transform.b, transform.a);
}

double OVMapView::zoomScale() const {
    if (!contentView_ || !contentView_->scrollView()) return 0;
    return contentView_->scrollView()->zoomScale();
}

void OVMapView::scrollTo(const graphics::Rect& rect, double angle, bool animated, std::function<void()> completion) {
    // Every viewport setter of the host ends up here. The local shared pointer keeps the scroll
    // view alive for the length of the call.
    const auto scrollView = contentView_ ? contentView_->scrollView() : nullptr;
    if (!scrollView) {
        // No surface to move: the caller still hears that the move is over.
        if (completion) completion();
        return;
    }
    // A duration of 0 stands for a move without animation. The completion is moved into the scroll
    // view, so it must not be used here afterwards.
    scrollView->scrollToRect(rect, angle, scrollView->maximumZoomScale(), animated ? ViewportAnimationDuration : 0,
                             std::move(completion));
}

void OVMapView::setVisibleMapRect(const graphics::Rect& rect, bool animated, std::function<void()> completion) {
    logCall(rect.description() + ";" + flag(animated));
    // This form takes no angle and passes 0, so it also turns a rotated map back upright. To keep
    // the turn, use the form with an angle and pass rotationAngle().
    scrollTo(rect, 0, animated, std::move(completion));
}

void OVMapView::setRotationAngle(double angle, bool animated, std::function<void()> completion) {
    logCall(std::to_string(angle) + ";" + flag(animated));
    // Reads the visible rectangle first and asks for the same one at the new angle. Without a
    // surface that rectangle is empty, but then scrollTo() runs the completion and moves nothing.
    scrollTo(visibleMapRect(), angle, animated, std::move(completion));
}

void OVMapView::setVisibleMapRect(const graphics::Rect& rect, double angle, bool animated,
                                  std::function<void()> completion) {
    logCall(rect.description() + ";" + std::to_string(angle) + ";" + flag(animated));
    scrollTo(rect, angle, animated, std::move(completion));
}

// MARK: - Content view

void OVMapView::mapContentViewDidLoadMap(OVMapContentView& /*view*/, const OVMapPtr& map,
                                         const foundation::ErrorPtr& error) {
    if (map) {
        // Loading has two stages, and this is the first. The indicator stays on because the
        // surface is still to come, and mapContentViewDidLoadSurface() ends it. The host is not
        // told of success yet either.
        controlsView_->setMap(map);
        return;
    }
    // Without a map the load ends at this stage, so the indicator is switched off here before the
    // host hears of the failure.
    setLoading(false);
    if (const auto delegate = liveDelegate()) delegate->mapViewDidFailLoadingMap(*this, error);
}

void OVMapView::mapContentViewDidLoadSurface(OVMapContentView& /*view*/, const foundation::ErrorPtr& error) {
    // Comes before the check for a delegate, so that the indicator also goes away in a host that
    // has none.
    setLoading(false);
    const auto delegate = liveDelegate();
    if (!delegate) return;
    if (error) delegate->mapViewDidFailLoadingMap(*this, error);
    else delegate->mapViewDidFinishLoadingMap(*this);
}

OVAnnotationViewPtr OVMapView::mapContentViewWillSelectAnnotationView(OVMapContentView& /*view*/,
                                                                      const OVAnnotationViewPtr& annotationView) {
    // The answer has two levels. No answer keeps the tapped view, while an answer holding null is
    // returned as null, and one holding another view puts that in its place. Testing the inner
    // pointer instead would lose the host's null.
    if (const auto delegate = liveDelegate())
        if (auto answer = delegate->mapViewWillSelectAnnotationView(*this, annotationView)) return *answer;
    return annotationView;
}

OVPathOverlayPtr OVMapView::mapContentViewWillTapOverlay(OVMapContentView& /*view*/, const OVPathOverlayPtr& overlay) {
    // The same two levels as for annotation views: an overlay pointer the host answers with is
    // used even if it is null, and no answer leaves the tapped overlay.
    if (const auto delegate = liveDelegate())
        if (auto answer = delegate->mapViewWillTapOverlay(*this, overlay)) return *answer;
    return overlay;
}

void OVMapView::mapContentViewDidTapOverlay(OVMapContentView& /*view*/, const OVPathOverlayPtr& overlay) {
    if (const auto delegate = liveDelegate()) delegate->mapViewDidTapOverlay(*this, overlay);
}

void OVMapView::mapContentViewAnnotationViewDidChangeDragState(OVMapContentView& /*view*/,
                                                               const OVAnnotationViewPtr& annotationView,
                                                               OVAnnotationViewDragState newState,
                                                               OVAnnotationViewDragState oldState) {
    if (const auto delegate = liveDelegate())
        delegate->mapViewAnnotationViewDidChangeDragState(*this, annotationView, newState, oldState);
}

std::optional<graphics::Rect> OVMapView::mapContentViewWillScrollToRect(OVMapContentView& /*view*/,
                                                                        const graphics::Rect& rect,
                                                                        const OVRouteStepPtr& step) {
    if (const auto delegate = liveDelegate()) return delegate->mapViewWillScrollToRectForRouteStep(*this, rect, step);
    return std::nullopt;
}

void OVMapView::mapContentViewVisibleMapRectDidChange(OVMapContentView& /*view*/, bool animated) {
    // The host hears of the change before overlays and markers are told the new zoom and angle.
    // Both are read from the scroll view after that call, so a further move the host makes in it
    // is already taken into account.
    if (const auto delegate = liveDelegate()) delegate->mapViewVisibleMapRectDidChange(*this, animated);
    if (overlayView_) overlayView_->setMapZoomScale(zoomScale());
    annotationController_->setRotationAngle(rotationAngle());
    annotationController_->setMapZoomScale(zoomScale());
}

void OVMapView::mapContentViewWasLongDoublePressed(OVMapContentView& /*view*/) {
    // The host's switch is tested before the presenter is looked up, so a map with the menu
    // disabled does not log the warning.
    if (disableDebugMenu_) return;
    const auto presenter = OVMapViewDebugMenuPresenter::installed();
    if (!presenter) {
        OVLogWarn("No debug menu is installed: the long double press opens nothing");
        return;
    }
    presenter->presentDebugMenu(sharedSelf<OVMapView>(), debugItems_);
}

// MARK: - Overlay view

std::shared_ptr<OVPathRenderer>
OVMapView::overlayViewRendererForOverlay(OVOverlayView& /*view*/, const std::shared_ptr<OVPathOverlay>& overlay) {
    const auto delegate = liveDelegate();
    return delegate ? delegate->mapViewRendererForOverlay(*this, overlay) : nullptr;
}

void OVMapView::overlayViewDidAddOverlayRenderers(OVOverlayView& /*view*/,
                                                  const std::vector<std::shared_ptr<OVPathRenderer>>& renderers) {
    if (const auto delegate = liveDelegate()) delegate->mapViewDidAddOverlayRenderers(*this, renderers);
}

// MARK: - Annotation controller

OVAnnotationViewPtr OVMapView::annotationControllerViewForAnnotation(OVAnnotationController& /*controller*/,
                                                                     const OVAnnotationPtr& annotation) {
    const auto delegate = liveDelegate();
    return delegate ? delegate->mapViewViewForAnnotation(*this, annotation) : nullptr;
}

void OVMapView::annotationControllerDidAddAnnotationViews(OVAnnotationController& /*controller*/,
                                                          const std::vector<OVAnnotationViewPtr>& views) {
    if (const auto delegate = liveDelegate()) delegate->mapViewDidAddAnnotationViews(*this, views);
}

void OVMapView::annotationControllerDidSelectAnnotationView(OVAnnotationController& /*controller*/,
                                                            const OVAnnotationViewPtr& view) {
    const OVAnnotationPtr annotation = view ? view->annotation() : nullptr;
    trackSelection(annotation);
    logCall("selected");
    // The selected marker is kept in sight before the host is told, so a viewport move made by the
    // host in its callback already finds the point set.
    keepInView(view);
    if (const auto delegate = liveDelegate()) delegate->mapViewDidSelectAnnotationView(*this, view);
    // Must stay a named local: get_if() returns a pointer into it, and that pointer is used below.
    const auto kind = annotationKind(annotation);
    const auto* placemark = std::get_if<OVPlacemarkPtr>(&kind);
    if (!placemark || !(*placemark)->relatedMapKey()) controlsView_->setShowsWatermark(false);
    // Comes last because it can throw when the host names no view controller; by then tracking,
    // the host's callback and the watermark are done.
    showDetailSheetForAnnotationView(view);
}

void OVMapView::showDetailSheetForAnnotationView(const OVAnnotationViewPtr& view) {
    const auto delegate = liveDelegate();
    // Two levels again: std::nullopt says that there is no delegate or that it gave no answer,
    // which is different from an answer holding a view controller.
    const auto viewController = delegate ? delegate->viewControllerToAddSheetToForMapView(*this) : std::nullopt;
    if (!viewController) {
        // Without an answer the screen around the map decides. The ready-made screen shows its own
        // details, so the selection is left to it; with another host a marker selection throws,
        // since there is nowhere to put the sheet.
        const auto responder = hostingResponder();
        if (dynamic_cast<const OVReadyMadeMapScreen*>(responder.get())) {
            OVLogInfo("Parent View Controller for this MapView is an OVMapViewController instance. Letting that "
                      "handle annotation selection");
            return;
        }
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "The required OVMapViewDelegate method(s) are not implemented. "
                                    "`viewControllerToAddSheetToForMapView:` must be implemented on View Controller " +
                                        (responder ? responder->description() : std::string("(null)")));
    }
    OVLogWarn("Utilizing OVMapViewController is preferred to using OVMapViewDelegate now. Consider migrating to "
              "OVMapViewController to maintain supported functionality.");
    const auto presenter = OVMapViewSheetPresenter::installed();
    if (!presenter) OVLogWarn("No sheet presenter is installed: the selection shows no detail sheet");
    // The member is overwritten even without a presenter. It becomes null then, so that a later
    // deselect does not try to close a sheet from an earlier selection.
    bottomSheetController_ =
        presenter ? presenter->showBottomSheetForAnnotationView(view, sharedSelf<OVMapView>(), *viewController)
                  : nullptr;
}

std::shared_ptr<ui::Responder> OVMapView::hostingResponder() const {
    // Climbs from the parent past each responder that is a view and stops at the first that is
    // not, usually the view controller. At the end of the chain the cast of a null pointer fails
    // and the loop ends, so a map outside a hierarchy gives null.
    std::shared_ptr<ui::Responder> responder = nextResponder();
    while (std::dynamic_pointer_cast<ui::View>(responder)) responder = responder->nextResponder();
    return responder;
}

// The usage event of a tap on a marker: the user's dot, a friend or a host
// annotation, or one of the map's placemarks; tags and clusters have none.
void OVMapView::trackSelection(const OVAnnotationPtr& annotation) {
    const auto analytics = OVDAnalyticsManager::sharedManager();
    if (!analytics || !annotation) return;
    const std::optional<std::string> mapID = mapKey_ ? std::optional<std::string>(mapKey_->identifier()) : std::nullopt;
    OVDAnalyticsEventPtr event;
    // Being a placemark by type does not tell who put it on the map, so the two lists are needed
    // to tell the host's annotations from the map's own.
    const auto hostAnnotations = annotationController_->userAnnotations();
    const auto shownPlacemarks = annotationController_->placemarks();
    const auto kind = annotationKind(annotation);
    const auto* placemark = std::get_if<OVPlacemarkPtr>(&kind);
    // The order of the cases decides. A placemark the host added itself is found in the host's
    // list first and is tracked as a custom one. A placemark in neither list, and other kinds such
    // as tags, leave the event null and nothing is sent.
    if (std::holds_alternative<OVUserLocationPtr>(kind)) {
        event = OVDAnalyticsUserEngagementEvent::userLocationTappedWithMapID(mapID);
    } else if (const auto* person = std::get_if<OVFriendPtr>(&kind)) {
        event = OVDAnalyticsUserEngagementEvent::customPlacemarkTappedWithName((*person)->name(), mapID);
    } else if (std::find(hostAnnotations.begin(), hostAnnotations.end(), annotation) != hostAnnotations.end()) {
        const auto title = annotation->title();
        event = OVDAnalyticsUserEngagementEvent::customPlacemarkTappedWithName(
            title ? title->value_or("") : std::string(), mapID);
    } else if (placemark &&
               std::find(shownPlacemarks.begin(), shownPlacemarks.end(), *placemark) != shownPlacemarks.end()) {
        event = OVDAnalyticsUserEngagementEvent::placemarkTapped(*placemark);
    }
    if (event) analytics->track(event);
}

// The selection was drawn at its chosen size by the layout pass that tells
// of it: its reach is known from then on, whatever the zoom or the turn.
void OVMapView::keepInView(const OVAnnotationViewPtr& view) {
    const auto scrollView = contentView_ ? contentView_->scrollView() : nullptr;
    if (!scrollView) return;
    const OVAnnotationPtr annotation = view ? view->annotation() : nullptr;
    if (!annotation) {
        // This is how a deselect ends the rule: commonAnnotationDeselect() passes a null view, and
        // the map may again move without regard to a marker.
        scrollView->setPointKeptInView(std::nullopt);
        return;
    }
    // The reach may be missing when the marker is not drawn in the same window; the bare point is
    // still kept in view then.
    scrollView->setPointKeptInView(annotation->point(), reachOfMarker(*view, annotation->point(), *scrollView));
}

void OVMapView::commonAnnotationDeselect() {
    // Undoes what a selection set up: the point kept in view, the hidden watermark and the open
    // sheet. It is shared by both deselect callbacks and by the map picker, which needs the place
    // of the detail sheet.
    keepInView(nullptr);
    controlsView_->setShowsWatermark(localShowsWatermark_);
    if (bottomSheetController_) bottomSheetController_->closeAndRemove(true);
}

void OVMapView::annotationControllerDidSelectAnnotationViews(OVAnnotationController& /*controller*/,
                                                             const std::vector<OVAnnotationViewPtr>& views) {
    if (const auto delegate = liveDelegate()) delegate->mapViewDidSelectAnnotationViews(*this, views);
}

void OVMapView::annotationControllerDidDeselectAnnotationView(OVAnnotationController& /*controller*/,
                                                              const OVAnnotationViewPtr& view) {
    // The host is told first, while the sheet is still open and the point still kept in view.
    if (const auto delegate = liveDelegate()) delegate->mapViewDidDeselectAnnotationView(*this, view);
    commonAnnotationDeselect();
}

void OVMapView::annotationControllerDidDeselectAnnotationViews(OVAnnotationController& /*controller*/,
                                                               const std::vector<OVAnnotationViewPtr>& views) {
    if (const auto delegate = liveDelegate()) delegate->mapViewDidDeselectAnnotationViews(*this, views);
    commonAnnotationDeselect();
}

void OVMapView::annotationControllerDidLoadPlacemarks(OVAnnotationController& /*controller*/,
                                                      const std::optional<std::vector<OVPlacemarkPtr>>& placemarks,
                                                      const foundation::ErrorPtr& error) {
    if (const auto delegate = liveDelegate()) delegate->mapViewDidLoadPlacemarks(*this, placemarks);
    // Only the kit's own bounds leave placemarks out; a failed page goes no
    // further than the placemarks missing.
    if (const auto delegate = liveDelegate(); delegate && OVPageTrail::isBound(error))
        delegate->mapViewDidLeaveOutPlacemarks(*this, error);
}

void OVMapView::annotationControllerDidLoadTags(OVAnnotationController& /*controller*/,
                                                const std::vector<OVTagPtr>& tags) {
    if (const auto delegate = liveDelegate()) delegate->mapViewDidLoadTags(*this, tags);
}

void OVMapView::annotationControllerDidUpdateTag(OVAnnotationController& /*controller*/, const OVTagPtr& tag) {
    // The single followed tag went to another map: the map follows it once.
    const auto subscriptions = tagSubscriptions();
    // The map follows a tag only when there is exactly one subscription and it names a tag by its
    // identifier. With labels or several subscriptions there is no single tag to follow, and the
    // pointer stays null.
    const auto* followed = subscriptions && subscriptions->size() == 1
                               ? dynamic_cast<const OVDTagIdentifierSubscription*>(subscriptions->front().get())
                               : nullptr;
    const OVEditorKeyPtr tagMap = tag ? tag->mapKey() : nullptr;
    if (followed && tag->mac() == followed->identifier() && allowMapChangeOnTagMapKeyMismatch_ && tagMap &&
        !tagMap->isEqualToKey(mapKey_)) {
        // The permission is used up only by a switch that took place. If the tag's map is refused
        // as foreign to this location, the next update may try again; after a success the user can
        // change maps without being pulled back.
        if (switchToMapOfThisLocation(tagMap, "the followed tag's map")) allowMapChangeOnTagMapKeyMismatch_ = false;
    }
    // The host hears of the tag after a possible switch, so mapKey_ may already be the tag's map
    // in this callback.
    if (const auto delegate = liveDelegate()) delegate->mapViewDidUpdateTag(*this, tag);
}

bool OVMapView::switchToMapOfThisLocation(const OVEditorKeyPtr& mapKey, const char* reason) {
    const auto& app = locationController_->appKey();
    // Tests beforehand what setMapKey() would throw on. Keys that arrive with live data, such as a
    // tag, a location or a route step, can thus be refused with a warning, where a wrong key set
    // by the host is an exception.
    if (!mapKey || mapKey->identifier().empty() || !mapKey->parent() || (app && !app->isEqualToKey(mapKey->parent()))) {
        OVLogWarn("%@ is no map of this location; the map stays", std::string(reason));
        return false;
    }
    setMapKey(mapKey);
    // True means that the map of this key is the current one. It is also the answer when that map
    // was showing already, since setMapKey() then returns at once.
    return true;
}

void OVMapView::annotationControllerDidHighlightAnnotations(OVAnnotationController& /*controller*/,
                                                            const std::vector<OVAnnotationPtr>& annotations) {
    if (const auto delegate = liveDelegate()) delegate->mapViewDidHighlightAnnotations(*this, annotations);
}

void OVMapView::annotationControllerDidUnhighlightAnnotations(OVAnnotationController& /*controller*/,
                                                              const std::vector<OVAnnotationPtr>& annotations) {
    if (const auto delegate = liveDelegate()) delegate->mapViewDidUnhighlightAnnotations(*this, annotations);
}

bool OVMapView::annotationControllerShouldClusterHighlightedAnnotations(OVAnnotationController& /*controller*/) {
    return shouldClusterHighlightedAnnotations_;
}

// Where they are shown: the selected marker and the live ones (the user's
// dot, tags, friends), and the pins of tags and of the host's own
// annotations.
void OVMapView::annotationControllerDidLayOutAnnotationViews(OVAnnotationController& /*controller*/) {
    std::vector<OVAnnotationPtr> annotations = annotationManager_->visibleAnnotations();
    const OVAnnotationPtr selected = annotationManager_->selectedAnnotation();
    // The selected marker may be missing from the visible ones but still has to be kept in sight.
    // It is added only if absent, so that its frame is not listed twice.
    if (selected && std::find(annotations.begin(), annotations.end(), selected) == annotations.end())
        annotations.push_back(selected);
    std::vector<graphics::Rect> markers;
    std::vector<graphics::Rect> pins;
    // Only the pins about the watermark matter to it: of a host's thousands
    // shown, the others are not carried over into the controls' space.
    const auto& watermark = controlsView_->watermark();
    // The watermark is brought into the annotation manager's space once, so that the many markers
    // can be compared by their own frames without a conversion for each.
    const graphics::Rect nearWatermark = watermark->convertRectToView(watermark->bounds(), annotationManager_.get());
    for (const OVAnnotationPtr& annotation : annotations) {
        // The two tests are independent and one marker can pass both: a selected annotation of the
        // host is kept in sight and is also a pin, so its frame goes into both lists.
        const bool kept = annotation == selected || dynamic_cast<const OVLiveMarker*>(annotation.get());
        const bool pin = std::holds_alternative<OVTagPtr>(annotationKind(annotation)) ||
                         (annotation && annotationController_->isUserAnnotation(*annotation));
        if (!kept && !pin) continue;
        // While a marker has an inflated view, that one is measured in place of its normal view,
        // so the frame fits what it takes up at that size.
        const OVAnnotationEntryPtr entry = annotationManager_->entryForAnnotation(annotation);
        const OVAnnotationViewPtr view = !entry                  ? nullptr
                                         : entry->inflatedView() ? entry->inflatedView()
                                                                 : entry->view();
        if (!view || view->isHidden() || view->alpha() < 0.01 || !view->superview()) continue;
        // A frame is given in the space of its superview, so this quick test holds only for direct
        // children of the annotation manager; views placed elsewhere are converted and handed on.
        // Kept markers skip the test, since their place matters wherever they are.
        if (!kept && view->superview() == annotationManager_ && !view->frame().intersects(nearWatermark)) continue;
        const graphics::Rect frame = view->convertRectToView(view->bounds(), controlsView_.get());
        if (kept) markers.push_back(frame);
        if (pin) pins.push_back(frame);
    }
    // Sent on each layout pass, even with empty lists, so that frames of markers now gone do not
    // linger in the controls.
    controlsView_->setMarkersKeptInSight(std::move(markers), std::move(pins));
    const auto& scrollView = contentView_ ? contentView_->scrollView() : nullptr;
    if (scrollView && scrollView->framesDrawn()) scrollView->addDrawn(floorMarks());
}

// MARK: - Controls view

void OVMapView::mapControlsViewDidSelectMapKey(OVMapControlsView& /*view*/, const OVEditorKeyPtr& mapKey) {
    // Has to come before the switch: setMapKey() replaces the annotation manager, and after it the
    // old selection could no longer be reached to be deselected and its sheet closed.
    if (selectedAnnotation()) deselectAnnotationAnimated(true);
    setMapKey(mapKey);
}

void OVMapView::mapControlsViewShowLocation(OVMapControlsView& /*view*/, const OVLocationPtr& location) {
    logCall("show location");
    // The host can take over the button; its refusal stops both the switch of map and the scroll.
    if (const auto delegate = liveDelegate(); delegate && !delegate->shouldRespondToUserLocationButton()) return;
    const OVLocationPtr current = locationController_->location();
    const OVEditorKeyPtr currentMap = current ? current->mapKey() : nullptr;
    // With another map showing, the tap only switches to the user's map, and a further tap there
    // scrolls to the dot. Without a location or a map key for it, the switch is refused with a
    // warning and the map stays.
    if (!currentMap || !currentMap->isEqualToKey(mapKey_)) {
        switchToMapOfThisLocation(currentMap, "the current location's map");
        return;
    }
    const auto scrollView = contentView_ ? contentView_->scrollView() : nullptr;
    const auto shown = map();
    if (!location || !scrollView || !shown) return;
    const double accuracy = location->accuracy();
    const graphics::Point point = location->point();
    // The square spans the accuracy on each side of the point. At (40, 60) with accuracy 5 it
    // starts at (35, 55) and is 10 wide and high. The present angle is passed along so that the
    // map does not turn.
    scrollView->scrollToRect({point.x - accuracy, point.y - accuracy, 2 * accuracy, 2 * accuracy}, rotationAngle(),
                             shown->zoomScaleWithLevel(ShowLocationZoomLevel), ViewportAnimationDuration);
}

void OVMapView::mapControlsViewShowLocationError(OVMapControlsView& /*view*/, const foundation::ErrorPtr& error) {
    showNoLocationAlertWithError(error);
}

bool OVMapView::mapControlsViewWantsMapPickerForMapKey(OVMapControlsView& /*view*/, const OVEditorKeyPtr& mapKey) {
    foundation::assertMainThread();
    // The host comes first: if it answers true it shows its own picker, and nothing here is
    // touched.
    if (const auto delegate = liveDelegate(); delegate && delegate->mapViewDidRequestMapPickerForMapKey(*this, mapKey))
        return true;
    // Fetched before anything changes, because it throws when the host names no view controller.
    // The sheet of a selection is then still open and the watermark unchanged.
    const auto viewController = viewControllerForMapPicker();
    // Closes the present sheet while bottomSheetController_ still points to it; the assignment
    // below replaces that pointer.
    commonAnnotationDeselect();
    const auto presenter = OVMapViewSheetPresenter::installed();
    if (!presenter) {
        OVLogWarn("No sheet presenter is installed: the map picker is not shown");
        return true;
    }
    const auto self = sharedSelf<OVMapView>();
    bottomSheetController_ = presenter->showMapPickerBottomSheetForKey(mapKey, self, viewController);
    // The presenter may give no sheet, or one without a mediator, so both are tested before the
    // view registers to hear what becomes of the sheet.
    if (bottomSheetController_ && bottomSheetController_->mediator())
        bottomSheetController_->mediator()->addBottomSheetDelegate(self);
    return true;
}

ui::ViewControllerPtr OVMapView::viewControllerForMapPicker() {
    const auto delegate = liveDelegate();
    const auto answer = delegate ? delegate->viewControllerToAddSheetToForMapView(*this) : std::nullopt;
    // No delegate, or one that gives no answer, ends here; an answer holding null ends at the next
    // check. The two messages tell the host which it was, and what is returned is not null.
    if (!answer)
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    std::string("`-viewControllerToAddSheetToForMapView:` must be implemented for "
                                                "showing the map picker in Orvane SDK ") +
                                        Orvane::kVersion);
    if (!*answer)
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "`-viewControllerToAddSheetToForMapView:` Must return a valid UIViewController");
    return *answer;
}

// MARK: - Sheets the map view opened

void OVMapView::sheetWillDismiss() {
    // A sheet that goes away takes the selection with it, so no marker stays selected without its
    // details. With nothing selected, as after a map picker, there is nothing to do.
    if (selectedAnnotation()) deselectAnnotationAnimated(true);
}

void OVMapView::sheetDidDismiss() { controlsView_->setShowsMapLabel(true); }

bool OVMapView::mapPickerDidPickMap(OVDBottomSheetAbstractController& /*picker*/, const OVMapPtr& map) {
    // Switching to the picked map is the host's business.
    if (const auto delegate = liveDelegate()) delegate->mapPickerDidPickMap(map);
    // Given even without a delegate. False would mean that the pick was not handled, and the
    // picker would stay open.
    return true;
}

std::optional<std::string> OVMapView::mapPickerDetailStringForMap(OVDBottomSheetAbstractController& /*picker*/,
                                                                  const OVMapPtr& map) {
    const auto delegate = liveDelegate();
    return (delegate ? delegate->mapPickerDetailStringForMap(map) : std::nullopt).value_or("");
}

// MARK: - Location controller

void OVMapView::locationControllerDidUpdateLocation(OVLocationController& /*controller*/,
                                                    const OVLocationPtr& location) {
    if (!location) return;
    const std::int64_t type = location->providerType();
    // Here 0 marks that no location has come yet. The first provider is taken over silently: after
    // the types 2, 2 and 3 the host gets one report, from 2 to 3.
    if (previousProviderType_ == 0) previousProviderType_ = type;
    if (type == previousProviderType_) return;
    if (const auto delegate = liveDelegate())
        delegate->mapViewLocationProviderDidChange(*this, previousProviderType_, type);
    // Updated after the callback, which needs the old value as well as the new one.
    previousProviderType_ = type;
}

void OVMapView::locationControllerDidFailWithError(OVLocationController& /*controller*/,
                                                   const foundation::ErrorPtr& error) {
    // Only what a user can act on, and only while the map is on screen.
    const bool described =
        error && error->userInfo().is_object() && error->userInfo().contains(foundation::LocalizedDescriptionKey);
    // An error must carry a localized description, must not be marked as meant for debugging, and
    // must come while the view is in a window. Whether alerts are wanted at all is tested in
    // showNoLocationAlertWithError().
    if (!described || isSet(error, OVErrorForDebuggingKey) || !window()) return;
    showNoLocationAlertWithError(error);
}

// MARK: - Route controller

void OVMapView::followRouteStepMap() {
    // A route can run over several maps. When the current step lies on another one, the map
    // switches to it; the route controller outlives the switch and is given to the new content
    // view, so the route goes on there. A step without a map key changes nothing.
    const auto step = routeController_->routeStep();
    if (step && step->mapKey() && !step->mapKey()->isEqualToKey(mapKey_))
        switchToMapOfThisLocation(step->mapKey(), "the route step's map");
}

void OVMapView::routeControllerRouteDidChange(OVRouteController& /*controller*/, bool /*animated*/) {
    // The host hears of the new route while the old map is still showing; the switch to the step's
    // map follows.
    if (const auto delegate = liveDelegate()) delegate->mapViewRouteDidChange(*this, routeController_->route());
    followRouteStepMap();
    // A notice to reorient belongs to the route it was shown for, so a change of route takes it
    // away.
    controlsView_->hideAdvisoryNotice();
}

void OVMapView::routeControllerRouteStepIndexDidChange(OVRouteController& /*controller*/, bool /*animated*/) {
    // Uses the raised index, so the host gets 0 when the controller's own index is negative. It is
    // told before the map of the step is shown.
    if (const auto delegate = liveDelegate()) delegate->mapViewWillScrollToStepAtIndex(*this, routeStepIndex());
    followRouteStepMap();
}

// The step cards shown again (the user resumes the route) bring the step's
// floor back when another shows.
void OVMapView::routeControllerDirectionsControlVisibilityDidChange(OVRouteController& /*controller*/) {
    // Hiding the step cards must not move the map, so only the change to visible follows the step.
    if (routeController_->directionsControlVisible()) followRouteStepMap();
}

void OVMapView::routeControllerUseAccessiblePathsDidChange(OVRouteController& /*controller*/) {
    logCall(flag(useAccessiblePaths()));
    if (const auto delegate = liveDelegate()) delegate->mapViewDidChangeUseAccessiblePaths(*this);
}

void OVMapView::routeControllerUserDisorientedFromRoute(OVRouteController& /*controller*/) {
    // The advice makes sense only if the user can see which way the dot points: the heading must
    // be on and the dot must have a view on this map. Before the first map key there is no such
    // view, so nothing is shown.
    if (!showsUserHeading() || !viewForAnnotation(userLocation())) return;
    controlsView_->showAdvisoryNotice(ErrorHelpers::localizedString("Reorient yourself to the directions line"));
}

void OVMapView::routeControllerUserReorientedToRoute(OVRouteController& /*controller*/) {
    controlsView_->hideAdvisoryNotice();
}

// MARK: - Reads forwarded to the collaborators

std::vector<OVPlacemarkPtr> OVMapView::placemarks() const { return annotationController_->placemarks(); }

// A reference into the annotation controller, which lives as long as the map view; copy the
// pointer to keep the location beyond that.
const std::shared_ptr<OVUserLocation>& OVMapView::userLocation() const { return annotationController_->userLocation(); }

const OVMapView::TagPredicate& OVMapView::tagPredicate() const { return annotationController_->tagPredicate(); }

std::optional<std::string> OVMapView::loadingMessage() const { return controlsView_->loadingMessage(); }

bool OVMapView::showsPlacemarks() const { return annotationController_->showsPlacemarks(); }

bool OVMapView::showsTags() const { return annotationController_->showsTags(); }

bool OVMapView::showsMapPicker() const { return controlsView_->showsMapPicker(); }

bool OVMapView::showsDirectionsControl() const { return controlsView_->showsDirectionsControl(); }

bool OVMapView::showsMapLabel() const { return controlsView_->showsMapLabel(); }

bool OVMapView::showsOverviewButton() const { return controlsView_->showsOverviewButton(); }

bool OVMapView::showsLocationButton() const { return controlsView_->showsLocationButton(); }

bool OVMapView::showsAccessibilityButton() const { return controlsView_->showsAccessibilityButton(); }

bool OVMapView::showsBannerMessage() const { return controlsView_->showsBannerMessage(); }

bool OVMapView::showsBeaconSignals() const { return overlayController_->showsBeaconSignals(); }

std::optional<std::uint32_t> OVMapView::beaconSignalMajorMinor() const {
    return overlayController_->beaconSignalMajorMinor();
}

// The annotations added by the host, not the map's placemarks or tags; visibleAnnotations() covers
// what is shown.
std::vector<OVAnnotationPtr> OVMapView::annotations() const { return annotationController_->userAnnotations(); }

bool OVMapView::showsUserHeading() const { return annotationController_->showsUserHeading(); }

bool OVMapView::showsRoutePath() const { return overlayController_->showsRoutePath(); }

void OVMapView::setShowsRoutePath(bool shows) { overlayController_->setShowsRoutePath(shows); }
