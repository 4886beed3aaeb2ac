#pragma once

#include "Classes/MapScreen/OVDMapPlacemarkViewControllerDelegate.h"
#include "Classes/MapScreen/OVDMapViewControllerDelegate.h"
#include "Classes/MapScreen/OVMapViewController.h"
#include "Classes/MapView/OVLevelsControl.h"
#include "Classes/MapView/OVLevelsControlDelegate.h"

#include <functional>
#include <memory>
#include <string>

namespace desktop {

// The kit's map screen as the desktop host shows it, with the host's floor
// control: it notes what happens on the host's event log (maps loaded,
// placemarks selected, floors chosen), switches the map to the floor the
// user chose, keeps the floor control on the shown map's building, and
// fills a placemark's sheet with the place's details and hands its
// Directions button to the host. The screen's own handling (sheets,
// alerts) stays. Main thread.
class DesktopMapScreen : public OVMapViewController,
                         public OVLevelsControlDelegate,
                         public OVDMapPlacemarkViewControllerDelegate,
                         public OVDMapViewControllerDelegate {
public:
    using Log = std::function<void(const std::string& line)>;
    using Directions = std::function<void(const OVPlacemarkPtr& placemark)>;

    // `appIdentifier`: the application whose placemarks' details the
    // sheets show.
    DesktopMapScreen(Log log, Directions directions, std::string appIdentifier);
    void setLevelsControl(std::weak_ptr<OVLevelsControl> control) { levelsControl_ = std::move(control); }

    // Whether the visible part of the map changed since the last call.
    bool takeVisibleRectChange();
    // What the sheet on screen shows ("" when none): the title of the
    // annotation whose details it has, else the kind of its content.
    std::string sheetDescription() const;

    void mapViewDidFinishLoadingMap(OVMapView& mapView) override;
    void mapViewDidFailLoadingMap(OVMapView& mapView, const foundation::ErrorPtr& error) override;
    void mapViewDidLoadPlacemarks(OVMapView& mapView,
                                  const std::optional<std::vector<OVPlacemarkPtr>>& placemarks) override;
    void mapViewDidSelectAnnotationView(OVMapView& mapView, const OVAnnotationViewPtr& view) override;
    void mapViewDidDeselectAnnotationView(OVMapView& mapView, const OVAnnotationViewPtr& view) override;
    void mapViewVisibleMapRectDidChange(OVMapView& mapView, bool animated) override;

    void levelsControlDidLoadLevels(OVLevelsControl& control, const std::vector<OVMapPtr>& levels) override;
    void levelsControlDidSelectLevel(OVLevelsControl& control, const OVMapPtr& level) override;
    // The selection ends (and its sheet with it) and the host asks for the route.
    void placemarkControllerDidTapGetDirectionsForPlacemark(OVDMapPlacemarkViewController& controller,
                                                            const OVPlacemarkPtr& placemark) override;
    // The placemark's details, fetched from the editor service.
    OVDAnnotationTableDataSourcePtr dataSourceForTableView(const std::shared_ptr<ui::TableView>& tableView,
                                                           const OVPlacemarkPtr& placemark) override;

    // An annotation's title, or "(untitled)".
    static std::string titleOf(const OVAnnotationPtr& annotation);

private:
    Log log_;
    Directions directions_;
    std::string appIdentifier_;
    std::weak_ptr<OVLevelsControl> levelsControl_;
    bool visibleRectChanged_ = false;
};

} // namespace desktop
