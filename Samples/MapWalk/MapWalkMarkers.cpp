/*
 * Chooses the marker view by the annotation's dynamic type and turns clustering of highlighted
 * annotations down.
 */
#include "Samples/MapWalk/MapWalkMarkers.h"

#include "Classes/Annotations/OVPlacemarkAnnotationView.h"
#include "Classes/Annotations/OVUserAnnotationView.h"
#include "Classes/Location/OVUserLocation.h"

#include <memory>

OVAnnotationViewPtr MapWalkMarkers::annotationManagerViewForAnnotation(OVAnnotationManager& /*manager*/,
                                                                       const OVAnnotationPtr& annotation) {
    // The user location has to be tested first, because whatever fails this cast gets a placemark
    // marker, with no further check of its type.
    if (const auto user = std::dynamic_pointer_cast<OVUserLocation>(annotation))
        return std::make_shared<OVUserAnnotationView>(user, "OVUserLocation");
    return std::make_shared<OVPlacemarkAnnotationView>(annotation, "OVPlacemark");
}

bool MapWalkMarkers::annotationManagerShouldClusterHighlightedAnnotations(OVAnnotationManager& /*manager*/) {
    return false;
}
