#pragma once

#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/RequestLog.h"
#include "Platform/Motion/AttitudeReferenceFrame.h"
#include "Platform/Motion/DeviceMotion.h"
#include "Platform/Motion/MotionError.h"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace motion {

class MotionManager;

// The device's motion sensors, which the host installs: whether the device
// has them and what they read now. Tests and the demo set the readings
// directly (or through a ScriptedSource); running MotionManagers sample
// them at their own intervals. Every start and stop of updates is recorded.
// Safe from any thread.
class Environment : public foundation::Object, public foundation::Installable<Environment> {
public:
    enum class RequestKind { StartDeviceMotionUpdates, StopDeviceMotionUpdates };
    struct Request {
        RequestKind kind;
        // The manager that asked (for comparison only; it may be gone).
        const MotionManager* manager = nullptr;
        AttitudeReferenceFrame referenceFrame = AttitudeReferenceFrame::XArbitraryZVertical;
        // The manager's update interval at the request.
        double updateInterval = 0;
    };

    // With motion sensors that have read nothing yet.
    Environment();
    ~Environment() override;

    bool isDeviceMotionAvailable() const;
    void setDeviceMotionAvailable(bool available);

    // What the sensors read now (the timestamp is ignored: each sample is
    // stamped when it is taken); nullopt before the first reading.
    std::optional<DeviceMotion> deviceMotion() const;
    void setDeviceMotion(const DeviceMotion& reading);
    // The sensors fail: every running manager's handler gets the error.
    void failDeviceMotion(ErrorCode code);

    std::vector<Request> requests() const { return requests_.requests(); }
    void clearRequests() { requests_.clear(); }
    // The number of live managers whose updates run.
    std::size_t activeManagerCount() const;

private:
    friend class MotionManager;

    void record(Request request) { requests_.record(std::move(request)); }

    mutable foundation::Mutex mutex_;
    bool available_ GUARDED_BY(mutex_) = true;
    std::optional<DeviceMotion> reading_ GUARDED_BY(mutex_);
    foundation::RequestLog<Request> requests_;
};

using EnvironmentPtr = std::shared_ptr<Environment>;

} // namespace motion
