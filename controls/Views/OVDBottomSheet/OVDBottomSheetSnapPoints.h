#pragma once

#include "Platform/Foundation/Object.h"

#include <memory>
#include <string>

// The heights (measured up from the bottom of the sheet's parent view) at
// which a sheet rests in its maximum, middle and hidden states.
class OVDBottomSheetSnapPoints : public foundation::Object {
public:
    double maximumHeight = 0;
    double middleHeight = 0;
    double hiddenHeight = 0;

    // "<OVDBottomSheetSnapPoints: 0x…> maximum=720 middle=410 hidden=0"
    std::string description() const override;
};

using OVDBottomSheetSnapPointsPtr = std::shared_ptr<OVDBottomSheetSnapPoints>;
