#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVLocationManager.h"
#include "Classes/Location/OVLocationManagerDelegate.h"
#include "Classes/MapSurface/OVPathOverlay.h"
#include "Classes/MapSurface/OVPathRenderer.h"
#include "Classes/MapView/OVMapView.h"
#include "Classes/MapView/OVMapViewDelegate.h"
#include "Platform/UI/Controllers/ViewController.h"

#include <memory>
#include <optional>
#include <vector>

// The live positioning visualiser: a full-screen map of its own that shows,
// on every location update, what the positioning engine holds for the
// user's map (OVVisualizerRenderers): the Kalman smoother's uncertainty
// ellipse and raw fix, or the particle filter's route graph, particles,
// heard beacons and their distance circles. Every update replaces all the
// drawing of the one before.
//
// It runs a location manager of its own for the map key's application from
// creation on; updates end when the controller is released. It opens on
// the plan of the map it was created with, under the title of the menu row
// that opens it; from the first location on, the map shown follows the map
// of the latest location. A location without engine state
// (from a provider other than the beacon provider) or on a map the engine
// does not know is logged and shows no drawing.
//
// Create with create(). Main thread only.
class OVLiveVisualizerViewController : public ui::ViewController,
                                       public OVLocationManagerDelegate,
                                       public OVMapViewDelegate {
public:
    // The map key's parent is the application key; without one (a map view
    // that shows no map) the screen runs no manager and stays empty.
    static std::shared_ptr<OVLiveVisualizerViewController> create(const OVEditorKeyPtr& mapKey);
    OVLiveVisualizerViewController();

    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    // nullptr without an application key.
    const OVLocationManagerPtr& manager() const { return manager_; }
    // nullptr until the view is loaded.
    const OVMapViewPtr& mapView() const { return mapView_; }
    // The drawing of the latest update, in drawing order, and one overlay per
    // renderer at the same index.
    const std::vector<OVPathRendererPtr>& renderers() const { return renderers_; }
    const std::vector<OVPathOverlayPtr>& overlays() const { return overlays_; }

    void loadView() override;
    // Removes every overlay and draws the engine state of the manager's
    // current location on the map view, loading the view first if needed.
    void reloadData();

    // OVLocationManagerDelegate: a new location reloads the drawing.
    using OVLocationManagerDelegate::locationManager;
    bool locationManager(OVLocationManager& manager, const OVLocationPtr& location) override;

    // OVMapViewDelegate
    void mapPickerDidPickMap(const OVMapPtr& map) override;
    OVPathRendererPtr mapViewRendererForOverlay(OVMapView& mapView, const OVPathOverlayPtr& overlay) override;
    std::optional<std::shared_ptr<ui::ViewController>>
    viewControllerToAddSheetToForMapView(OVMapView& mapView) override;

private:
    void start(const OVEditorKeyPtr& mapKey);

    OVEditorKeyPtr mapKey_;
    OVLocationManagerPtr manager_;
    OVMapViewPtr mapView_;
    std::vector<OVPathRendererPtr> renderers_;
    std::vector<OVPathOverlayPtr> overlays_;
};

using OVLiveVisualizerViewControllerPtr = std::shared_ptr<OVLiveVisualizerViewController>;
