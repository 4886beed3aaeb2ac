/*
 * Each location update rebuilds two parallel vectors, renderers and overlays, and the map view
 * then asks for the renderer of an overlay by identity. A delegate callback leads to reloadData(),
 * which clears the old drawing first and returns early when the location, its engine context or
 * its engine map is absent. create() runs start() only after construction, because the weak
 * reference given to the manager needs a shared owner.
 */
#include "Classes/Diagnostics/OVLiveVisualizerViewController.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Diagnostics/OVVisualizerRenderers.h"
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Views/RectEdge.h"

#include <algorithm>
#include <iterator>

std::shared_ptr<OVLiveVisualizerViewController> OVLiveVisualizerViewController::create(const OVEditorKeyPtr& mapKey) {
    auto controller = std::make_shared<OVLiveVisualizerViewController>();
    controller->start(mapKey);
    return controller;
}

OVLiveVisualizerViewController::OVLiveVisualizerViewController() {
    setEdgesForExtendedLayout(ui::RectEdgeNone);
    setTitle("Location Diagnostics");
}

void OVLiveVisualizerViewController::start(const OVEditorKeyPtr& mapKey) {
    mapKey_ = mapKey;
    // Opened for a map view without a map, the screen has no application
    // to position in: it stays an empty map.
    if (!mapKey || !mapKey->parent()) {
        OVLogWarn("No application to show the positioning of: the map view has no map");
        return;
    }
    manager_ = OVLocationManager::create(mapKey->parent());
    // The delegate is set before updates start, so that the first location cannot pass unheard.
    manager_->setDelegate(weakSelf<OVLiveVisualizerViewController>());
    manager_->startUpdatingLocation();
}

void OVLiveVisualizerViewController::loadView() {
    mapView_ = OVMapView::create();
    mapView_->setDelegate(weakSelf<OVLiveVisualizerViewController>());
    mapView_->setShowsUserLocation(true);
    // Until a first fix names the user's map, the plan of the map the screen
    // was opened on, rather than an empty grey map.
    if (manager_) mapView_->setMapKey(mapKey_);
    setView(mapView_);
}

void OVLiveVisualizerViewController::reloadData() {
    foundation::assertMainThread();
    // An update can come before the screen is shown, and mapView_ is null until loadView() has
    // run.
    loadViewIfNeeded();
    mapView_->removeOverlays(mapView_->overlays());
    renderers_.clear();
    overlays_.clear();
    const OVLocationPtr location = manager_ ? manager_->location() : nullptr;
    if (!location) return;
    // Only the beacon provider's locations carry the engine's state.
    const LKContext* context = location->context();
    if (!context) {
        OVLogWarn("bailing, need an LKContext to continue");
        return;
    }
    const LKMap* map = OVGetMapForMapKey(location->mapKey(), context);
    if (!map) {
        OVLogWarn("bailing, need an LKMap to continue");
        return;
    }
    // Set only after both checks: a location that fails them leaves the previous plan on screen,
    // without a drawing.
    mapView_->setMapKey(location->mapKey());
    renderers_ = OVVisualizerRenderers(context, map, *location);
    for (std::size_t i = 0; i < renderers_.size(); ++i) {
        // The overlay enters overlays_ before the map view receives it, so a renderer lookup made
        // during addOverlay() finds it. The third overlay sits at index 2 and is drawn by
        // renderers_[2].
        overlays_.push_back(std::make_shared<OVPathOverlay>());
        mapView_->addOverlay(overlays_.back());
    }
}

bool OVLiveVisualizerViewController::locationManager(OVLocationManager& /*manager*/,
                                                     const OVLocationPtr& /*location*/) {
    reloadData();
    return true;
}

void OVLiveVisualizerViewController::mapPickerDidPickMap(const OVMapPtr& /*map*/) {}

OVPathRendererPtr OVLiveVisualizerViewController::mapViewRendererForOverlay(OVMapView& /*mapView*/,
                                                                            const OVPathOverlayPtr& overlay) {
    // Compares pointers, not contents. An overlay from an earlier reload is no longer in the
    // vector and gets no renderer.
    const auto found = std::find(overlays_.begin(), overlays_.end(), overlay);
    if (found == overlays_.end()) return nullptr;
    return renderers_[static_cast<std::size_t>(std::distance(overlays_.begin(), found))];
}

std::optional<std::shared_ptr<ui::ViewController>>
OVLiveVisualizerViewController::viewControllerToAddSheetToForMapView(OVMapView& /*mapView*/) {
    return sharedSelf<OVLiveVisualizerViewController>();
}
