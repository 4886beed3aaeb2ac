#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Motion/AttitudeReferenceFrame.h"
#include "Platform/Motion/DeviceMotion.h"

#include <functional>
#include <memory>

namespace foundation {
class OperationQueue;
}

namespace motion {

// The application's access to the device's fused motion sensors.
//
// While device-motion updates run, the manager samples what the installed
// motion::Environment's sensors read, every update interval on the
// installed foundation::Clock (so a manual clock drives it), and hands each
// sample, stamped with the clock's uptime, to the handler as an operation on
// the given queue. Nothing is delivered while the sensors have read nothing
// yet. A manager may be used from any thread; destroying it stops its
// updates. Create managers with std::make_shared.
class MotionManager : public foundation::Object {
public:
    // A sample, or nullptr and an error in ErrorDomain.
    using DeviceMotionHandler =
        std::function<void(const std::shared_ptr<const DeviceMotion>& motion, const foundation::ErrorPtr& error)>;

    // Shorter update intervals run at this one (100 samples a second).
    static constexpr double MinimumUpdateInterval = 0.01;

    MotionManager();
    ~MotionManager() override;

    bool isDeviceMotionAvailable() const;

    // Seconds between samples; 0.01 unless set. A change applies at once to
    // running updates.
    double deviceMotionUpdateInterval() const;
    void setDeviceMotionUpdateInterval(double seconds);

    // Starts (or restarts, with the new handler) device-motion updates. The
    // environment records the request; on a device without motion sensors
    // nothing starts. A null queue means the main operation queue.
    void startDeviceMotionUpdates(AttitudeReferenceFrame referenceFrame,
                                  std::shared_ptr<foundation::OperationQueue> queue, DeviceMotionHandler handler);
    // Samples not yet handled are dropped.
    void stopDeviceMotionUpdates();
    bool isDeviceMotionActive() const;

private:
    friend class Environment;
    struct State;

    // Hands `error` to the handler of every running manager.
    static void deliverError(const foundation::ErrorPtr& error);
    // Main thread or any: the number of managers whose updates run.
    static std::size_t activeCount();

    std::shared_ptr<State> state_;
};

using MotionManagerPtr = std::shared_ptr<MotionManager>;

} // namespace motion
