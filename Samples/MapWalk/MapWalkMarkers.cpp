#include "Samples/MapWalk/MapWalkMarkers.h"

#include "Classes/Annotations/OVPlacemarkAnnotationView.h"
#include "Classes/Annotations/OVUserAnnotationView.h"
#include "Classes/Location/OVUserLocation.h"

#include <memory>

OVAnnotationViewPtr MapWalkMarkers::annotationManagerViewForAnnotation(OVAnnotationManager& /*manager*/,
                                                                       const OVAnnotationPtr& annotation) {
    if (std::dynamic_pointer_cast<OVUserLocation>(annotation))
        return std::make_shared<OVUserAnnotationView>(annotation, "OVUserLocation");
    return std::make_shared<OVPlacemarkAnnotationView>(annotation, "OVPlacemark");
}

bool MapWalkMarkers::annotationManagerShouldClusterHighlightedAnnotations(OVAnnotationManager& /*manager*/) {
    return false;
}
