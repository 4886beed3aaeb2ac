#pragma once

#include "Platform/Foundation/UUID.h"
#include "Platform/Location/Region.h"

#include <cstdint>
#include <optional>

namespace location {

// The beacons of one proximity UUID, optionally narrowed to one major and
// then to one minor.
class BeaconRegion : public Region {
public:
    BeaconRegion(foundation::UUID proximityUUID, std::string identifier);
    BeaconRegion(foundation::UUID proximityUUID, std::uint16_t major, std::string identifier);
    BeaconRegion(foundation::UUID proximityUUID, std::uint16_t major, std::uint16_t minor, std::string identifier);

    const foundation::UUID& proximityUUID() const { return proximityUUID_; }
    std::optional<std::uint16_t> major() const { return major_; }
    std::optional<std::uint16_t> minor() const { return minor_; }

    // Whether the region's state is reported when the user turns the
    // display on; defaults to false.
    bool notifyEntryStateOnDisplay() const { return notifyEntryStateOnDisplay_; }
    void setNotifyEntryStateOnDisplay(bool notify) { notifyEntryStateOnDisplay_ = notify; }

    std::shared_ptr<Region> copy() const override;
    // "CLBeaconRegion (identifier:'<identifier>', uuid:<UUID>, major:<n|*>, minor:<n|*>)"
    std::string description() const override;
    bool isEqual(const foundation::Object& other) const override;

private:
    foundation::UUID proximityUUID_;
    std::optional<std::uint16_t> major_;
    std::optional<std::uint16_t> minor_;
    bool notifyEntryStateOnDisplay_ = false;
};

using BeaconRegionPtr = std::shared_ptr<BeaconRegion>;

} // namespace location
