// The map screen's side of pending navigation: it hands the map view's
// reports to its PendingNavigation, which holds the targets and does the
// navigating.

#include "Classes/MapScreen/Screen/OVMapViewController.h"

#include "Classes/MapScreen/MapPicker/OVMapPickerViewController.h"
#include "Classes/MapScreen/Screen/PendingNavigation.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchContainerViewController.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultsTableViewController.h"
#include "Classes/MapView/OVMapView.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <utility>

// MARK: - Map view reports

void OVMapViewController::mapViewDidFinishLoadingMap(OVMapView& mapView) {
    // An open picker marks the floor now shown.
    if (const auto sheet = bottomSheetViewController())
        if (const auto picker = std::dynamic_pointer_cast<OVMapPickerViewController>(sheet->subViewController()))
            picker->setMapKey(mapView.mapKey());
    // Serves placemarks that arrived before their map; those arriving later are indexed by
    // mapViewDidLoadPlacemarks.
    indexPlacemarksAwaitingTheirMap(mapView);
    pendingNavigation_->mapDidFinishLoading(mapView);
}

void OVMapViewController::mapViewDidLoadPlacemarks(OVMapView& mapView,
                                                   const std::optional<std::vector<OVPlacemarkPtr>>& placemarks) {
    // A missing list becomes an empty one for navigating and indexing. The search sheet below gets
    // the original optional, so it can still tell "no list" from "no placemarks".
    const auto loaded = placemarks.value_or(std::vector<OVPlacemarkPtr>{});
    // Runs before the sheet is looked up: if navigating changes the sheet, the one open afterwards
    // is the one told.
    checkForSelectedPlacemarksAndNavigateIn(loaded, mapView);
    // An open search sheet learns the floor's placemarks.
    const auto sheet = bottomSheetViewController();
    // The cast gives null for a sheet with other content, so one test covers both no sheet and a
    // different sheet.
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
    // Wrapped as a list of one, so a target tag that turns up through an update is found by the
    // same check as one in a full load.
    checkForSelectedTagsAndNavigateIn({tag}, mapView);
}

// MARK: - The targets and the tag's time limit

const OVPlacemarkPtr& OVMapViewController::placemarkToView() const { return pendingNavigation_->placemarkToView(); }

// The screen stores no target itself. pendingNavigation_ is used without a null check here and in
// the other forwarding methods, so it must exist before a target is set or the map view reports.
void OVMapViewController::setPlacemarkToView(OVPlacemarkPtr placemark) {
    pendingNavigation_->setPlacemarkToView(std::move(placemark));
}

// Hands on a reference from pendingNavigation_. Copy the pointer before calling anything that may
// change the target.
const OVPlacemarkPtr& OVMapViewController::placemarkToSelect() const { return pendingNavigation_->placemarkToSelect(); }

void OVMapViewController::setPlacemarkToSelect(OVPlacemarkPtr placemark) {
    pendingNavigation_->setPlacemarkToSelect(std::move(placemark));
}

const std::optional<std::string>& OVMapViewController::placemarkIDToView() const {
    return pendingNavigation_->placemarkIDToView();
}

// No identifier (nullopt) and an empty string are different values, and both are passed on as they
// are.
void OVMapViewController::setPlacemarkIDToView(std::optional<std::string> identifier) {
    pendingNavigation_->setPlacemarkIDToView(std::move(identifier));
}

const OVTagPtr& OVMapViewController::tagToView() const { return pendingNavigation_->tagToView(); }

void OVMapViewController::setTagToView(OVTagPtr tag) { pendingNavigation_->setTagToView(std::move(tag)); }

const OVTagPtr& OVMapViewController::tagToSelect() const { return pendingNavigation_->tagToSelect(); }

void OVMapViewController::setTagToSelect(OVTagPtr tag) { pendingNavigation_->setTagToSelect(std::move(tag)); }

const std::optional<std::string>& OVMapViewController::tagIDToView() const { return pendingNavigation_->tagIDToView(); }

// The text is forwarded exactly as given, with no change of case or separators.
void OVMapViewController::setTagIDToView(std::optional<std::string> mac) {
    pendingNavigation_->setTagIDToView(std::move(mac));
}

// The timer belongs to pendingNavigation_; the screen only gives access to it and keeps no copy.
const foundation::TimerPtr& OVMapViewController::tagTimeoutTimer() const {
    return pendingNavigation_->tagTimeoutTimer();
}

// The map view's reports above come through here, so the screen's own callers and the map view
// share one check.
void OVMapViewController::checkForSelectedPlacemarksAndNavigateIn(const std::vector<OVPlacemarkPtr>& placemarks,
                                                                  OVMapView& mapView) {
    pendingNavigation_->checkForSelectedPlacemarksAndNavigateIn(placemarks, mapView);
}

void OVMapViewController::checkForSelectedTagsAndNavigateIn(const std::vector<OVTagPtr>& tags, OVMapView& mapView) {
    pendingNavigation_->checkForSelectedTagsAndNavigateIn(tags, mapView);
}

void OVMapViewController::startTagTimeoutTimer() { pendingNavigation_->startTagTimeoutTimer(); }

void OVMapViewController::stopTagTimeoutTimer() { pendingNavigation_->stopTagTimeoutTimer(); }

// Passes on the timer that fired, leaving pendingNavigation_ to decide what a tick means.
void OVMapViewController::tagTimeoutTimerTicked(foundation::Timer& timer) {
    pendingNavigation_->tagTimeoutTimerTicked(timer);
}
