#pragma once

#include "Classes/Annotations/OVAnnotationViewDelegate.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Graphics/Rect.h"

#include <memory>
#include <optional>

class OVAnnotationView;
class OVMap;
class OVMapContentView;
class OVPathOverlay;
class OVRouteStep;
using OVAnnotationViewPtr = std::shared_ptr<OVAnnotationView>;
using OVMapPtr = std::shared_ptr<OVMap>;
using OVPathOverlayPtr = std::shared_ptr<OVPathOverlay>;
using OVRouteStepPtr = std::shared_ptr<OVRouteStep>;

// What a map content view tells the view that shows it (the map view).
// Every member is optional: the defaults change nothing.
class OVMapContentViewDelegate {
public:
    virtual ~OVMapContentViewDelegate() = default;

    // The map record arrived (map, no error) or could not be loaded (no map, error).
    virtual void mapContentViewDidLoadMap(OVMapContentView& /*view*/, const OVMapPtr& /*map*/,
                                          const foundation::ErrorPtr& /*error*/) {}
    // The surface is in place (no error) or could not be built (error).
    virtual void mapContentViewDidLoadSurface(OVMapContentView& /*view*/, const foundation::ErrorPtr& /*error*/) {}
    // A tap hit `annotationView`; the answer (none allowed) is what gets selected.
    virtual OVAnnotationViewPtr mapContentViewWillSelectAnnotationView(OVMapContentView& /*view*/,
                                                                       const OVAnnotationViewPtr& annotationView) {
        return annotationView;
    }
    // A tap that selected no annotation hit `overlay`; the answer (none
    // allowed) takes its place.
    virtual OVPathOverlayPtr mapContentViewWillTapOverlay(OVMapContentView& /*view*/, const OVPathOverlayPtr& overlay) {
        return overlay;
    }
    virtual void mapContentViewDidTapOverlay(OVMapContentView& /*view*/, const OVPathOverlayPtr& /*overlay*/) {}
    // Every drag-state change of a marker view.
    virtual void mapContentViewAnnotationViewDidChangeDragState(OVMapContentView& /*view*/,
                                                                const OVAnnotationViewPtr& /*annotationView*/,
                                                                OVAnnotationViewDragState /*newState*/,
                                                                OVAnnotationViewDragState /*oldState*/) {}
    // Before the view scrolls to a route step: the rectangle (map points) to
    // show instead of `rect`, zoomed no further than the scroll view allows.
    // `rect` is a square: in the axes the step turns the map to (its path
    // running up the screen), the box around the step's path and the user's
    // dot while the user is on that step, made square and grown by 15 m on
    // every side, given in map points by its centre and side. The dot counts
    // only on a route from the user's position, and only while it is fresh.
    // None (the default), or `rect` itself: it is framed in the part of the
    // map the controls leave clear (not the safe area), centred there, no
    // further in than map zoom level 21; where that room is small it comes
    // to level 20.5, its margin giving way, and it is never drawn smaller
    // than level 20.5 (or than the whole floor's fit in the map's resting
    // area, with room for the markers at its edges, where that is smaller).
    // A step too long for the room goes below the whole floor's fit as far
    // as keeps it whole, down to that level; longer still, the user's dot
    // (or the step's start) and its end are kept in the room, the dot
    // first, and the rest runs off. As the user walks the step, the map
    // follows the dot: a step the room holds whole stays where it is, a
    // longer one moves on with the dot (without asking again). A rectangle
    // of the delegate's own is framed in the same room, zoomed no further
    // than the scroll view allows, with none of that.
    virtual std::optional<graphics::Rect> mapContentViewWillScrollToRect(OVMapContentView& /*view*/,
                                                                         const graphics::Rect& /*rect*/,
                                                                         const OVRouteStepPtr& /*step*/) {
        return std::nullopt;
    }
    // On every scroll, zoom or rotation step (false) and at the end of every
    // programmatic move (whether it was animated).
    virtual void mapContentViewVisibleMapRectDidChange(OVMapContentView& /*view*/, bool /*animated*/) {}
    // A two-finger long press began.
    virtual void mapContentViewWasLongDoublePressed(OVMapContentView& /*view*/) {}
};
