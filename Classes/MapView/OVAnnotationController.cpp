/*
 * Keeps a map's annotation layer in step with its sources: placemarks read page by page, live
 * tags, the user's location and annotations the host adds. Placemarks and tags are loaded while
 * their flag is on and a map key is set; each has an optional list of all that came and one of
 * those that pass the filter, where an unset list means nothing has been loaded. setMapKey swaps
 * the map and its annotation manager, which is held weakly, and restarts what depends on them. The
 * manager calls back for views and selections; the delegate is asked first, and default views are
 * made here.
 */
#include "Classes/MapView/OVAnnotationController.h"

#include "Classes/Annotations/OVDClusteredAnnotation.h"
#include "Classes/Annotations/OVDClusteredAnnotationView.h"
#include "Classes/Annotations/OVPlacemarkAnnotationView.h"
#include "Classes/Annotations/OVPlacemarkInflatedAnnotationView.h"
#include "Classes/Annotations/OVUserAnnotationView.h"
#include "Classes/Core/Model/OVPlacemarkResponse.h"
#include "Classes/Live/OVFriend.h"
#include "Classes/Live/OVFriendAnnotationView.h"
#include "Classes/Live/OVTagAnnotationView.h"
#include "Classes/Location/OVLocationManager.h"
#include "Classes/MapView/OVAnnotationKind.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Animation/ViewAnimation.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Each identifier names one queue of reusable views. Plain and inflated placemarks have different
// view classes and so need separate queues, or a dequeued view could be of the wrong class.
constexpr const char* kPlacemarkIdentifier = "OVPlacemark";
constexpr const char* kPlacemarkInflatedIdentifier = "OVPlacemarkInflated";
constexpr const char* kFriendIdentifier = "OVFriend";
constexpr const char* kTagIdentifier = "OVTag";
constexpr const char* kUserLocationIdentifier = "OVUserLocation";

// A vector of derived pointers does not convert to a vector of base pointers, so a new one is
// built element by element; both share ownership of the items.
template <class T>
std::vector<OVAnnotationPtr> asAnnotations(const std::vector<std::shared_ptr<T>>& items) {
    return {items.begin(), items.end()};
}

} // namespace

std::shared_ptr<OVAnnotationController> OVAnnotationController::create() {
    return std::shared_ptr<OVAnnotationController>(new OVAnnotationController());
}

// The same user location object serves for the controller's whole life, so the dot can be added,
// removed and have its view looked up by it.
OVAnnotationController::OVAnnotationController() : userLocation_(std::make_shared<OVUserLocation>()) {}

OVAnnotationController::~OVAnnotationController() {
    // The timer's handler holds the controller weakly, so a running timer does not keep it alive
    // and has to be stopped here.
    if (expirationTimer_) expirationTimer_->cancel();
    // A request in flight keeps itself alive until it is answered, which
    // may be never once the request manager is gone.
    if (placemarkRequest_) placemarkRequest_->cancel();
}

// MARK: - Map

void OVAnnotationController::setMapKey(const std::shared_ptr<const OVEditorKey>& mapKey,
                                       const std::shared_ptr<OVAnnotationManager>& annotationManager) {
    foundation::assertMainThread();
    // The old manager loses its delegate first, so that the removals below are not reported back
    // here. Its annotations are taken off while the lists still name them.
    if (const auto old = annotationManager_.lock()) {
        old->setDelegate({});
        if (filteredPlacemarks_) old->removeAnnotations(asAnnotations(*filteredPlacemarks_));
        old->removeAnnotations(userAnnotations_);
    }
    // Both the list and the request have to go before loadPlacemarksIfNeeded runs below: it starts
    // nothing while either is set.
    filteredPlacemarks_.reset();
    allPlacemarks_.reset();
    if (placemarkRequest_) placemarkRequest_->cancel();
    placemarkRequest_.reset();
    // The host's annotations belong to the map they were added to; the host adds those for the new
    // map after this call.
    userAnnotations_.clear();
    userAnnotationSet_.clear();

    mapKey_ = mapKey ? mapKey->copy() : nullptr;
    annotationManager_ = annotationManager;
    if (annotationManager) {
        // Set before any annotation is added, so that the manager can ask this controller for
        // their views.
        annotationManager->setDelegate(weakSelf<OVAnnotationController>());
        // The tags belong to the location: those known on the new map go
        // onto its layer.
        annotationManager->addAnnotations(asAnnotations(shownTags()));
    }
    // These three read the key and manager assigned above, so they come last. startTrackingTags
    // leaves a running tag manager as it is, and the tags known so far survive the change of map.
    reloadUserLocation();
    loadPlacemarksIfNeeded();
    startTrackingTags();
}

