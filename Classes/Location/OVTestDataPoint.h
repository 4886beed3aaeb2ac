#pragma once

#include "Classes/Location/OVDataPoint.h"

#include <memory>

// A point with a timestamp only, the search key of timestamp lookups.
// JSON: {"timestamp"}.
class OVTestDataPoint : public OVDataPoint {
public:
    OVTestDataPoint() = default;
    explicit OVTestDataPoint(double timestamp) : timestamp_(timestamp) {}
    ~OVTestDataPoint() override;

    double timestamp() const override { return timestamp_; }
    void setTimestamp(double timestamp) { timestamp_ = timestamp; }

    foundation::JSON JSON() const override;

private:
    double timestamp_ = 0;
};
