#pragma once

#include "Classes/Annotations/OVAnnotationManagerDelegate.h"

// The markers of the map walk: the user's dot for the user location and a
// placemark marker for every placemark. Clusters are not asked for.
class MapWalkMarkers : public OVAnnotationManagerDelegate {
public:
    OVAnnotationViewPtr annotationManagerViewForAnnotation(OVAnnotationManager& manager,
                                                           const OVAnnotationPtr& annotation) override;
    bool annotationManagerShouldClusterHighlightedAnnotations(OVAnnotationManager& manager) override;
};
