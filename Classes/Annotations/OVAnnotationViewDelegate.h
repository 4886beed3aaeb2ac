#pragma once

#include <memory>

class OVAnnotationView;

// The drag states of a marker view, in the platform's numbering.
enum OVAnnotationViewDragState : unsigned {
    OVAnnotationViewDragStateNone = 0,      // not being dragged
    OVAnnotationViewDragStateStarting = 1,  // a long press picked the view up
    OVAnnotationViewDragStateDragging = 2,  // the view follows the finger
    OVAnnotationViewDragStateCanceling = 3, // the press ended without moving the view
    OVAnnotationViewDragStateEnding = 4,    // the press ended after the view moved
};

// Told of the drag-state changes of marker views (the floor-plan content
// view, through the annotation manager's view delegate).
class OVAnnotationViewDelegate {
public:
    virtual ~OVAnnotationViewDelegate() = default;
    virtual void annotationView(const std::shared_ptr<OVAnnotationView>& view, OVAnnotationViewDragState newState,
                                OVAnnotationViewDragState oldState) = 0;
};
