/*
 * Matches what the map view reports against a pending placemark or tag, then zooms to it, adds it
 * as an annotation if absent and selects it. The select targets and the identifiers drive the
 * matching, and the view targets drive the zoom. A placemark matched before the map has loaded is
 * kept as the view target, which mapDidFinishLoading() zooms to later.
 */
#include "Classes/MapScreen/Screen/PendingNavigation.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Live/OVTag.h"
#include "Classes/MapScreen/Screen/OVMapViewController.h"
#include "Classes/MapView/OVAnnotationController.h"
#include "Classes/MapView/OVMapView.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Timer.h"
#include "controls/Categories/AlertControllerPresentAlert.h"

#include <algorithm>
#include <utility>

namespace {

// Compares pointers, so another object for the same place counts as absent.
bool containsAnnotation(const std::vector<OVAnnotationPtr>& annotations, const OVAnnotationPtr& annotation) {
    return std::find(annotations.begin(), annotations.end(), annotation) != annotations.end();
}

} // namespace

PendingNavigation::PendingNavigation(OVMapViewController& screen) : screen_(screen) {}

PendingNavigation::~PendingNavigation() {
    if (tagTimeoutTimer_) tagTimeoutTimer_->invalidate();
}

// MARK: - Map view reports

void PendingNavigation::mapDidFinishLoading(OVMapView& mapView) {
    // A tag outranks a placemark when both are pending, here and in zoomToPendingTarget().
    if (tagToView_ || tagIDToView_) {
        mapView.setLoadingMessage(ErrorHelpers::localizedString("Loading Tag..."));
    } else if (placemarkToView_ || placemarkIDToView_) {
        if (!mapView.annotationController()->hasPlacemarks())
            mapView.setLoadingMessage(ErrorHelpers::localizedString("Loading Placemark..."));
    } else {
        mapView.setLoadingMessage(std::nullopt);
        return;
    }
    zoomToPendingTarget();
}

// A target at the map's origin is a target like any other.
void PendingNavigation::zoomToPendingTarget() {
    OVAnnotationPtr target;
    // Taking the target out makes the zoom happen once, so a later map load does not repeat it.
    // With only an identifier pending there is no object yet, and the zoom is left to the check
    // that matches the report.
    if (tagToView_ || tagIDToView_) target = std::exchange(tagToView_, nullptr);
    else target = std::exchange(placemarkToView_, nullptr);
    if (target) screen_.zoomToAnnotation(target);
}

// MARK: - Placemarks

void PendingNavigation::checkForSelectedPlacemarksAndNavigateIn(const std::vector<OVPlacemarkPtr>& placemarks,
                                                                OVMapView& mapView) {
    foundation::assertMainThread();
    // A view target alone does not start the matching; it needs a select target or an identifier.
    if (!placemarkToSelect_ && !placemarkIDToView_) return;
    const auto isAskedFor = [this](const OVPlacemark& placemark) {
        const OVEditorKeyPtr& key = placemark.key();
        if (!key) return false;
        const OVEditorKeyPtr wanted = placemarkToSelect_ ? placemarkToSelect_->key() : nullptr;
        return (wanted && key->isEqual(*wanted)) || key->identifier() == placemarkIDToView_;
    };
    OVPlacemarkPtr match;
    for (const auto& placemark : placemarks)
        if (placemark && isAskedFor(*placemark)) {
            match = placemark;
            break;
        }
    if (match) {
        match->setHideOnMap(false);
        // A placemark asked for only through placemarkToSelect_ is selected without a zoom.
        const bool toView = (placemarkToView_ && match->key()->isEqualToKey(placemarkToView_->key())) ||
                            match->key()->identifier() == placemarkIDToView_;
        if (toView && mapView.isMapLoaded()) {
            screen_.zoomToAnnotation(match);
            placemarkToView_.reset();
        } else if (toView) {
            // Keeps the reported object, since placemarkIDToView_ is cleared below and
            // mapDidFinishLoading() needs something to zoom to.
            placemarkToView_ = match;
        }
    }
    mapView.setLoadingMessage(std::nullopt);
    const auto& screenMap = screen_.mapView();
    if (match && !containsAnnotation(screenMap->annotations(), match)) screenMap->addAnnotation(match);
    screenMap->selectAnnotation(match, true);
    // The request ends with this report, matched or not; a tag request stays until a tag matches.
    placemarkToSelect_.reset();
    placemarkIDToView_.reset();
}

// MARK: - Tags

void PendingNavigation::checkForSelectedTagsAndNavigateIn(const std::vector<OVTagPtr>& tags, OVMapView& mapView) {
    foundation::assertMainThread();
    if (!tagToSelect_ && !tagIDToView_) return;
    // Every reported tag is looked at: one listed twice navigates once, as
    // the first match ends the request.
    for (const auto& tag : tags) {
        // Two empty values compare equal, so a tag without a mac must be skipped before it meets
        // an unset tagIDToView_.
        if (!tag || !tag->mac()) continue;
        const bool matches = (tagToSelect_ && tagToSelect_->mac() == tag->mac()) || tagIDToView_ == tag->mac();
        if (!matches) continue;
        stopTagTimeoutTimer();
        // The request stays, now holding the reported tag, and a later report with the map loaded
        // completes it. The time limit is already met and does not run again here.
        if (!mapView.isMapLoaded()) {
            tagToSelect_ = tag;
            continue;
        }
        screen_.zoomToAnnotation(tag);
        tagToSelect_.reset();
        tagIDToView_.reset();
        mapView.setLoadingMessage(std::nullopt);
        const auto& screenMap = screen_.mapView();
        if (!containsAnnotation(screenMap->annotations(), tag)) screenMap->addAnnotation(tag);
        screenMap->selectAnnotation(tag, true);
    }
}

void PendingNavigation::startTagTimeoutTimer() {
    foundation::assertMainThread();
    // A repeated start gives the full time again instead of leaving two timers running.
    if (tagTimeoutTimer_) tagTimeoutTimer_->invalidate();
    tagTimeoutTimer_ =
        foundation::Timer::scheduledTimer(OVMapViewController::TagTimeout, screen_.sharedSelf<OVMapViewController>(),
                                          &OVMapViewController::tagTimeoutTimerTicked, false);
}

// Clears the loading message even when no timer is running, so a message set before this call is
// lost.
void PendingNavigation::stopTagTimeoutTimer() {
    if (const auto timer = std::exchange(tagTimeoutTimer_, nullptr)) timer->invalidate();
    screen_.mapView()->setLoadingMessage(std::nullopt);
}

// The request stays: a tag reported later still completes the navigation.
void PendingNavigation::tagTimeoutTimerTicked(foundation::Timer& timer) {
    stopTagTimeoutTimer();
    timer.invalidate();
    ov_presentOKAlertWithTitle(ErrorHelpers::localizedString("Unable to find Tag"),
                               ErrorHelpers::localizedString("The tag could not be located in this location."));
}