// MARK: - Flags

void OVAnnotationController::setShowsPlacemarks(bool shows) {
    if (shows == showsPlacemarks_) return;
    showsPlacemarks_ = shows;
    if (shows) loadPlacemarksIfNeeded();
    else hidePlacemarks();
}

// Takes the placemarks off the map and forgets them, with any reading under way, so that turning
// them on again starts from the first page.
void OVAnnotationController::hidePlacemarks() {
    if (const auto manager = annotationManager_.lock(); manager && filteredPlacemarks_)
        manager->removeAnnotations(asAnnotations(*filteredPlacemarks_));
    filteredPlacemarks_.reset();
    allPlacemarks_.reset();
    if (placemarkRequest_) placemarkRequest_->cancel();
    placemarkRequest_.reset();
}

void OVAnnotationController::setShowsTags(bool shows) {
    if (shows == showsTags_) return;
    showsTags_ = shows;
    if (shows) startTrackingTags();
    else hideTags();
}

// The filtered list is used for the removal before it is reset. Clearing allTags_ makes the next
// batch count as a first one in tagManagerDidLoadTags.
void OVAnnotationController::hideTags() {
    if (const auto manager = annotationManager_.lock(); manager && filteredTags_)
        manager->removeAnnotations(asAnnotations(*filteredTags_));
    filteredTags_.reset();
    allTags_.reset();
    if (tagManager_) tagManager_->stopUpdatingTags();
    tagManager_.reset();
}

void OVAnnotationController::setShowsUserLocation(bool shows) {
    if (shows == showsUserLocation_) return;
    showsUserLocation_ = shows;
    reloadUserLocation();
}

void OVAnnotationController::setShowsUserHeading(bool shows) {
    if (shows == showsUserHeading_) return;
    showsUserHeading_ = shows;
    reloadUserHeading();
}

void OVAnnotationController::setLocationController(const OVLocationControllerPtr& controller) {
    if (controller == locationController_) return;
    // The old controller stops reporting before the new one is observed, so updates come from one
    // source. With a null controller the reload below finds no location and removes the dot.
    if (locationController_) locationController_->removeObserver(this);
    locationController_ = controller;
    if (controller) controller->addObserver(sharedSelf<OVAnnotationController>());
    reloadUserLocation();
}

void OVAnnotationController::setMapZoomScale(double scale) {
    if (scale == mapZoomScale_) return;
    // Kept even when the dot has no view yet: defaultViewForAnnotation hands the value to the view
    // it makes later.
    mapZoomScale_ = scale;
    if (const auto view = userAnnotationView()) view->setMapZoomScale(scale);
}

void OVAnnotationController::setRotationAngle(double angle) {
    if (angle == rotationAngle_) return;
    rotationAngle_ = angle;
    if (const auto view = userAnnotationView()) view->setRotationAngle(angle);
}

std::optional<OVTagManager::Subscriptions> OVAnnotationController::tagSubscriptions() const {
    if (!tagManager_) return std::nullopt;
    return tagManager_->tagSubscriptions();
}

// The subscriptions live in the tag manager alone. Without one this call has no effect, and hiding
// the tags drops them along with the manager.
void OVAnnotationController::setTagSubscriptions(std::optional<OVTagManager::Subscriptions> subscriptions) {
    if (tagManager_) tagManager_->setTagSubscriptions(std::move(subscriptions));
}

// Includes placemarks hidden on the map and, while pages are still coming, those read so far;
// empty before the first page.
std::vector<OVPlacemarkPtr> OVAnnotationController::placemarks() const {
    return allPlacemarks_.value_or(std::vector<OVPlacemarkPtr>{});
}

