/*
 * Gives a circular region its copying, description and comparison, on top of the identifier kept
 * by Region.
 */
#include "Platform/Location/CircularRegion.h"

#include "Platform/Foundation/Format.h"

namespace location {

CircularRegion::CircularRegion(Coordinate2D center, double radius, std::string identifier)
    : Region(std::move(identifier)), center_(center), radius_(radius) {}

// Copies the whole circle, although the caller sees only a Region.
std::shared_ptr<Region> CircularRegion::copy() const { return std::make_shared<CircularRegion>(*this); }

std::string CircularRegion::description() const {
    return foundation::stringWithFormat("CLCircularRegion (identifier:'%s', center:<%+.8f,%+.8f>, radius:%.2fm)",
                                        identifier(), center_.latitude, center_.longitude, radius_);
}

bool CircularRegion::isEqual(const foundation::Object& other) const {
    // Must come first, since the cast relies on it to reject other classes.
    if (!Region::isEqual(other)) return false;
    const auto& region = static_cast<const CircularRegion&>(other);
    // Compares exactly, with no tolerance for rounding.
    return center_ == region.center_ && radius_ == region.radius_;
}

} // namespace location
