#pragma once

#include "Platform/Foundation/TimedReplay.h"
#include "Platform/Location/Beacon.h"
#include "Platform/Location/Coordinate2D.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace location {

class Environment;

// A recorded walk for the location services: readings at times measured
// from the start of the replay, handed to the installed Environment when
// their time comes. Times are alarms on the installed foundation::Clock, so
// a manual clock replays the walk as it advances and the system clock in
// real time. Headings and fixes are stamped with the clock's date when they
// are delivered. Readings with equal times are delivered in the order added.
class ScriptedSource {
public:
    void addRangedBeacons(double time, std::vector<BeaconPtr> beacons);
    void addHeading(double time, double magneticHeading, double trueHeading, double headingAccuracy);
    void addLocation(double time, Coordinate2D coordinate, double horizontalAccuracy,
                     std::optional<long> floorLevel = std::nullopt);
    void addRegionEntry(double time, std::string identifier);
    void addRegionExit(double time, std::string identifier);

    // Starts the replay now (from the beginning; a running replay restarts).
    void start() { replay_.start(); }
    void stop() { replay_.stop(); }
    // Readings of the running replay that are still to come.
    std::size_t remainingCount() const { return replay_.remainingCount(); }

private:
    void add(double time, std::function<void(Environment&)> deliver);

    foundation::TimedReplay replay_;
};

} // namespace location