// MARK: - Host annotations

void OVAnnotationController::addUserAnnotations(const std::vector<OVAnnotationPtr>& annotations) {
    std::vector<OVAnnotationPtr> added;
    for (const auto& annotation : annotations) {
        // Identity is the object's address, not equality. From the list a, a, null, b only a and b
        // are added, once each, and a second call with a adds nothing. The vector keeps the order
        // and owns the objects whose addresses the set holds.
        if (!annotation || !userAnnotationSet_.insert(annotation.get()).second) continue;
        userAnnotations_.push_back(annotation);
        added.push_back(annotation);
    }
    if (const auto manager = annotationManager_.lock(); manager && !added.empty()) manager->addAnnotations(added);
}

// Annotations the host did not add are skipped, so a placemark or tag passed here stays on the
// map.
void OVAnnotationController::removeUserAnnotations(const std::vector<OVAnnotationPtr>& annotations) {
    std::vector<OVAnnotationPtr> removed;
    for (const auto& annotation : annotations) {
        const auto found = std::find(userAnnotations_.begin(), userAnnotations_.end(), annotation);
        if (found == userAnnotations_.end()) continue;
        userAnnotations_.erase(found);
        userAnnotationSet_.erase(annotation.get());
        removed.push_back(annotation);
    }
    if (const auto manager = annotationManager_.lock(); manager && !removed.empty())
        manager->removeAnnotations(removed);
}

// MARK: - Placemarks

void OVAnnotationController::loadPlacemarksIfNeeded() {
    // Called whenever the key or the flag changes, in either order, and starts once both are
    // there. An empty list still counts as loaded, because the optional is set.
    if (!mapKey_ || !showsPlacemarks_ || allPlacemarks_ || placemarkRequest_) return;
    // No filters: the service chooses the page size.
    placemarkRequest_ = std::make_shared<OVPlacemarkRequest>(mapKey_->parent(), std::nullopt, mapKey_);
    // The bounds span one whole reading, across its pages, so each reading gets a new trail.
    placemarkTrail_.emplace("placemarks", OVPageTrail::Bounds{.pages = MaximumPlacemarkPages,
                                                              .items = MaximumPlacemarksPerMap,
                                                              .seconds = MaximumPlacemarkLoadDuration,
                                                              .emptyPages = MaximumEmptyPlacemarkPages});
    // Keys left from an earlier reading would make isNewPlacemark turn away the same placemarks
    // when they are read again.
    loadedPlacemarkKeys_.clear();
    startPlacemarkRequest();
}

// Starts the request held in placemarkRequest_, for the first page and for each one after it; the
// trail has to exist by then. A page the trail refuses ends the reading, and what came before it
// is shown with the refusal as the reason.
void OVAnnotationController::startPlacemarkRequest() {
    // Known by the address it loads, so that a page linking to itself is
    // read once.
    const auto address = placemarkRequest_->pageAddress();
    if (auto refused = placemarkTrail_->admit(address.value_or("(a page that cannot be loaded)"))) {
        showLoadedPlacemarks(refused);
        return;
    }
    // Asked again for each page, since the pages already read have used up part of the room.
    placemarkRequest_->setMaximumResults(placemarkTrail_->room());
    const std::weak_ptr<OVAnnotationController> weak = weakSelf<OVAnnotationController>();
    placemarkRequest_->startWithCompletionHandler(
        [weak](const std::shared_ptr<OVPlacemarkResponse>& response, const foundation::ErrorPtr& error) {
            if (const auto self = weak.lock()) self->placemarksLoaded(response, error);
        });
}

