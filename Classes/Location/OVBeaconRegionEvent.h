#pragma once

#include "Classes/Location/OVDataPoint.h"
#include "Platform/Location/BeaconRegion.h"

#include <memory>

// One entry into or exit from a beacon region.
//
// JSON: {"timestamp", "kind": "enter" | "exit", "uuid" (the region's
// proximity UUID, upper-case canonical), "major", "minor"}; a region without
// a major or minor writes null there (no region: null UUID too).
class OVBeaconRegionEvent : public OVDataPoint {
public:
    // Timestamp 0, no region, an exit.
    OVBeaconRegionEvent();
    OVBeaconRegionEvent(double timestamp, location::BeaconRegionPtr region, bool enter);
    ~OVBeaconRegionEvent() override;

    double timestamp() const override { return timestamp_; }
    void setTimestamp(double timestamp) { timestamp_ = timestamp; }
    const location::BeaconRegionPtr& region() const { return region_; }
    void setRegion(location::BeaconRegionPtr region) { region_ = std::move(region); }
    // True for an entry, false for an exit.
    bool enter() const { return enter_; }
    void setEnter(bool enter) { enter_ = enter; }

    foundation::JSON JSON() const override;

private:
    double timestamp_ = 0;
    location::BeaconRegionPtr region_;
    bool enter_ = false;
};

using OVBeaconRegionEventPtr = std::shared_ptr<OVBeaconRegionEvent>;
