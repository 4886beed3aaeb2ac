/*
 * Holds one data point made of a time and an awake flag; code that knows only OVDataPoint can
 * still read its time and JSON form, and both values may be changed later.
 */
#pragma once

#include "Classes/Location/OVDataPoint.h"

#include <memory>

// One tick of the app-awake timer. JSON: {"timestamp", "awake"}.
class OVAppState : public OVDataPoint {
public:
    // Timestamp 0, not awake.
    OVAppState();
    OVAppState(double timestamp, bool awake);
    ~OVAppState() override;

    double timestamp() const override { return timestamp_; }
    void setTimestamp(double timestamp) { timestamp_ = timestamp; }
    bool awake() const { return awake_; }
    void setAwake(bool awake) { awake_ = awake; }

    foundation::JSON JSON() const override;

private:
    double timestamp_ = 0;
    bool awake_ = false;
};

using OVAppStatePtr = std::shared_ptr<OVAppState>;