// Handles one page, and the reading goes on or ends here. A failure goes to the delegate as an
// error, a bound that is reached shows what was kept, a next page starts another request, and the
// last page shows everything.
void OVAnnotationController::placemarksLoaded(const std::shared_ptr<OVPlacemarkResponse>& response,
                                              const foundation::ErrorPtr& error) {
    if (error || !response) {
        // A page refused for its length ends the reading at that bound, as
        // the others do: those read before it show, and the rest is told
        // left out.
        if (auto refused = placemarkTrail_ ? placemarkTrail_->refusePage(error) : nullptr) {
            showLoadedPlacemarks(refused);
            return;
        }
        // The delegate gets no list at all, which tells a failure from a map without placemarks,
        // whose list is empty. Nothing is put on the map on this path.
        if (const auto delegate = liveDelegate())
            delegate->annotationControllerDidLoadPlacemarks(*this, std::nullopt, error);
        return;
    }
    // Set by the first page even when it is empty, so that the map counts as loaded; later pages
    // append to it.
    if (!allPlacemarks_) allPlacemarks_.emplace();
    for (const auto& placemark : response->getPlacemarks())
        if (isNewPlacemark(*placemark)) allPlacemarks_->push_back(placemark);
    // The count handed over is the page's offered rows, not the placemarks added above, so a page
    // of nothing but repeats still uses up the bound.
    if (auto tooMany = placemarkTrail_->keep(response->offeredRowCount())) {
        showLoadedPlacemarks(tooMany);
        return;
    }
    if (response->nextPage()) {
        placemarkRequest_ = response->nextPage();
        startPlacemarkRequest();
        return;
    }
    showLoadedPlacemarks(nullptr);
}

// A page that comes again under another address (a "next" link that
// dropped its query) brings placemarks already kept: each is kept once, by
// its key. One without an identifier has no identity to compare, and is kept.
bool OVAnnotationController::isNewPlacemark(const OVPlacemark& placemark) {
    const auto& key = placemark.key();
    // The tests run left to right, so a placemark without a key or identifier never reaches the
    // set. For the others, insert reports false when the key is already there.
    return !key || key->identifier().empty() || loadedPlacemarkKeys_.insert(key).second;
}

// The one way a reading ends with placemarks on the map; leftOut is null when it was complete and
// otherwise says why some are missing.
void OVAnnotationController::showLoadedPlacemarks(const foundation::ErrorPtr& leftOut) {
    placemarkRequest_.reset();
    // When not even the first page was admitted, the delegate still gets an empty list, since an
    // unset one stands for a failure.
    if (!allPlacemarks_) allPlacemarks_.emplace();
    if (const auto delegate = liveDelegate())
        delegate->annotationControllerDidLoadPlacemarks(*this, allPlacemarks_, leftOut);
    // Filtered after the delegate was told, so a placemark it hides during that call stays off the
    // map. The delegate sees the hidden ones too; the layer does not.
    std::vector<OVPlacemarkPtr> shown;
    for (const auto& placemark : *allPlacemarks_)
        if (!placemark->hideOnMap()) shown.push_back(placemark);
    if (const auto manager = annotationManager_.lock()) {
        // Those shown before come off first, so that the new list replaces them instead of adding
        // to them.
        if (filteredPlacemarks_) manager->removeAnnotations(asAnnotations(*filteredPlacemarks_));
        manager->addAnnotations(asAnnotations(shown));
    }
    filteredPlacemarks_ = std::move(shown);
}

// MARK: - Tags

void OVAnnotationController::startTrackingTags() {
    // A running tag manager is kept, which makes this call harmless after every change of map or
    // flag.
    if (!mapKey_ || !showsTags_ || tagManager_) return;
    const auto location = mapKey_->parent();
    tagManager_ = OVTagManager::tagManagerForLocationID(location ? location->identifier() : std::string(),
                                                        weakSelf<OVAnnotationController>());
    tagManager_->startUpdatingTags();
}

// An update arrives as its own tag object, while the layer shows the one received first. Matching
// by mac finds that object, so it can be changed in place.
OVTagPtr OVAnnotationController::knownTag(const OVTag& tag) const {
    if (!allTags_) return nullptr;
    for (const auto& known : *allTags_)
        if (known->mac() == tag.mac()) return known;
    return nullptr;
}

