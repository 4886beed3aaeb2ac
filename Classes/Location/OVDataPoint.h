#pragma once

#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

#include <memory>

// One observation of a recorder, kept in an OVTimeSeries. The series asks a
// point only for its timestamp and its JSON form.
class OVDataPoint : public foundation::Object {
public:
    ~OVDataPoint() override;

    // Seconds of system uptime (foundation::Clock::uptime), not wall-clock time.
    virtual double timestamp() const = 0;
    // The point's JSON object, built anew on every call.
    virtual foundation::JSON JSON() const = 0;
};

using OVDataPointPtr = std::shared_ptr<OVDataPoint>;
