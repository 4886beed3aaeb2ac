#pragma once

#include "Platform/Bluetooth/ManagerState.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"

#include <cstddef>
#include <memory>
#include <mutex>

namespace bluetooth {

class CentralManager;

// The device's Bluetooth, which the host installs: its state, which tests
// and the demo set, and how often the system asked the user to switch it
// on. Safe from any thread.
class Environment : public foundation::Object, public foundation::Installable<Environment> {
public:
    // Powered on.
    Environment();
    ~Environment() override;

    ManagerState state() const;
    // When it differs, every live central manager takes the new state.
    void setState(ManagerState state);

    // How many times the system asked the user to switch Bluetooth on.
    std::size_t powerAlertCount() const;

private:
    friend class CentralManager;

    // A manager was created with `showPowerAlert`.
    void managerCreated(bool showPowerAlert);

    mutable foundation::Mutex mutex_;
    ManagerState state_ GUARDED_BY(mutex_) = ManagerState::PoweredOn;
    std::size_t powerAlertCount_ GUARDED_BY(mutex_) = 0;
};

} // namespace bluetooth
