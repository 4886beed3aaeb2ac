#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Location/Coordinate2D.h"

#include <memory>
#include <optional>

namespace location {

// One position fix.
class Location : public foundation::Object {
public:
    // `horizontalAccuracy` is the radius of uncertainty in metres (negative:
    // the coordinate is not valid); `floorLevel` is the building floor, when
    // the fix was made indoors where the platform knows it.
    Location(Coordinate2D coordinate, double horizontalAccuracy, std::optional<long> floorLevel,
             foundation::Date timestamp);

    const Coordinate2D& coordinate() const { return coordinate_; }
    double horizontalAccuracy() const { return horizontalAccuracy_; }
    const std::optional<long>& floorLevel() const { return floorLevel_; }
    foundation::Date timestamp() const { return timestamp_; }

    // "<+lat,+lon> +/- <acc>m (speed -1.00 mps / course -1.00) @ <date>",
    // with ", floor <n>" after the accuracy when the fix has a floor.
    std::string description() const override;

private:
    Coordinate2D coordinate_;
    double horizontalAccuracy_;
    std::optional<long> floorLevel_;
    foundation::Date timestamp_;
};

using LocationPtr = std::shared_ptr<Location>;

} // namespace location