// Returns whether the tag passed the filter, not whether it is on the map: a tag on another floor
// returns true without being added to the layer, and waits in the filtered list until it moves
// here or the map changes.
bool OVAnnotationController::addNewTag(const OVTagPtr& tag) {
    // A single update can come before any batch, when neither list exists yet.
    if (!allTags_) allTags_.emplace();
    if (!filteredTags_) filteredTags_.emplace();
    // Kept even when the predicate rejects it, so that its next update finds a known tag.
    // moveKnownTag does not ask the predicate again.
    allTags_->push_back(tag);
    if (tagPredicate_ && !tagPredicate_(*tag)) return false;
    filteredTags_->push_back(tag);
    if (const auto manager = annotationManager_.lock(); manager && isOnShownMap(*tag)) manager->addAnnotation(tag);
    return true;
}

// A tag that changes floor leaves the layer or comes onto it; one that
// stays moves.
void OVAnnotationController::moveKnownTag(const OVTagPtr& known, const OVTag& update) {
    // Read before setLocation below replaces the floor it depends on.
    const bool wasShown = isOnShownMap(*known);
    known->setName(update.name());
    known->setImageURL(update.imageURL());
    known->setLocation(update.location());
    const graphics::Point point = update.point();
    const bool shown = isOnShownMap(*known);
    const auto manager = annotationManager_.lock();
    const bool filtered =
        filteredTags_ && std::find(filteredTags_->begin(), filteredTags_->end(), known) != filteredTags_->end();
    // The layer needs no change when the tag stays on or stays off the shown map, or when the
    // filter keeps it out anyway. From floor A to floor B with A shown, wasShown is true and shown
    // false, and the code below removes it.
    if (!manager || !filtered || wasShown == shown) {
        ui::ViewAnimation::animateWithDuration(MoveDuration, [known, point] { known->setPoint(point); });
        return;
    }
    // Set without animation, so that a tag coming onto this floor appears in its place and does
    // not slide there from its point on the other one.
    known->setPoint(point);
    if (shown) manager->addAnnotation(known);
    else manager->removeAnnotation(known);
}

// A tag without a location or map key counts as off the map, and so does every tag while no key is
// set.
bool OVAnnotationController::isOnShownMap(const OVTag& tag) const {
    const auto& location = tag.location();
    return mapKey_ && location && location->mapKey() && location->mapKey()->isEqualToKey(mapKey_);
}

// The filtered tags cover the whole location; this picks those of the floor on show, for a new map
// or a first batch.
std::vector<OVTagPtr> OVAnnotationController::shownTags() const {
    std::vector<OVTagPtr> shown;
    if (filteredTags_)
        for (const auto& tag : *filteredTags_)
            if (isOnShownMap(*tag)) shown.push_back(tag);
    return shown;
}

void OVAnnotationController::tagManagerDidLoadTags(OVTagManager& /*manager*/, const std::vector<OVTagPtr>& tags) {
    if (allTags_) {
        // A later batch: what it brings that is new joins, the rest moves.
        for (const auto& tag : tags) {
            // Known tags keep their object, so the view on the layer goes on showing the same
            // annotation.
            if (const auto known = knownTag(*tag)) moveKnownTag(known, *tag);
            else addNewTag(tag);
        }
        return;
    }
    // The first batch is taken whole and added in one call. The delegate gets every tag of it,
    // those filtered out or on other floors included, and is told of a batch only this once.
    allTags_ = tags;
    filteredTags_.emplace();
    for (const auto& tag : tags)
        if (!tagPredicate_ || tagPredicate_(*tag)) filteredTags_->push_back(tag);
    if (const auto manager = annotationManager_.lock()) manager->addAnnotations(asAnnotations(shownTags()));
    if (const auto delegate = liveDelegate()) delegate->annotationControllerDidLoadTags(*this, tags);
}

void OVAnnotationController::tagManagerDidUpdateTag(OVTagManager& /*manager*/, const OVTagPtr& tag) {
    OVTagPtr reported;
    if (const auto known = knownTag(*tag)) {
        moveKnownTag(known, *tag);
        // The delegate gets the object that is on the layer, not the update's copy. A new tag that
        // the filter rejects is not reported.
        reported = known;
    } else if (addNewTag(tag)) {
        reported = tag;
    }
    if (const auto delegate = liveDelegate(); delegate && reported)
        delegate->annotationControllerDidUpdateTag(*this, reported);
}

