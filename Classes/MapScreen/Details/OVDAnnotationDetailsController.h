#pragma once

#include "Classes/Core/Model/OVAnnotation.h"

// A sheet content that shows the details of one annotation. The map screen
// asks it which annotation that is, so that selecting the same annotation
// again keeps the sheet on screen instead of swapping it for a copy, and so
// that closing the sheet can end the selection it belongs to.
class OVDAnnotationDetailsController {
public:
    virtual ~OVDAnnotationDetailsController() = default;

    // The annotation whose details the content shows.
    virtual OVAnnotationPtr detailedAnnotation() const = 0;
    // Whether the map screen deselects that annotation when the sheet is
    // gone, whatever else holds the selection (highlights, a running zoom).
    virtual bool deselectsAnnotationWhenRemoved() const { return false; }
};
