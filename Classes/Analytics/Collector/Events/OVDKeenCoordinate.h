#pragma once

#include "Platform/Foundation/JSON.h"

#include <memory>

// A point in map units, as the collector's payloads write it.
class OVDKeenCoordinate {
public:
    OVDKeenCoordinate(double x, double y) : x_(x), y_(y) {}
    static std::shared_ptr<OVDKeenCoordinate> coordinateWithPoint(double x, double y) {
        return std::make_shared<OVDKeenCoordinate>(x, y);
    }

    double x() const { return x_; }
    double y() const { return y_; }

    // "x" and "y" as JSON numbers.
    foundation::JSON toJSON() const;

private:
    double x_, y_;
};
