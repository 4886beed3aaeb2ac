#pragma once

#include "Platform/Foundation/Error.h"

class OVDMapPickerCoordinator;

// Hears when a map picker coordinator starts loading the maps and when it
// ends, on the main thread. The map picker adopts it.
class OVDMapPickerCoordinatorDelegate {
public:
    virtual ~OVDMapPickerCoordinatorDelegate() = default;

    virtual void mapPickerCoordinatorDidStartLoading(OVDMapPickerCoordinator& coordinator) = 0;
    // `error` is nullptr after the last page; else the failed page's error,
    // or the error of a bound of the map list passed.
    virtual void mapPickerCoordinatorDidFinishLoadingWithError(OVDMapPickerCoordinator& coordinator,
                                                               const foundation::ErrorPtr& error) = 0;
};
