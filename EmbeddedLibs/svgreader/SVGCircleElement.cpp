/*
 * Reduces an ellipse's two radii to one, accepting only exact equality.
 */
#include "EmbeddedLibs/svgreader/SVGCircleElement.h"

#include "EmbeddedLibs/svgreader/SVGLog.h"

double OV_SVGCircleElement::r() const {
    if (rx() == ry()) return rx();
    SVGLog::log("Undefined radius of circle");
    return 0;
}