void OVAnnotationController::tagManagerDidRemoveTag(OVTagManager& /*manager*/, const OVTagPtr& tag) {
    // Compared with isEqual, since the tag handed in need not be the same object as the one in the
    // lists.
    auto equal = [&](const OVTagPtr& other) { return other->isEqual(*tag); };
    if (allTags_) std::erase_if(*allTags_, equal);
    if (filteredTags_) std::erase_if(*filteredTags_, equal);
    if (const auto manager = annotationManager_.lock()) manager->removeAnnotation(tag);
}

// MARK: - User location

bool OVAnnotationController::showsUserLocationNow() const {
    const OVLocationPtr location = locationController_ ? locationController_->location() : nullptr;
    if (!showsUserLocation_ || !location || !location->mapKey() || !location->mapKey()->isEqualToKey(mapKey_))
        return false;
    const auto& timestamp = location->timestamp();
    // The interval is negative for a past time: a location taken 5 seconds ago gives -5 and passes
    // while the lifetime is more than 5. One without a timestamp has no known age and is not
    // shown.
    return timestamp && timestamp->timeIntervalSinceNow() > -UserLocationLifetime;
}

// Brings the dot in line with the flag, the map, the controller and the age of the location. Every
// change to one of these ends up here, as does each tick of the expiration timer, so it has to
// work from any earlier state.
void OVAnnotationController::reloadUserLocation() {
    // The location first, so that a dot's view made now starts from it.
    userLocation_->setLocation(locationController_ ? locationController_->location() : nullptr);
    userLocation_->setUpdating(locationController_ && locationController_->updating());
    const auto manager = annotationManager_.lock();
    // Reached by a tick once the location has grown too old: the dot goes, and the timer stops
    // until a new location is shown.
    if (!showsUserLocationNow()) {
        if (manager) manager->removeAnnotation(userLocation_);
        stopExpirationTimer();
        return;
    }
    if (manager) manager->addAnnotation(userLocation_);
    // Not null here, since showsUserLocationNow has just checked both the controller and its
    // location.
    const OVLocationPtr location = locationController_->location();
    // While there is a route controller, it decides where the dot stands, which may differ from
    // the measured point.
    const graphics::Point point =
        routeController_ ? routeController_->displayPointForLocation(location) : location->point();
    // One update: the dot moves (animated) and its view takes the
    // location's accuracy and provider from the same notice.
    const auto userLocation = userLocation_;
    ui::ViewAnimation::animateWithDuration(MoveDuration,
                                           [userLocation, location, point] { userLocation->show(location, point); });
    // One timer runs for as long as the dot is shown; further updates leave it running.
    if (!expirationTimer_) startExpirationTimer();
    // Comes after the dot was added, because the heading goes to its view and is dropped while
    // there is none.
    reloadUserHeading();
}

// A location that stops being updated sends no notice when it expires, so its age is checked at
// intervals. The timer runs on the main queue, as the reload changes annotations and views.
void OVAnnotationController::startExpirationTimer() {
    expirationTimer_ = foundation::DispatchTimerSource::create(foundation::DispatchQueue::main());
    expirationTimer_->setTimer(ExpirationCheckInterval, ExpirationCheckInterval, ExpirationCheckLeeway);
    const std::weak_ptr<OVAnnotationController> weak = weakSelf<OVAnnotationController>();
    expirationTimer_->setEventHandler([weak] {
        if (const auto self = weak.lock()) self->reloadUserLocation();
    });
    expirationTimer_->resume();
}

void OVAnnotationController::stopExpirationTimer() {
    if (!expirationTimer_) return;
    expirationTimer_->cancel();
    // Reset as well as cancelled, since reloadUserLocation starts a new timer only when none is
    // held.
    expirationTimer_.reset();
}

