/*
 * Converts a device-motion sample between platform values, member fields and JSON. Reading goes
 * through small helpers that turn missing or mistyped values into 0 or an empty object, so the
 * JSON constructor needs no error path. JSON() writes the same key names that constructor reads,
 * so a key changed in one has to change in the other for recorded samples to load.
 */
#include "Classes/Location/OVDeviceMotion.h"

#include "Classes/Core/Helpers/ObjectOVHelpers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

namespace {

// Returns a pointer into `object`, valid only while that object lives unchanged. The type check
// comes first because find() is meant for objects.
const foundation::JSON* member(const foundation::JSON& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

double numberOf(const foundation::JSON& object, const char* key) {
    const auto* value = member(object, key);
    return value ? ov_asNumber(*value).value_or(0) : 0;
}

// The object under `key`, or an empty object when it is missing or no object.
const foundation::JSON& objectOf(const foundation::JSON& object, const char* key) {
    // Static because a reference to it is returned and must outlive the call.
    static const foundation::JSON empty = foundation::JSON::object();
    const auto* value = member(object, key);
    return value && value->is_object() ? *value : empty;
}

// An integer narrowed to 32 bits (the low 32 bits, as a signed value).
std::int32_t int32Of(const foundation::JSON& object, const char* key) {
    const auto* value = member(object, key);
    if (!value) return 0;
    std::int64_t integer = 0;
    // Integers are taken directly, since a detour through double would lose low bits above 2^53.
    if (value->is_number_integer()) {
        integer = value->get<std::int64_t>();
    } else if (const auto number = ov_asNumber(*value)) {
        // Just below 2^63 (about 9.22e18), so that the cast of a clamped number fits in 64 bits;
        // 1e30 becomes 9.2e18.
        constexpr double limit = 9.2e18;
        integer = static_cast<std::int64_t>(std::clamp(*number, -limit, limit));
    }
    // Going through unsigned types keeps exactly the low 32 bits: 4294967295 becomes -1, and
    // 4294967298 becomes 2.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(integer)));
}

foundation::JSON xyz(double x, double y, double z) { return {{"x", x}, {"y", y}, {"z", z}}; }

} // namespace

OVDeviceMotion::OVDeviceMotion() = default;

OVDeviceMotion::OVDeviceMotion(const foundation::JSON& json) {
    // At full double precision: a single-precision timestamp is off by up to
    // about 4 ms after a day of uptime.
    timestamp_ = numberOf(json, "timestamp");
    // A missing group comes back as an empty object, so each of its components then reads 0.
    const auto& attitude = objectOf(json, "attitude");
    attitude_ = {numberOf(attitude, "x"), numberOf(attitude, "y"), numberOf(attitude, "z"), numberOf(attitude, "w")};
    const auto& rate = objectOf(json, "rotationRate");
    rotationRate_ = {numberOf(rate, "x"), numberOf(rate, "y"), numberOf(rate, "z")};
    const auto& gravity = objectOf(json, "gravity");
    gravity_ = {numberOf(gravity, "x"), numberOf(gravity, "y"), numberOf(gravity, "z")};
    const auto& user = objectOf(json, "userAcceleration");
    userAcceleration_ = {numberOf(user, "x"), numberOf(user, "y"), numberOf(user, "z")};
    const auto& field = objectOf(json, "magneticField");
    // The accuracy is a signed integer code cast to the enumeration without a range check, so a
    // value outside the named ones is kept as it is.
    magneticField_ = {{numberOf(field, "x"), numberOf(field, "y"), numberOf(field, "z")},
                      static_cast<motion::MagneticFieldCalibrationAccuracy>(int32Of(field, "accuracy"))};
    headingAccuracy_ = numberOf(json, "headingAccuracy");
    magneticHeading_ = numberOf(json, "magneticHeading");
    trueHeading_ = numberOf(json, "trueHeading");
}

OVDeviceMotion::OVDeviceMotion(const motion::DeviceMotion& deviceMotion, const location::HeadingPtr& heading)
    : timestamp_(deviceMotion.timestamp), attitude_(deviceMotion.attitude.quaternion),
      rotationRate_(deviceMotion.rotationRate), gravity_(deviceMotion.gravity),
      userAcceleration_(deviceMotion.userAcceleration), magneticField_(deviceMotion.magneticField) {
    // Without a heading the three fields keep their default 0, which in the output looks the same
    // as a measured 0.
    if (heading) {
        magneticHeading_ = heading->magneticHeading();
        trueHeading_ = heading->trueHeading();
        headingAccuracy_ = heading->headingAccuracy();
    }
}

OVDeviceMotion::~OVDeviceMotion() = default;

foundation::JSON OVDeviceMotion::JSON() const {
    // Builds a fresh object on each call. The accuracy is written as a 32-bit integer, the form
    // int32Of() restores without loss.
    return {
        {"timestamp", timestamp_},
        {"attitude", {{"x", attitude_.x}, {"y", attitude_.y}, {"z", attitude_.z}, {"w", attitude_.w}}},
        {"rotationRate", xyz(rotationRate_.x, rotationRate_.y, rotationRate_.z)},
        {"gravity", xyz(gravity_.x, gravity_.y, gravity_.z)},
        {"userAcceleration", xyz(userAcceleration_.x, userAcceleration_.y, userAcceleration_.z)},
        {"magneticField",
         {{"x", magneticField_.field.x},
          {"y", magneticField_.field.y},
          {"z", magneticField_.field.z},
          {"accuracy", static_cast<std::int32_t>(magneticField_.accuracy)}}},
        {"magneticHeading", magneticHeading_},
        {"trueHeading", trueHeading_},
        {"headingAccuracy", headingAccuracy_},
    };
}
