#pragma once

#include "Platform/Bluetooth/ManagerState.h"
#include "Platform/Foundation/Object.h"

#include <cstddef>
#include <memory>
#include <mutex>

namespace bluetooth {

class CentralManager;

// The device's Bluetooth, which the host installs: its state, which tests
// and the demo set, and how often the system asked the user to switch it
// on. Safe from any thread.
class Environment : public foundation::Object {
public:
    // The installed environment (a fresh one until a host installs another).
    static std::shared_ptr<Environment> shared();
    // Installs `environment` (nullptr: a fresh one).
    static void install(std::shared_ptr<Environment> environment);

    // Installs a fresh environment for its lifetime and then restores the
    // previous one (for tests).
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        Environment& operator*() const { return *environment_; }
        Environment* operator->() const { return environment_.get(); }

    private:
        std::shared_ptr<Environment> environment_;
        std::shared_ptr<Environment> previous_;
    };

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

    mutable std::mutex mutex_;
    ManagerState state_ = ManagerState::PoweredOn;
    std::size_t powerAlertCount_ = 0;
};

} // namespace bluetooth
