/*
 * Holds one beacon sighting and converts it to and from JSON. The stored RSSI and its calibration
 * offset are kept apart, and rssi() combines them on each call as the shared configuration says.
 * Reading JSON is lenient: the local helpers turn a missing or mistyped member into an empty
 * optional, and the constructor supplies the default.
 */
#include "Classes/Location/OVBeaconReading.h"

#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Helpers/ObjectOVHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVMajorMinor.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace {

// The result points into the object, so it is valid only while the object lives unchanged.
const foundation::JSON* member(const foundation::JSON& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A JSON number as a signed integer (fractions truncated, out-of-range
// values clamped); nullopt for anything else.
std::optional<std::int64_t> integerOf(const foundation::JSON* value) {
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    const auto number = ov_asNumber(*value);
    if (!number) return std::nullopt;
    constexpr double limit = 9.2e18;
    // The limit lies just inside the signed 64-bit range (about 9.22e18), because casting a double
    // beyond that range is undefined.
    return static_cast<std::int64_t>(std::clamp(*number, -limit, limit));
}

// A JSON number as the platform reads an unsigned 16-bit value: the integer
// taken modulo 65536.
std::optional<std::uint16_t> unsignedShortOf(const foundation::JSON* value) {
    const auto integer = integerOf(value);
    if (!integer) return std::nullopt;
    // For example, 65537 gives 1 and -1 gives 65535.
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(*integer) & 0xFFFFu);
}

foundation::JSON orNull(const std::optional<std::uint16_t>& value) {
    return value ? foundation::JSON(*value) : foundation::JSON(nullptr);
}

} // namespace

OVBeaconReading::OVBeaconReading() = default;

OVBeaconReading::OVBeaconReading(const foundation::JSON& json) {
    if (const auto* timestamp = member(json, "timestamp")) timestamp_ = ov_asNumber(*timestamp).value_or(0);
    major_ = unsignedShortOf(member(json, "major"));
    minor_ = unsignedShortOf(member(json, "minor"));
    rssi_ = integerOf(member(json, "rssi")).value_or(0);
    if (const auto* uuid = member(json, "uuid"); uuid && uuid->is_string()) {
        proximityUUID_ = foundation::UUID::fromString(uuid->get<std::string>());
    }
}

OVBeaconReading::~OVBeaconReading() = default;

std::int64_t OVBeaconReading::rssi() const {
    OVLogDebug("Adding offset: %zd", rssiOffset_);
    const auto config = Orvane::sharedConfig();
    // The setting is read on each call, so readings already stored follow a change; without a
    // configuration the offset is left out.
    return config && config->isRSSIOffsetEnabled() ? rssi_ + rssiOffset_ : rssi_;
}

std::uint32_t OVBeaconReading::majorMinorNumber() const {
    return OVPackMajorMinor(major_.value_or(0), minor_.value_or(0));
}

// With offsets enabled, a stored -70 with offset 5 is written as -65. Read back, it has offset 0,
// so the correction is not added twice.
foundation::JSON OVBeaconReading::JSON() const {
    return {
        {"major", orNull(major_)},
        {"minor", orNull(minor_)},
        {"uuid", proximityUUID_ ? foundation::JSON(proximityUUID_->uuidString()) : foundation::JSON(nullptr)},
        {"rssi", rssi()},
        {"timestamp", timestamp_},
    };
}

std::string OVBeaconReading::description() const {
    // Shows the stored value and the offset separately whatever the configuration says, as in
    // "rssi -70+5".
    return foundation::stringWithFormat("<OVBeaconReading %@ %@ rssi %lld%+lld @ %.3f>",
                                        proximityUUID_ ? proximityUUID_->uuidString() : std::string("(null)"),
                                        OVMajorMinorString(majorMinorNumber()), static_cast<long long>(rssi_),
                                        static_cast<long long>(rssiOffset_), timestamp_);
}
