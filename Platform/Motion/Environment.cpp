/*
 * Keeps the sensor state that managers sample behind one mutex, so a reading is copied out whole.
 * Failures and the active count go through MotionManager, which tracks the managers.
 */
#include "Platform/Motion/Environment.h"

#include "Platform/Motion/MotionManager.h"

namespace motion {

Environment::Environment() = default;

Environment::~Environment() = default;

bool Environment::isDeviceMotionAvailable() const {
    foundation::MutexLock lock(mutex_);
    return available_;
}

void Environment::setDeviceMotionAvailable(bool available) {
    foundation::MutexLock lock(mutex_);
    available_ = available;
}

std::optional<DeviceMotion> Environment::deviceMotion() const {
    foundation::MutexLock lock(mutex_);
    return reading_;
}

void Environment::setDeviceMotion(const DeviceMotion& reading) {
    foundation::MutexLock lock(mutex_);
    reading_ = reading;
}

// mutex_ is not held here, since a firing manager takes it while holding its own lock.
void Environment::failDeviceMotion(ErrorCode code) { MotionManager::deliverError(makeError(code)); }

std::size_t Environment::activeManagerCount() const { return MotionManager::activeCount(); }

} // namespace motion
