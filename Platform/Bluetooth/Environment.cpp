/*
 * Holds the Bluetooth state under a mutex and passes real changes on to the managers.
 */
#include "Platform/Bluetooth/Environment.h"

#include "Platform/Bluetooth/CentralManager.h"

namespace bluetooth {

Environment::Environment() = default;

Environment::~Environment() = default;

ManagerState Environment::state() const {
    foundation::MutexLock lock(mutex_);
    return state_;
}

void Environment::setState(ManagerState state) {
    {
        foundation::MutexLock lock(mutex_);
        // Setting the same state again notifies nobody.
        if (state_ == state) return;
        state_ = state;
    }
    // Outside the block above, so the mutex is not held while managers are called.
    CentralManager::updateAll(state);
}

std::size_t Environment::powerAlertCount() const {
    foundation::MutexLock lock(mutex_);
    return powerAlertCount_;
}

void Environment::managerCreated(bool showPowerAlert) {
    foundation::MutexLock lock(mutex_);
    // Counts only while powered off.
    if (showPowerAlert && state_ == ManagerState::PoweredOff) ++powerAlertCount_;
}

} // namespace bluetooth
