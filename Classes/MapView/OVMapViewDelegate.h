#pragma once

#include "Classes/Annotations/OVAnnotationViewDelegate.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Graphics/Rect.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVAnnotation;
class OVAnnotationView;
class OVDBottomSheetAbstractController;
class OVEditorKey;
class OVFriend;
class OVMap;
class OVMapView;
class OVPathOverlay;
class OVPathRenderer;
class OVPlacemark;
class OVRoute;
class OVRouteStep;
class OVTag;
namespace ui {
class ViewController;
}
using OVAnnotationPtr = std::shared_ptr<OVAnnotation>;
using OVAnnotationViewPtr = std::shared_ptr<OVAnnotationView>;
using OVEditorKeyPtr = std::shared_ptr<OVEditorKey>;
using OVFriendPtr = std::shared_ptr<OVFriend>;
using OVMapPtr = std::shared_ptr<OVMap>;
using OVPathOverlayPtr = std::shared_ptr<OVPathOverlay>;
using OVPathRendererPtr = std::shared_ptr<OVPathRenderer>;
using OVPlacemarkPtr = std::shared_ptr<OVPlacemark>;
using OVRoutePtr = std::shared_ptr<OVRoute>;
using OVRouteStepPtr = std::shared_ptr<OVRouteStep>;
using OVTagPtr = std::shared_ptr<OVTag>;

// What the map view tells its host, on the main thread. mapPickerDidPickMap
// must be implemented; every other member is optional. A member whose
// absence the map view acts upon answers std::nullopt (or false for one
// without a result) when the host does not implement it.
class OVMapViewDelegate {
public:
    virtual ~OVMapViewDelegate() = default;

    // The map picker the map view opened was answered with a map.
    virtual void mapPickerDidPickMap(const OVMapPtr& map) = 0;

