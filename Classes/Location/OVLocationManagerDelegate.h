#pragma once

#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Location/Heading.h"

class OVLocationManager;

// Receiver of a location manager's best locations, errors and headings.
// Every member is optional: the defaults answer false ("not implemented").
// Main thread.
class OVLocationManagerDelegate {
public:
    virtual ~OVLocationManagerDelegate() = default;

    // locationManager:didUpdateToLocation: a new best location.
    virtual bool locationManager(OVLocationManager& /*manager*/, const OVLocationPtr& /*location*/) { return false; }
    // locationManager:didFailWithError:
    virtual bool locationManager(OVLocationManager& /*manager*/, const foundation::ErrorPtr& /*error*/) {
        return false;
    }
    // locationManager:didUpdateHeading: a compass heading, while heading
    // updates are on.
    virtual bool locationManager(OVLocationManager& /*manager*/, const location::HeadingPtr& /*heading*/) {
        return false;
    }
};