void OVAnnotationController::reloadUserHeading() {
    const auto view = userAnnotationView();
    if (!view || !locationController_) return;
    const location::HeadingPtr heading = locationController_->heading();
    const OVLocationPtr location = locationController_->location();
    // A heading can be drawn on the map only where its north is known, which is looked up by the
    // map key of the current location.
    bool hasNorth = false;
    if (const auto& locationManager = locationController_->locationManager(); locationManager && location)
        if (const auto data = locationManager->clientLocationData())
            hasNorth = data->north().contains(location->mapKey());
    const double accuracy = heading ? heading->headingAccuracy() : 0;
    // Without a heading the accuracy is 0, which hides the compass just as an accuracy of zero or
    // less does.
    view->setShowsCompass(heading && hasNorth && showsUserHeading_ && accuracy > 0);
    view->setHeading(locationController_->adjustedHeading());
    // From degrees to radians: 45 degrees become 45 / 180 × π, about 0.785. A negative accuracy is
    // raised to 0.
    view->setHeadingAccuracy(std::max(0.0, accuracy / 180 * M_PI));
}

// MARK: - Views

std::shared_ptr<OVUserAnnotationView> OVAnnotationController::userAnnotationView() const {
    // Null without a manager, before the dot has a view, or when that view is of another class;
    // callers check for it.
    const auto manager = annotationManager_.lock();
    // The delegate may give the user's location a view of its own.
    return std::dynamic_pointer_cast<OVUserAnnotationView>(manager ? manager->viewForAnnotation(userLocation_)
                                                                   : nullptr);
}

// Makes the view for an annotation the delegate gave none for. A view waiting in the queue of its
// kind is taken first; otherwise a new one is made under the same identifier, so that it can be
// reused in turn.
OVAnnotationViewPtr OVAnnotationController::defaultViewForAnnotation(const OVAnnotationPtr& annotation) {
    const auto manager = annotationManager_.lock();
    auto reused = [&](const std::string& identifier) {
        return manager ? manager->dequeueReusableAnnotationViewWithIdentifier(identifier) : nullptr;
    };
    // Every branch names its return type because std::visit needs the same one from all of them,
    // and they build different classes. An annotation of any other kind gets null, so its view has
    // to come from the delegate.
    return std::visit(OVKindVisitor{
                          [&](const OVPlacemarkPtr&) -> OVAnnotationViewPtr {
                              // An unset value counts as not inflated.
                              if (annotation->isInflated().value_or(false)) {
                                  if (auto view = reused(kPlacemarkInflatedIdentifier)) return view;
                                  return std::make_shared<OVPlacemarkInflatedAnnotationView>(
                                      annotation, kPlacemarkInflatedIdentifier);
                              }
                              if (auto view = reused(kPlacemarkIdentifier)) return view;
                              return std::make_shared<OVPlacemarkAnnotationView>(annotation, kPlacemarkIdentifier);
                          },
                          [&](const OVFriendPtr&) -> OVAnnotationViewPtr {
                              if (auto view = reused(kFriendIdentifier)) return view;
                              return OVFriendAnnotationView::create(annotation, kFriendIdentifier);
                          },
                          [&](const OVTagPtr&) -> OVAnnotationViewPtr {
                              if (auto view = reused(kTagIdentifier)) return view;
                              return OVTagAnnotationView::create(annotation, kTagIdentifier);
                          },
                          [&](const OVUserLocationPtr& user) -> OVAnnotationViewPtr {
                              // The cast gives null both for an empty queue and for a view of
                              // another class, and either way a new one is made.
                              auto view =
                                  std::dynamic_pointer_cast<OVUserAnnotationView>(reused(kUserLocationIdentifier));
                              if (!view) view = std::make_shared<OVUserAnnotationView>(user, kUserLocationIdentifier);
                              // Set on new and reused views alike: a reused one still carries its
                              // old values, and a new one has missed the zoom changes made before
                              // it existed.
                              view->setLocation(user->location());
                              view->setMapZoomScale(mapZoomScale_);
                              return view;
                          },
                          [&](const OVDClusteredAnnotationPtr&) -> OVAnnotationViewPtr {
                              if (auto view = reused(OVDClusteredAnnotationView::ReuseIdentifier)) return view;
                              return std::make_shared<OVDClusteredAnnotationView>(annotation);
                          },
                          [](const OVOtherAnnotation&) -> OVAnnotationViewPtr { return nullptr; },
                      },
                      annotationKind(annotation));
}

// MARK: - Observed

