#pragma once

#include "Classes/Location/OVDataPoint.h"
#include "Platform/Foundation/UUID.h"

#include <cstdint>
#include <memory>
#include <optional>

// One ranged beacon at one moment.
//
// JSON: {"major", "minor", "uuid" (upper-case canonical), "rssi" (the
// effective value), "timestamp"}; a missing major, minor or UUID is written
// as null. The RSSI offset is not written.
class OVBeaconReading : public OVDataPoint {
public:
    // Every number 0, no major, minor or UUID.
    OVBeaconReading();
    // Reads the JSON form; never fails: a missing or mistyped value gives
    // the default (timestamp 0, no major/minor/UUID, RSSI 0). The RSSI read
    // becomes the stored value and the offset stays 0.
    explicit OVBeaconReading(const foundation::JSON& json);
    ~OVBeaconReading() override;

    double timestamp() const override { return timestamp_; }
    void setTimestamp(double timestamp) { timestamp_ = timestamp; }

    const std::optional<std::uint16_t>& major() const { return major_; }
    void setMajor(std::optional<std::uint16_t> major) { major_ = major; }
    const std::optional<std::uint16_t>& minor() const { return minor_; }
    void setMinor(std::optional<std::uint16_t> minor) { minor_ = minor; }
    const std::optional<foundation::UUID>& proximityUUID() const { return proximityUUID_; }
    void setProximityUUID(std::optional<foundation::UUID> uuid) { proximityUUID_ = uuid; }

    // The effective RSSI in dBm: the stored value plus rssiOffset() when the
    // shared configuration enables RSSI offsets (Orvane::sharedConfig()),
    // else the stored value. Every read logs "Adding offset: <offset>" at
    // DEBUG level in the default domain.
    std::int64_t rssi() const;
    void setRssi(std::int64_t rssi) { rssi_ = rssi; }
    // The beacon's calibration offset in dB (set by the ranging recorder).
    std::int64_t rssiOffset() const { return rssiOffset_; }
    void setRssiOffset(std::int64_t offset) { rssiOffset_ = offset; }

    // OVPackMajorMinor of major and minor (a missing one counts as 0).
    std::uint32_t majorMinorNumber() const;

    foundation::JSON JSON() const override;
    std::string description() const override;

private:
    double timestamp_ = 0;
    std::optional<std::uint16_t> major_;
    std::optional<std::uint16_t> minor_;
    std::optional<foundation::UUID> proximityUUID_;
    std::int64_t rssi_ = 0;
    std::int64_t rssiOffset_ = 0;
};

using OVBeaconReadingPtr = std::shared_ptr<OVBeaconReading>;
