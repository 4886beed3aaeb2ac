/*
 * Serialises a bare timestamp, which is all this kind of point carries.
 */
#include "Classes/Location/OVTestDataPoint.h"

#include <nlohmann/json.hpp>

OVTestDataPoint::~OVTestDataPoint() = default;

foundation::JSON OVTestDataPoint::JSON() const { return {{"timestamp", timestamp_}}; }
