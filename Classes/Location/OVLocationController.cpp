/*
 * Runs a location manager according to three conditions and relays what it delivers. The owner's
 * wish, the application key and the background state each change on their own, and each change
 * ends in the private start and stop methods, which drive location and heading updates together.
 * Deliveries come back through the delegate methods, which store the map and point of a location
 * before passing it to the observers. The controller has to be owned by a shared pointer, as
 * create() arranges, because it hands itself to the manager as delegate.
 */
#include "Classes/Location/OVLocationController.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <numbers>

namespace {

using foundation::InterfaceOrientation;

// The turn of the status bar, in radians.
double orientationOffset(InterfaceOrientation orientation) {
    // Portrait and an unknown orientation both count as no turn. The landscape values are quarter
    // turns: about 1.571 for left and 4.712 for right.
    switch (orientation) {
    case InterfaceOrientation::PortraitUpsideDown: return std::numbers::pi;
    case InterfaceOrientation::LandscapeLeft: return std::numbers::pi / 2;
    case InterfaceOrientation::LandscapeRight: return 3 * std::numbers::pi / 2;
    default: return 0;
    }
}

// The north of the location's map as the client data gives it, in single
// precision.
double northOfMap(const OVClientLocationDataPtr& data, const OVLocationPtr& location) {
    // The result is added to radians in adjustedHeading(), so the entries are taken as radians. No
    // data, no location or no entry for the map gives 0.
    if (!data || !location) return 0;
    const auto entry = data->north().find(location->mapKey());
    if (entry == data->north().end()) return 0;
    return static_cast<double>(static_cast<float>(entry->second));
}

} // namespace

// Calls notify for each observer still alive. The locked pointer keeps an observer alive during
// its own call, even if that call drops the last other reference; released observers are skipped
// but stay in the list.
template <class Notify>
void OVLocationController::notifyObservers(Notify&& notify) {
    // A copy: observers may add or remove observers meanwhile.
    const auto observers = observers_;
    for (const auto& entry : observers)
        if (const auto observer = entry.lock()) notify(*observer);
}

// Registration happens here and not in the constructor, because a weak pointer to the controller
// exists only once a shared pointer owns it. The handlers capture that weak pointer, so they do
// not keep the controller alive.
std::shared_ptr<OVLocationController> OVLocationController::create() {
    foundation::assertMainThread();
    auto controller = std::shared_ptr<OVLocationController>(new OVLocationController());
    const std::weak_ptr<OVLocationController> weak = controller;
    const auto center = foundation::NotificationCenter::defaultCenter();
    center->addObserver(weak, foundation::ApplicationDidEnterBackgroundNotification, nullptr,
                        [weak](const foundation::Notification&) {
                            if (const auto self = weak.lock()) self->applicationDidEnterBackground();
                        });
    center->addObserver(weak, foundation::ApplicationWillEnterForegroundNotification, nullptr,
                        [weak](const foundation::Notification&) {
                            if (const auto self = weak.lock()) self->applicationWillEnterForeground();
                        });
    return controller;
}

// The weak pointers given out in create() can no longer be locked at this point, so the
// notification handlers do nothing and the registration is removed by address. The flag is cleared
// directly because setUpdating() would notify the observers.
OVLocationController::~OVLocationController() {
    updating_ = false;
    stopUpdatingLocation();
    foundation::NotificationCenter::defaultCenter()->removeObserver(static_cast<const void*>(this));
}

void OVLocationController::setUpdating(bool updating) {
    foundation::assertMainThread();
    if (updating == updating_) return;
    // Set before starting, since startUpdatingLocationIfNeeded() reads it. In the background the
    // start is put off, yet the observers are still told of the change.
    updating_ = updating;
    if (updating) {
        startUpdatingLocationIfNeeded();
    } else {
        stopUpdatingLocation();
    }
    notifyObservers(
        [&](OVLocationControllerObserver& observer) { observer.locationControllerDidChangeUpdating(*this, updating); });
}

