#pragma once

#include "Classes/Location/OVDataPoint.h"
#include "Platform/Location/Heading.h"
#include "Platform/Motion/Acceleration.h"
#include "Platform/Motion/CalibratedMagneticField.h"
#include "Platform/Motion/DeviceMotion.h"
#include "Platform/Motion/Quaternion.h"
#include "Platform/Motion/RotationRate.h"

#include <memory>

// One device-motion sample with the compass heading of its moment.
//
// JSON: {"timestamp", "attitude": {"x","y","z","w"}, "rotationRate":
// {"x","y","z"}, "gravity": {"x","y","z"}, "userAcceleration": {"x","y","z"},
// "magneticField": {"x","y","z","accuracy"}, "magneticHeading",
// "trueHeading", "headingAccuracy"}.
class OVDeviceMotion : public OVDataPoint {
public:
    // Every number 0 (the attitude quaternion too).
    OVDeviceMotion();
    // Reads the JSON form; never fails: a missing or mistyped value reads 0.
    // The timestamp is read at full double precision.
    explicit OVDeviceMotion(const foundation::JSON& json);
    // The sample's timestamp, attitude, rates, accelerations and calibrated
    // field, and the heading's magnetic and true heading and accuracy (all 0
    // without a heading).
    OVDeviceMotion(const motion::DeviceMotion& deviceMotion, const location::HeadingPtr& heading);
    ~OVDeviceMotion() override;

    double timestamp() const override { return timestamp_; }
    void setTimestamp(double timestamp) { timestamp_ = timestamp; }

    const motion::Quaternion& attitude() const { return attitude_; }
    void setAttitude(const motion::Quaternion& attitude) { attitude_ = attitude; }
    const motion::RotationRate& rotationRate() const { return rotationRate_; }
    void setRotationRate(const motion::RotationRate& rate) { rotationRate_ = rate; }
    const motion::Acceleration& gravity() const { return gravity_; }
    void setGravity(const motion::Acceleration& gravity) { gravity_ = gravity; }
    const motion::Acceleration& userAcceleration() const { return userAcceleration_; }
    void setUserAcceleration(const motion::Acceleration& acceleration) { userAcceleration_ = acceleration; }
    const motion::CalibratedMagneticField& magneticField() const { return magneticField_; }
    void setMagneticField(const motion::CalibratedMagneticField& field) { magneticField_ = field; }

    // Degrees; trueHeading is negative when the platform has none.
    double magneticHeading() const { return magneticHeading_; }
    void setMagneticHeading(double degrees) { magneticHeading_ = degrees; }
    double trueHeading() const { return trueHeading_; }
    void setTrueHeading(double degrees) { trueHeading_ = degrees; }
    double headingAccuracy() const { return headingAccuracy_; }
    void setHeadingAccuracy(double degrees) { headingAccuracy_ = degrees; }

    foundation::JSON JSON() const override;

private:
    double timestamp_ = 0;
    motion::Quaternion attitude_{0, 0, 0, 0};
    motion::RotationRate rotationRate_;
    motion::Acceleration gravity_;
    motion::Acceleration userAcceleration_;
    motion::CalibratedMagneticField magneticField_{{}, motion::MagneticFieldCalibrationAccuracy::Low};
    double magneticHeading_ = 0;
    double trueHeading_ = 0;
    double headingAccuracy_ = 0;
};

using OVDeviceMotionPtr = std::shared_ptr<OVDeviceMotion>;
