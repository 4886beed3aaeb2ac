#pragma once

#include "Classes/Location/OVClientLocationData.h"
#include "Classes/Location/OVLocationProvider.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/JSON.h"

#include <memory>

// Takes the user's position from the editor service: polls
// "api/devices/simulated_location" for the application 5 s after each reply
// and delivers each answer as a new location. Until a simulated location is
// set the server answers 404, which is not reported; other failures are,
// once per attempt. Main thread only.
class OVSimulatedLocationProvider : public OVLocationProvider {
public:
    // Seconds from a reply (or failure) to the next request.
    static constexpr double PollInterval = 5.0;

    // Builds the provider and sends the first request at once.
    static std::shared_ptr<OVSimulatedLocationProvider> create(std::shared_ptr<OVClientLocationData> data,
                                                               std::weak_ptr<OVLocationProviderDelegate> delegate);
    ~OVSimulatedLocationProvider() override;
    OVSimulatedLocationProvider(const OVSimulatedLocationProvider&) = delete;
    OVSimulatedLocationProvider& operator=(const OVSimulatedLocationProvider&) = delete;

    OVLocationProviderType type() const override { return OVLocationProviderTypeSimulated; }
    // Final: cancels the pending poll and the request in flight.
    void shutdown() override;

    // Sends one request, unless shut down.
    void updateLocation();

    // The request in flight, if any.
    const OVSessionOperationPtr& operation() const { return operation_; }
    bool isShutdown() const { return isShutdown_; }

    // Use create().
    OVSimulatedLocationProvider(std::shared_ptr<OVClientLocationData> data,
                                std::weak_ptr<OVLocationProviderDelegate> delegate);

private:
    void updateLocationComplete(const foundation::JSON* object);
    void updateLocationError(const foundation::ErrorPtr& error);
    void scheduleUpdate();

    OVSessionOperationPtr operation_;
    bool isShutdown_ = false;
};

using OVSimulatedLocationProviderPtr = std::shared_ptr<OVSimulatedLocationProvider>;
