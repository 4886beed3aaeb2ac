#pragma once

#include "Platform/Bluetooth/CentralManagerDelegate.h"
#include "Platform/Bluetooth/ManagerState.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"

#include <atomic>
#include <memory>

namespace bluetooth {

// The application's view of the device's Bluetooth as a central: here, its
// state. The device is the installed bluetooth::Environment. The state reads
// Unknown until the manager learns it, which its delegate (held weakly)
// hears on the manager's queue, as it hears every later change.
class CentralManager : public foundation::Object {
public:
    struct Options {
        // Whether the system asks the user to switch Bluetooth on when it is
        // off as the manager is created.
        bool showPowerAlert = true;
    };

    // A null queue means the main queue.
    static std::shared_ptr<CentralManager> create(std::weak_ptr<CentralManagerDelegate> delegate,
                                                  foundation::DispatchQueuePtr queue = nullptr);
    static std::shared_ptr<CentralManager> create(std::weak_ptr<CentralManagerDelegate> delegate,
                                                  foundation::DispatchQueuePtr queue, Options options);

    ManagerState state() const { return state_.load(); }

    std::shared_ptr<CentralManagerDelegate> delegate() const;
    // An empty pointer ({}) clears it.
    void setDelegate(std::weak_ptr<CentralManagerDelegate> delegate);

private:
    friend class Environment;

    CentralManager(std::weak_ptr<CentralManagerDelegate> delegate, foundation::DispatchQueuePtr queue);

    // Every live manager takes `state` (see updateState).
    static void updateAll(ManagerState state);
    // Takes the state on the manager's queue and tells the delegate.
    void updateState(ManagerState state);

    mutable foundation::Mutex mutex_;
    std::weak_ptr<CentralManagerDelegate> delegate_ GUARDED_BY(mutex_);
    foundation::DispatchQueuePtr queue_;
    std::atomic<ManagerState> state_{ManagerState::Unknown};
};

using CentralManagerPtr = std::shared_ptr<CentralManager>;

} // namespace bluetooth
