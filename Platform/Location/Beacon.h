#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Location/Proximity.h"

#include <cstdint>
#include <memory>

namespace location {

// One beacon heard while ranging: its identity and how it was heard.
class Beacon : public foundation::Object {
public:
    // `rssi` in dBm (0 when the platform could not measure it); `accuracy`
    // is the estimated distance in metres, negative when unknown.
    Beacon(foundation::UUID proximityUUID, std::uint16_t major, std::uint16_t minor, long rssi, Proximity proximity,
           double accuracy);

    const foundation::UUID& proximityUUID() const { return proximityUUID_; }
    std::uint16_t major() const { return major_; }
    std::uint16_t minor() const { return minor_; }
    long rssi() const { return rssi_; }
    Proximity proximity() const { return proximity_; }
    double accuracy() const { return accuracy_; }

    // "CLBeacon (uuid:<UUID>, major:<n>, minor:<n>, proximity:<n> +/- <a>m, rssi:<n>)"
    std::string description() const override;

private:
    foundation::UUID proximityUUID_;
    std::uint16_t major_;
    std::uint16_t minor_;
    long rssi_;
    Proximity proximity_;
    double accuracy_;
};

using BeaconPtr = std::shared_ptr<Beacon>;

} // namespace location
