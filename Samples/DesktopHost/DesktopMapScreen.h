#pragma once

#include "Classes/MapScreen/Screen/OVDMapViewControllerDelegate.h"
#include "Classes/MapScreen/Screen/OVMapViewController.h"
#include "Classes/MapView/OVLevelsControl.h"
#include "Classes/MapView/OVLevelsControlDelegate.h"
#include "Platform/UI/Gestures/GestureRecognizerDelegate.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace desktop {

// The kit's map screen as the desktop host shows it, with the host's floor
// control: it notes what happens on the host's event log (maps loaded,
// placemarks selected, floors chosen, directions asked for, routes shown,
// the floor the user is located on), switches the map to the floor the user
// chose, keeps the floor control on the shown map's building, and fills a
// placemark's sheet with the place's details. The screen's own handling
// (sheets, directions, alerts) stays. Main thread.
class DesktopMapScreen : public OVMapViewController,
                         public OVLevelsControlDelegate,
                         public ui::GestureRecognizerDelegate,
                         public OVDMapViewControllerDelegate {
public:
    using Log = std::function<void(const std::string& line)>;

    // `appIdentifier`: the application whose placemarks' details the
    // sheets show.
    DesktopMapScreen(Log log, std::string appIdentifier);
    // Where the floor control lies: at the map's left, LevelsControlTop
    // points down or LevelsControlMargin below the kit's advisory notice
    // (under the step cards), whichever is lower; its list opens downwards
    // for up to LevelsControlRows floors, no further than LevelsControlMargin
    // above the room the kit keeps over a sheet.
    static constexpr double LevelsControlMargin = 20;
    static constexpr double LevelsControlTop = 140;
    static constexpr int LevelsControlRows = 6;
    // The floor control's layer's z position while its list is open: in
    // front of the map's other views, the sheets among them (at 0).
    static constexpr double LevelsListZPosition = 1;
    // The floor control goes onto the map, above its controls and below the
    // sheets, where LevelsControlTop says; its list, while open, lies above
    // the sheets. A touch on the map anywhere but on it closes its list.
    void setLevelsControl(const std::shared_ptr<OVLevelsControl>& control);
    // Closes the floor list, animated.
    void closeLevelsList();
    // How a host annotation shows: with the host's own pin, or with the
    // kit's marker of its kind (a friend, a tag).
    enum class Marker { HostPin, Kit };
    // An annotation of the host's own, shown while the map `mapIdentifier`
    // is: the map view drops its annotations at every map switch, and the
    // screen adds them again whenever their map comes back.
    void addHostAnnotation(const std::string& mapIdentifier, const OVAnnotationPtr& annotation,
                           Marker marker = Marker::HostPin);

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
    void mapViewRouteDidChange(OVMapView& mapView, const OVRoutePtr& route) override;
    // The host's pin for its own annotations; the kit's markers for the rest.
    OVAnnotationViewPtr mapViewViewForAnnotation(OVMapView& mapView, const OVAnnotationPtr& annotation) override;
    void locationControllerDidUpdateLocation(OVLocationController& controller, const OVLocationPtr& location) override;

    void levelsControlDidLoadLevels(OVLevelsControl& control, const std::vector<OVMapPtr>& levels) override;
    // The floor control's cancel recognizer leaves touches on the control to it.
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer, ui::Touch& touch) override;
    void levelsControlDidSelectLevel(OVLevelsControl& control, const OVMapPtr& level) override;
    // Noted; the screen takes it from there.
    void placemarkControllerDidTapGetDirectionsForPlacemark(OVDMapPlacemarkViewController& controller,
                                                            const OVPlacemarkPtr& placemark) override;
    // The placemark's details, fetched from the editor service.
    OVDAnnotationTableDataSourcePtr dataSourceForTableView(const std::shared_ptr<ui::TableView>& tableView,
                                                           const OVPlacemarkPtr& placemark) override;

    // An annotation's title, or "(untitled)".
    static std::string titleOf(const OVAnnotationPtr& annotation);

private:
    void showHostAnnotationsOf(OVMapView& mapView, const std::string& mapIdentifier);
    // The floor control above the sheets while its list is open, beneath
    // them while it is closed: run whenever the list opens or closes.
    void stackLevelsControl();

    Log log_;
    std::string locatedOn_;
    std::string appIdentifier_;
    std::weak_ptr<OVLevelsControl> levelsControl_;
    bool visibleRectChanged_ = false;
    struct HostAnnotation {
        std::string mapIdentifier;
        OVAnnotationPtr annotation;
        Marker marker;
    };
    std::vector<HostAnnotation> hostAnnotations_;
};

} // namespace desktop
