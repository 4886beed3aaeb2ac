#pragma once

#include "Classes/Location/OVLocation.h"

// A sheet content that uses the user's location; the map screen hands it
// every new location while the sheet is up.
class OVDCurrentLocationable {
public:
    virtual ~OVDCurrentLocationable() = default;

    virtual OVLocationPtr currentLocation() const = 0;
    virtual void setCurrentLocation(OVLocationPtr location) = 0;
};
