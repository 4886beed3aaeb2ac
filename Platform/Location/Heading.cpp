/*
 * Stores one compass reading exactly as given, without normalising or checking the angles, and
 * renders it as text.
 */
#include "Platform/Location/Heading.h"

#include "Platform/Foundation/Format.h"

namespace location {

Heading::Heading(double magneticHeading, double trueHeading, double headingAccuracy, foundation::Date timestamp)
    : magneticHeading_(magneticHeading), trueHeading_(trueHeading), headingAccuracy_(headingAccuracy),
      timestamp_(timestamp) {}

std::string Heading::description() const {
    // Negative markers are printed as they are, so a trueHeading of -1 shows as -1.00.
    return foundation::stringWithFormat("magneticHeading %.2f trueHeading %.2f accuracy %.2f @ %s", magneticHeading_,
                                        trueHeading_, headingAccuracy_, timestamp_.description());
}

} // namespace location
