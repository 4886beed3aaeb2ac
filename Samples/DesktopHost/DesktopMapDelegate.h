#pragma once

#include "Classes/MapView/OVLevelsControl.h"
#include "Classes/MapView/OVLevelsControlDelegate.h"
#include "Classes/MapView/OVMapView.h"
#include "Classes/MapView/OVMapViewDelegate.h"
#include "Platform/UI/Controllers/ViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace desktop {

// The desktop host's side of the map view and of its floor control: it
// notes what happens on the host's event log (maps loaded, placemarks
// selected, floors chosen), switches the map to the floor the user chose,
// keeps the floor control on the shown map's building, and hosts the map
// view's sheets in its view controller. Main thread.
class DesktopMapDelegate : public OVMapViewDelegate, public OVLevelsControlDelegate {
public:
    using Log = std::function<void(const std::string& line)>;

    DesktopMapDelegate(Log log, std::weak_ptr<ui::ViewController> sheetHost);
    void setMapView(std::weak_ptr<OVMapView> mapView) { mapView_ = std::move(mapView); }
    void setLevelsControl(std::weak_ptr<OVLevelsControl> control) { levelsControl_ = std::move(control); }

    // Whether the visible part of the map changed since the last call.
    bool takeVisibleRectChange();

    void mapPickerDidPickMap(const OVMapPtr& map) override;
    std::optional<std::shared_ptr<ui::ViewController>> viewControllerToAddSheetToForMapView(OVMapView&) override;
    bool mapViewWillStartLoadingMap(OVMapView&) override { return true; }
    void mapViewDidFinishLoadingMap(OVMapView& mapView) override;
    void mapViewDidFailLoadingMap(OVMapView& mapView, const foundation::ErrorPtr& error) override;
    void mapViewDidLoadPlacemarks(OVMapView& mapView,
                                  const std::optional<std::vector<OVPlacemarkPtr>>& placemarks) override;
    void mapViewDidSelectAnnotationView(OVMapView& mapView, const OVAnnotationViewPtr& view) override;
    void mapViewDidDeselectAnnotationView(OVMapView& mapView, const OVAnnotationViewPtr& view) override;
    void mapViewVisibleMapRectDidChange(OVMapView& mapView, bool animated) override;

    void levelsControlDidLoadLevels(OVLevelsControl& control, const std::vector<OVMapPtr>& levels) override;
    void levelsControlDidSelectLevel(OVLevelsControl& control, const OVMapPtr& level) override;

    // An annotation's title, or "(untitled)".
    static std::string titleOf(const OVAnnotationPtr& annotation);

private:
    Log log_;
    std::weak_ptr<ui::ViewController> sheetHost_;
    std::weak_ptr<OVMapView> mapView_;
    std::weak_ptr<OVLevelsControl> levelsControl_;
    bool visibleRectChanged_ = false;
};

} // namespace desktop
