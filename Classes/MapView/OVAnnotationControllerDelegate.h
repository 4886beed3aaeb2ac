#pragma once

#include "Platform/Foundation/Error.h"

#include <memory>
#include <optional>
#include <vector>

class OVAnnotation;
class OVAnnotationController;
class OVAnnotationView;
class OVPlacemark;
class OVTag;
using OVAnnotationPtr = std::shared_ptr<OVAnnotation>;
using OVAnnotationViewPtr = std::shared_ptr<OVAnnotationView>;
using OVPlacemarkPtr = std::shared_ptr<OVPlacemark>;
using OVTagPtr = std::shared_ptr<OVTag>;

// What the annotation controller tells the map view, on the main thread.
// Every member but annotationControllerDidUpdateTag and
// annotationControllerDidLayOutAnnotationViews must be implemented.
class OVAnnotationControllerDelegate {
public:
    virtual ~OVAnnotationControllerDelegate() = default;

    // The marker view of an annotation; nullptr lets the controller use its
    // default view.
    virtual OVAnnotationViewPtr annotationControllerViewForAnnotation(OVAnnotationController& controller,
                                                                      const OVAnnotationPtr& annotation) = 0;
    virtual void annotationControllerDidAddAnnotationViews(OVAnnotationController& controller,
                                                           const std::vector<OVAnnotationViewPtr>& views) = 0;
    virtual void annotationControllerDidSelectAnnotationView(OVAnnotationController& controller,
                                                             const OVAnnotationViewPtr& view) = 0;
    virtual void annotationControllerDidSelectAnnotationViews(OVAnnotationController& controller,
                                                              const std::vector<OVAnnotationViewPtr>& views) = 0;
    virtual void annotationControllerDidDeselectAnnotationView(OVAnnotationController& controller,
                                                               const OVAnnotationViewPtr& view) = 0;
    virtual void annotationControllerDidDeselectAnnotationViews(OVAnnotationController& controller,
                                                                const std::vector<OVAnnotationViewPtr>& views) = 0;
    // After the last page (every placemark of the map, no error), after a
    // page failed (none, the error), or when the reading stopped at a bound
    // (the placemarks read within it, shown, and the bound's error).
    virtual void annotationControllerDidLoadPlacemarks(OVAnnotationController& controller,
                                                       const std::optional<std::vector<OVPlacemarkPtr>>& placemarks,
                                                       const foundation::ErrorPtr& error) = 0;
    // The first batch of tags, as received (before the predicate).
    virtual void annotationControllerDidLoadTags(OVAnnotationController& controller,
                                                 const std::vector<OVTagPtr>& tags) = 0;
    // A known tag was updated, or a new one passed the predicate and was added.
    virtual void annotationControllerDidUpdateTag(OVAnnotationController& /*controller*/, const OVTagPtr& /*tag*/) {}
    virtual void annotationControllerDidHighlightAnnotations(OVAnnotationController& controller,
                                                             const std::vector<OVAnnotationPtr>& annotations) = 0;
    virtual void annotationControllerDidUnhighlightAnnotations(OVAnnotationController& controller,
                                                               const std::vector<OVAnnotationPtr>& annotations) = 0;
    virtual bool annotationControllerShouldClusterHighlightedAnnotations(OVAnnotationController& controller) = 0;
    // After every layout pass of the marker views.
    virtual void annotationControllerDidLayOutAnnotationViews(OVAnnotationController& /*controller*/) {}
};
