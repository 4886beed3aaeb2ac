#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Object.h"

#include <memory>

namespace location {

// One compass reading, in degrees clockwise from north.
class Heading : public foundation::Object {
public:
    // `trueHeading` is negative when true north is not known; a negative
    // `headingAccuracy` means the reading is not valid.
    Heading(double magneticHeading, double trueHeading, double headingAccuracy, foundation::Date timestamp);

    double magneticHeading() const { return magneticHeading_; }
    double trueHeading() const { return trueHeading_; }
    double headingAccuracy() const { return headingAccuracy_; }
    foundation::Date timestamp() const { return timestamp_; }

    // "magneticHeading <m> trueHeading <t> accuracy <a> @ <date>"
    std::string description() const override;

private:
    double magneticHeading_;
    double trueHeading_;
    double headingAccuracy_;
    foundation::Date timestamp_;
};

using HeadingPtr = std::shared_ptr<Heading>;

} // namespace location
