#pragma once

#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/Core/Model/OVAnnotation.h"

#include <memory>
#include <vector>

class OVAnnotationManager;

// The annotation manager's view supplier and event receiver (the map view's
// annotation controller). Called synchronously on the main thread.
class OVAnnotationManagerDelegate {
public:
    virtual ~OVAnnotationManagerDelegate() = default;

    // The marker view of `annotation`: its enlarged view while the
    // annotation's isInflated is true. Suppliers dequeue before they create.
    virtual OVAnnotationViewPtr annotationManagerViewForAnnotation(OVAnnotationManager& manager,
                                                                   const OVAnnotationPtr& annotation) = 0;
    // Whether overlapping highlighted annotations merge into clusters.
    virtual bool annotationManagerShouldClusterHighlightedAnnotations(OVAnnotationManager& manager) = 0;

    virtual void annotationManagerDidAddAnnotationViews(OVAnnotationManager& /*manager*/,
                                                        const std::vector<OVAnnotationViewPtr>& /*views*/) {}
    virtual void annotationManagerDidSelectAnnotationView(OVAnnotationManager& /*manager*/,
                                                          const OVAnnotationViewPtr& /*view*/) {}
    virtual void annotationManagerDidDeselectAnnotationView(OVAnnotationManager& /*manager*/,
                                                            const OVAnnotationViewPtr& /*view*/) {}
    virtual void annotationManagerDidHighlightAnnotations(OVAnnotationManager& /*manager*/,
                                                          const std::vector<OVAnnotationPtr>& /*annotations*/) {}
    virtual void annotationManagerDidUnhighlightAnnotations(OVAnnotationManager& /*manager*/,
                                                            const std::vector<OVAnnotationPtr>& /*annotations*/) {}
    // Selection of the clustered or deselection of several views; the
    // manager itself never sends these.
    virtual void annotationManagerDidSelectAnnotationViews(OVAnnotationManager& /*manager*/,
                                                           const std::vector<OVAnnotationViewPtr>& /*views*/) {}
    virtual void annotationManagerDidDeselectAnnotationViews(OVAnnotationManager& /*manager*/,
                                                             const std::vector<OVAnnotationViewPtr>& /*views*/) {}
    // After every layout pass: the map or a marker moved, or markers came,
    // went or changed.
    virtual void annotationManagerDidLayOutAnnotationViews(OVAnnotationManager& /*manager*/) {}
};
