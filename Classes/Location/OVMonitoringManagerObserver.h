#pragma once

#include "Platform/Foundation/Error.h"

class OVMonitoringManager;

// What a region monitoring manager tells its observers, on the main thread.
class OVMonitoringManagerObserver {
public:
    virtual ~OVMonitoringManagerObserver() = default;

    // Another manager of the same kind monitors (8003), the ranging
    // recorder failed (3001, 3002), or the platform could not monitor a
    // region (its error, unchanged).
    virtual void monitoringManager(OVMonitoringManager& manager, const foundation::ErrorPtr& error) = 0;
};
