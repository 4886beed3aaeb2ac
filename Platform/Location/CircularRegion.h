#pragma once

#include "Platform/Location/Coordinate2D.h"
#include "Platform/Location/Region.h"

namespace location {

// A circle on the earth: a centre and a radius in metres.
class CircularRegion : public Region {
public:
    CircularRegion(Coordinate2D center, double radius, std::string identifier);

    const Coordinate2D& center() const { return center_; }
    double radius() const { return radius_; }

    std::shared_ptr<Region> copy() const override;
    // "CLCircularRegion (identifier:'<identifier>', center:<+lat,+lon>, radius:<r>m)"
    std::string description() const override;
    bool isEqual(const foundation::Object& other) const override;

private:
    Coordinate2D center_;
    double radius_;
};

} // namespace location