    // The view controller that hosts the sheets the map view shows itself;
    // std::nullopt when not implemented. Without it the map picker cannot be
    // opened, and a selection is left to the ready-made map screen.
    virtual std::optional<std::shared_ptr<ui::ViewController>>
    viewControllerToAddSheetToForMapView(OVMapView& /*mapView*/) {
        return std::nullopt;
    }
    // A new map is loading; false when not implemented.
    virtual bool mapViewWillStartLoadingMap(OVMapView& /*mapView*/) { return false; }
    virtual void mapViewDidFinishLoadingMap(OVMapView& /*mapView*/) {}
    virtual void mapViewDidFailLoadingMap(OVMapView& /*mapView*/, const foundation::ErrorPtr& /*error*/) {}
    virtual void mapViewDidChangeUseAccessiblePaths(OVMapView& /*mapView*/) {}
    virtual void mapViewRouteDidChange(OVMapView& /*mapView*/, const OVRoutePtr& /*route*/) {}
    virtual void mapViewWillScrollToStepAtIndex(OVMapView& /*mapView*/, std::size_t /*index*/) {}
    // The rectangle to scroll to for a route step; none keeps the proposed
    // one. The proposed one is the square around the step's path and the
    // user's dot in the axes the step turns the map to, grown by 15 m, and
    // is framed in the part of the map the controls leave clear, legibly
    // (OVMapContentViewDelegate::mapContentViewWillScrollToRect says how).
    virtual std::optional<graphics::Rect> mapViewWillScrollToRectForRouteStep(OVMapView& /*mapView*/,
                                                                              const graphics::Rect& /*rect*/,
                                                                              const OVRouteStepPtr& /*step*/) {
        return std::nullopt;
    }
    virtual void mapViewVisibleMapRectDidChange(OVMapView& /*mapView*/, bool /*animated*/) {}
    // The marker view of an annotation; nullptr for the kit's default view.
    virtual OVAnnotationViewPtr mapViewViewForAnnotation(OVMapView& /*mapView*/,
                                                         const OVAnnotationPtr& /*annotation*/) {
        return nullptr;
    }
    virtual void mapViewDidAddAnnotationViews(OVMapView& /*mapView*/,
                                              const std::vector<OVAnnotationViewPtr>& /*views*/) {}
    // The renderer of a host overlay; nullptr for the default one.
    virtual OVPathRendererPtr mapViewRendererForOverlay(OVMapView& /*mapView*/, const OVPathOverlayPtr& /*overlay*/) {
        return nullptr;
    }
    virtual void mapViewDidAddOverlayRenderers(OVMapView& /*mapView*/,
                                               const std::vector<OVPathRendererPtr>& /*renderers*/) {}
    // Every placemark of the map, or none when loading failed; when the map
    // holds more than the kit reads (see OVAnnotationController's bounds),
    // those read within the bound.
    virtual void mapViewDidLoadPlacemarks(OVMapView& /*mapView*/,
                                          const std::optional<std::vector<OVPlacemarkPtr>>& /*placemarks*/) {}
    // Right after mapViewDidLoadPlacemarks when the kit's own bound stopped
    // the reading and placemarks of the map may be left out: NSURLErrorDomain
    // -1103 past the placemarks, after pages that brought none or for a page
    // longer than the kit reads (4 MiB; the placemarks read before it are
    // loaded), a time-out past the time, a bad server response for a page
    // read before. A failed page is not told here: the placemarks come as
    // none.
    virtual void mapViewDidLeaveOutPlacemarks(OVMapView& /*mapView*/, const foundation::ErrorPtr& /*error*/) {}
    virtual void mapViewDidLoadTags(OVMapView& /*mapView*/, const std::vector<OVTagPtr>& /*tags*/) {}
    virtual void mapViewDidUpdateTag(OVMapView& /*mapView*/, const OVTagPtr& /*tag*/) {}
    // The view whose annotation is selected (nullptr: none); std::nullopt
    // when not implemented (the tapped view is selected).
    virtual std::optional<OVAnnotationViewPtr> mapViewWillSelectAnnotationView(OVMapView& /*mapView*/,
                                                                               const OVAnnotationViewPtr& /*view*/) {
        return std::nullopt;
    }
    virtual void mapViewDidSelectAnnotationView(OVMapView& /*mapView*/, const OVAnnotationViewPtr& /*view*/) {}
    virtual void mapViewDidSelectAnnotationViews(OVMapView& /*mapView*/,
                                                 const std::vector<OVAnnotationViewPtr>& /*views*/) {}
    virtual void mapViewDidDeselectAnnotationView(OVMapView& /*mapView*/, const OVAnnotationViewPtr& /*view*/) {}
    virtual void mapViewDidDeselectAnnotationViews(OVMapView& /*mapView*/,
                                                   const std::vector<OVAnnotationViewPtr>& /*views*/) {}
    virtual void mapViewDidHighlightAnnotations(OVMapView& /*mapView*/,
                                                const std::vector<OVAnnotationPtr>& /*annotations*/) {}
    virtual void mapViewDidUnhighlightAnnotations(OVMapView& /*mapView*/,
                                                  const std::vector<OVAnnotationPtr>& /*annotations*/) {}
    // The overlay reported as tapped (nullptr: none); std::nullopt when not
    // implemented (the hit overlay is).
    virtual std::optional<OVPathOverlayPtr> mapViewWillTapOverlay(OVMapView& /*mapView*/,
                                                                  const OVPathOverlayPtr& /*overlay*/) {
        return std::nullopt;
    }
    virtual void mapViewDidTapOverlay(OVMapView& /*mapView*/, const OVPathOverlayPtr& /*overlay*/) {}
    // The detail sheet of a selected view; nullptr for the kit's own.
    virtual std::shared_ptr<OVDBottomSheetAbstractController>
    viewControllerForMapViewSelectedAnnotationView(OVMapView& /*mapView*/, const OVAnnotationViewPtr& /*view*/) {
        return nullptr;
    }
    virtual void mapViewLocationProviderDidChange(OVMapView& /*mapView*/, std::int64_t /*fromType*/,
                                                  std::int64_t /*toType*/) {}
    // The host shows its own map picker; false when not implemented (the
    // map view opens the kit's picker).
    virtual bool mapViewDidRequestMapPickerForMapKey(OVMapView& /*mapView*/, const OVEditorKeyPtr& /*mapKey*/) {
        return false;
    }
    // The host was handed friends; false when not implemented.
    virtual bool mapViewDidLoadFriends(OVMapView& /*mapView*/, const std::vector<OVFriendPtr>& /*friends*/) {
        return false;
    }
    // The detail text of a map row in the picker the map view opened;
    // std::nullopt for none.
    virtual std::optional<std::string> mapPickerDetailStringForMap(const OVMapPtr& /*map*/) { return std::nullopt; }
    // Whether the map view shows the location the location button delivered.
    virtual bool shouldRespondToUserLocationButton() { return true; }
    virtual void mapViewRequestedDirectionsToPlacemark(OVMapView& /*mapView*/, const OVPlacemarkPtr& /*placemark*/) {}
    virtual void mapViewAnnotationViewDidChangeDragState(OVMapView& /*mapView*/, const OVAnnotationViewPtr& /*view*/,
                                                         OVAnnotationViewDragState /*newState*/,
                                                         OVAnnotationViewDragState /*oldState*/) {}
};
