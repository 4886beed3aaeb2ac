/*
 * Implements construction and point observation for the plain annotation; observers are attached
 * directly to the stored point that setPoint changes.
 */
#include "Classes/Core/Model/OVPointAnnotation.h"

OVPointAnnotation::OVPointAnnotation() = default;

OVPointAnnotation::OVPointAnnotation(graphics::Point point) : point_(point) {}

OVPointAnnotation::~OVPointAnnotation() = default;

foundation::Observation OVPointAnnotation::observePoint(PointObserver observer) {
    return point_.observe(std::move(observer));
}
