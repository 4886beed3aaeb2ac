// The map screen's pending navigation: a placemark or asset tag the user
// picked before it was on the map is shown, zoomed to and selected as soon
// as the map view reports it; a tag has 30 s to be reported.

#include "Classes/MapScreen/Screen/OVMapViewController.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/MapScreen/MapPicker/OVMapPickerViewController.h"
#include "Classes/MapView/OVAnnotationController.h"
#include "Platform/Foundation/MainThread.h"
#include "controls/Categories/AlertControllerPresentAlert.h"

#include <algorithm>
#include <utility>

namespace {

// The closest a navigation to one annotation zooms in.

bool containsAnnotation(const std::vector<OVAnnotationPtr>& annotations, const OVAnnotationPtr& annotation) {
    return std::find(annotations.begin(), annotations.end(), annotation) != annotations.end();
}

} // namespace

// MARK: - Map view reports

void OVMapViewController::mapViewDidFinishLoadingMap(OVMapView& mapView) {
    // An open picker marks the floor now shown.
    if (const auto sheet = bottomSheetViewController())
        if (const auto picker = std::dynamic_pointer_cast<OVMapPickerViewController>(sheet->subViewController()))
            picker->setMapKey(mapView.mapKey());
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
void OVMapViewController::zoomToPendingTarget() {
    OVAnnotationPtr target;
    if (tagToView_ || tagIDToView_) target = std::exchange(tagToView_, nullptr);
    else target = std::exchange(placemarkToView_, nullptr);
    if (target) zoomToAnnotation(target);
}

void OVMapViewController::mapViewDidLoadPlacemarks(OVMapView& mapView,
                                                   const std::optional<std::vector<OVPlacemarkPtr>>& placemarks) {
    const auto loaded = placemarks.value_or(std::vector<OVPlacemarkPtr>{});
    checkForSelectedPlacemarksAndNavigateIn(loaded, mapView);
    // An open search sheet learns the floor's placemarks.
    const auto sheet = bottomSheetViewController();
    if (const auto search =
            sheet ? std::dynamic_pointer_cast<OVDSheetSearchContainerViewController>(sheet->subViewController())
                  : nullptr)
        search->resultsTableViewController()->setSelectedMapKey(mapView.mapKey(), placemarks);
    indexPlacemarks(loaded, mapView);
}

void OVMapViewController::mapViewDidLoadTags(OVMapView& mapView, const std::vector<OVTagPtr>& tags) {
    checkForSelectedTagsAndNavigateIn(tags, mapView);
}

void OVMapViewController::mapViewDidUpdateTag(OVMapView& mapView, const OVTagPtr& tag) {
    checkForSelectedTagsAndNavigateIn({tag}, mapView);
}

// MARK: - Placemarks

void OVMapViewController::checkForSelectedPlacemarksAndNavigateIn(const std::vector<OVPlacemarkPtr>& placemarks,
                                                                  OVMapView& mapView) {
    foundation::assertMainThread();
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
        const bool toView = (placemarkToView_ && match->key()->isEqualToKey(placemarkToView_->key())) ||
                            match->key()->identifier() == placemarkIDToView_;
        if (toView && mapView.isMapLoaded()) {
            zoomToAnnotation(match);
            placemarkToView_.reset();
        } else if (toView) {
            placemarkToView_ = match;
        }
    }
    mapView.setLoadingMessage(std::nullopt);
    const auto& screenMap = this->mapView();
    if (match && !containsAnnotation(screenMap->annotations(), match)) screenMap->addAnnotation(match);
    screenMap->selectAnnotation(match, true);
    placemarkToSelect_.reset();
    placemarkIDToView_.reset();
}

// MARK: - Tags

void OVMapViewController::checkForSelectedTagsAndNavigateIn(const std::vector<OVTagPtr>& tags, OVMapView& mapView) {
    foundation::assertMainThread();
    if (!tagToSelect_ && !tagIDToView_) return;
    // Every reported tag is looked at: one listed twice navigates once, as
    // the first match ends the request.
    for (const auto& tag : tags) {
        if (!tag || !tag->mac()) continue;
        const bool matches = (tagToSelect_ && tagToSelect_->mac() == tag->mac()) || tagIDToView_ == tag->mac();
        if (!matches) continue;
        stopTagTimeoutTimer();
        if (!mapView.isMapLoaded()) {
            tagToSelect_ = tag;
            continue;
        }
        zoomToAnnotation(tag);
        tagToSelect_.reset();
        tagIDToView_.reset();
        mapView.setLoadingMessage(std::nullopt);
        const auto& screenMap = this->mapView();
        if (!containsAnnotation(screenMap->annotations(), tag)) screenMap->addAnnotation(tag);
        screenMap->selectAnnotation(tag, true);
    }
}

void OVMapViewController::startTagTimeoutTimer() {
    foundation::assertMainThread();
    if (tagTimeoutTimer_) tagTimeoutTimer_->invalidate();
    tagTimeoutTimer_ = foundation::Timer::scheduledTimer(TagTimeout, sharedSelf<OVMapViewController>(),
                                                         &OVMapViewController::tagTimeoutTimerTicked, false);
}

void OVMapViewController::stopTagTimeoutTimer() {
    if (const auto timer = std::exchange(tagTimeoutTimer_, nullptr)) timer->invalidate();
    mapView()->setLoadingMessage(std::nullopt);
}

// The request stays: a tag reported later still completes the navigation.
void OVMapViewController::tagTimeoutTimerTicked(foundation::Timer& timer) {
    stopTagTimeoutTimer();
    timer.invalidate();
    ov_presentOKAlertWithTitle(ErrorHelpers::localizedString("Unable to find Tag"),
                               ErrorHelpers::localizedString("The tag could not be located in this location."));
}