void OVLocationController::setAppKey(const std::shared_ptr<const OVEditorKey>& appKey) {
    foundation::assertMainThread();
    if (OVEditorKeyEqual()(appKey, appKey_)) return;
    appKey_ = appKey ? appKey->copy() : nullptr;
    // Must come before the replacement below: it acts on locationManager_, so afterwards it would
    // reach the new manager and leave the old one running for as long as something else held it.
    stopUpdatingLocation();
    if (!appKey_) return;
    locationManager_ = OVLocationManager::create(appKey_);
    // The delegate is set before the start, so that nothing delivered from the start on is missed.
    locationManager_->setDelegate(sharedSelf<OVLocationController>());
    startUpdatingLocationIfNeeded();
}

void OVLocationController::addObserver(const std::shared_ptr<OVLocationControllerObserver>& observer) {
    foundation::assertMainThread();
    observers_ = ov_arrayByAddingPointer(observers_, observer);
}

void OVLocationController::removeObserver(const OVLocationControllerObserver* observer) {
    foundation::assertMainThread();
    observers_ = ov_arrayByRemovingPointer(observers_, observer);
}

OVLocationPtr OVLocationController::location() const {
    return locationManager_ ? locationManager_->location() : nullptr;
}

location::HeadingPtr OVLocationController::heading() const {
    return locationManager_ ? locationManager_->heading() : nullptr;
}

// For example, north 0.5, bias 0.1, LandscapeLeft (1.571) and a compass reading of 90 degrees
// (1.571) give about 3.742. The location comes from the manager, not from the stored mapKey_ and
// point_, so it may differ from the last one delivered.
double OVLocationController::adjustedHeading() const {
    const auto current = location();
    const auto compass = heading();
    const double north = northOfMap(locationManager_ ? locationManager_->clientLocationData() : nullptr, current);
    const double bias = current ? current->headingBias() : 0;
    const double offset = orientationOffset(foundation::Application::shared()->statusBarOrientation());
    const double trueHeading = compass ? compass->trueHeading() : 0;
    return ((north + bias) + offset) + trueHeading / 180 * std::numbers::pi;
}

foundation::Observation OVLocationController::observePoint(PointObserver observer) {
    foundation::assertMainThread();
    return point_.observe(std::move(observer));
}

void OVLocationController::applicationDidEnterBackground() {
    foundation::assertMainThread();
    stopUpdatingLocation();
}

void OVLocationController::applicationWillEnterForeground() {
    foundation::assertMainThread();
    // The application still counts as in the background while it is told
    // that it comes back.
    if (updating_) startUpdatingLocation();
}

// A null location leaves the stored map and point as they were and reaches no observer.
bool OVLocationController::locationManager(OVLocationManager&, const OVLocationPtr& location) {
    foundation::assertMainThread();
    if (!location) return true;
    // The map first: an observer of the point reads both.
    mapKey_ = location->mapKey();
    point_.set(location->point());
    notifyObservers(
        [&](OVLocationControllerObserver& observer) { observer.locationControllerDidUpdateLocation(*this, location); });
    return true;
}

bool OVLocationController::locationManager(OVLocationManager&, const foundation::ErrorPtr& error) {
    foundation::assertMainThread();
    notifyObservers(
        [&](OVLocationControllerObserver& observer) { observer.locationControllerDidFailWithError(*this, error); });
    return true;
}

bool OVLocationController::locationManager(OVLocationManager&, const location::HeadingPtr& heading) {
    foundation::assertMainThread();
    notifyObservers(
        [&](OVLocationControllerObserver& observer) { observer.locationControllerDidUpdateHeading(*this, heading); });
    return true;
}

// The guarded start, for changes of the owner's wish or of the key. In the background it leaves
// the start to applicationWillEnterForeground(), which must bypass this check. Any other state,
// inactive included, starts at once.
void OVLocationController::startUpdatingLocationIfNeeded() {
    if (!updating_) return;
    if (foundation::Application::shared()->applicationState() == foundation::ApplicationState::Background) return;
    startUpdatingLocation();
}

// Without a manager nothing is lost: updating_ stays set, and setAppKey() starts the manager when
// a key arrives.
void OVLocationController::startUpdatingLocation() {
    if (!locationManager_) return;
    locationManager_->startUpdatingLocation();
    locationManager_->startUpdatingHeading();
}

// May reach a manager that is already stopped, for instance when the key changes or the controller
// is destroyed in the background.
void OVLocationController::stopUpdatingLocation() {
    if (!locationManager_) return;
    locationManager_->stopUpdatingLocation();
    locationManager_->stopUpdatingHeading();
}
