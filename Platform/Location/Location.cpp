/*
 * Holds one position fix as given, without range checks, and formats it as text.
 */
#include "Platform/Location/Location.h"

#include "Platform/Foundation/Format.h"

namespace location {

Location::Location(Coordinate2D coordinate, double horizontalAccuracy, std::optional<long> floorLevel,
                   foundation::Date timestamp)
    : coordinate_(coordinate), horizontalAccuracy_(horizontalAccuracy), floorLevel_(floorLevel), timestamp_(timestamp) {
}

std::string Location::description() const {
    // The + flag prints a sign on both coordinates: 51.5 becomes +51.50000000.
    std::string text = foundation::stringWithFormat("<%+.8f,%+.8f> +/- %.2fm", coordinate_.latitude,
                                                    coordinate_.longitude, horizontalAccuracy_);
    // Tests presence, not value, so floor 0 is still printed.
    if (floorLevel_) text += foundation::stringWithFormat(", floor %ld", *floorLevel_);
    // A fix stores neither speed nor course, hence the constants.
    return text + " (speed -1.00 mps / course -1.00) @ " + timestamp_.description();
}

} // namespace location