void OVAnnotationController::locationControllerDidChangeUpdating(OVLocationController& /*controller*/,
                                                                 bool /*updating*/) {
    // The notice's arguments go unused. The reload reads the state from the controller itself, so
    // that notices, flags and timer ticks all work from the same source.
    reloadUserLocation();
}

void OVAnnotationController::locationControllerDidUpdateLocation(OVLocationController& /*controller*/,
                                                                 const OVLocationPtr& /*location*/) {
    reloadUserLocation();
}

void OVAnnotationController::locationControllerDidUpdateHeading(OVLocationController& /*controller*/,
                                                                const location::HeadingPtr& /*heading*/) {
    // Headings change often, so only the view's heading is refreshed, without moving the dot or
    // checking its age.
    reloadUserHeading();
}

OVAnnotationViewPtr OVAnnotationController::annotationManagerViewForAnnotation(OVAnnotationManager& /*manager*/,
                                                                               const OVAnnotationPtr& annotation) {
    if (const auto delegate = liveDelegate())
        if (auto view = delegate->annotationControllerViewForAnnotation(*this, annotation)) return view;
    // Reached without a delegate and also when the delegate returns null, which is how it asks for
    // the default view.
    return defaultViewForAnnotation(annotation);
}

bool OVAnnotationController::annotationManagerShouldClusterHighlightedAnnotations(OVAnnotationManager& /*manager*/) {
    const auto delegate = liveDelegate();
    // Without a delegate, highlighted annotations are not clustered.
    return delegate && delegate->annotationControllerShouldClusterHighlightedAnnotations(*this);
}

void OVAnnotationController::annotationManagerDidAddAnnotationViews(OVAnnotationManager& /*manager*/,
                                                                    const std::vector<OVAnnotationViewPtr>& views) {
    // This and the notices below go on to the delegate with this controller as the sender in place
    // of the manager. They change nothing here, and are dropped when no delegate is alive.
    if (const auto delegate = liveDelegate()) delegate->annotationControllerDidAddAnnotationViews(*this, views);
}

void OVAnnotationController::annotationManagerDidSelectAnnotationView(OVAnnotationManager& /*manager*/,
                                                                      const OVAnnotationViewPtr& view) {
    if (const auto delegate = liveDelegate()) delegate->annotationControllerDidSelectAnnotationView(*this, view);
}

void OVAnnotationController::annotationManagerDidDeselectAnnotationView(OVAnnotationManager& /*manager*/,
                                                                        const OVAnnotationViewPtr& view) {
    if (const auto delegate = liveDelegate()) delegate->annotationControllerDidDeselectAnnotationView(*this, view);
}

void OVAnnotationController::annotationManagerDidHighlightAnnotations(OVAnnotationManager& /*manager*/,
                                                                      const std::vector<OVAnnotationPtr>& annotations) {
    if (const auto delegate = liveDelegate()) delegate->annotationControllerDidHighlightAnnotations(*this, annotations);
}

void OVAnnotationController::annotationManagerDidUnhighlightAnnotations(
    OVAnnotationManager& /*manager*/, const std::vector<OVAnnotationPtr>& annotations) {
    if (const auto delegate = liveDelegate())
        delegate->annotationControllerDidUnhighlightAnnotations(*this, annotations);
}

void OVAnnotationController::annotationManagerDidSelectAnnotationViews(OVAnnotationManager& /*manager*/,
                                                                       const std::vector<OVAnnotationViewPtr>& views) {
    if (const auto delegate = liveDelegate()) delegate->annotationControllerDidSelectAnnotationViews(*this, views);
}

void OVAnnotationController::annotationManagerDidDeselectAnnotationViews(
    OVAnnotationManager& /*manager*/, const std::vector<OVAnnotationViewPtr>& views) {
    if (const auto delegate = liveDelegate()) delegate->annotationControllerDidDeselectAnnotationViews(*this, views);
}

void OVAnnotationController::annotationManagerDidLayOutAnnotationViews(OVAnnotationManager& /*manager*/) {
    if (const auto delegate = liveDelegate()) delegate->annotationControllerDidLayOutAnnotationViews(*this);
}
