/*
 * Renders the three snap heights and the object's address as text; %.15g prints 720.0 as 720.
 */
#include "controls/Views/OVDBottomSheet/OVDBottomSheetSnapPoints.h"

#include "Platform/Foundation/Format.h"

std::string OVDBottomSheetSnapPoints::description() const {
    return foundation::stringWithFormat("<%s: %p> maximum=%.15g middle=%.15g hidden=%.15g", "OVDBottomSheetSnapPoints",
                                        static_cast<const void*>(this), maximumHeight, middleHeight, hiddenHeight);
}
