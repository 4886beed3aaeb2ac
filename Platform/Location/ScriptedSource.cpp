/*
 * Schedules device events on a replay, each at a given time, to be played into the location
 * environment. The typed methods wrap their arguments in a function and pass it to add, which
 * hands it to replay_; nothing reaches the environment until the replay runs the entry.
 */
#include "Platform/Location/ScriptedSource.h"

#include "Platform/Location/Environment.h"
#include "Platform/Location/Heading.h"
#include "Platform/Location/Location.h"

namespace location {

void ScriptedSource::add(double time, std::function<void(Environment&)> deliver) {
    // Looks up the environment at delivery, so the one installed then receives the event.
    replay_.add(time, [deliver = std::move(deliver)] { deliver(*Environment::shared()); });
}

void ScriptedSource::addRangedBeacons(double time, std::vector<BeaconPtr> beacons) {
    // The captured list is const here, so each run passes on a copy and leaves it intact.
    add(time, [beacons = std::move(beacons)](Environment& environment) { environment.deliverRangedBeacons(beacons); });
}

void ScriptedSource::addHeading(double time, double magneticHeading, double trueHeading, double headingAccuracy) {
    add(time, [=](Environment& environment) {
        // Built at delivery so that the timestamp is the moment of replay, not of scripting.
        environment.deliverHeading(
            std::make_shared<Heading>(magneticHeading, trueHeading, headingAccuracy, foundation::Date::now()));
    });
}

void ScriptedSource::addLocation(double time, Coordinate2D coordinate, double horizontalAccuracy,
                                 std::optional<long> floorLevel) {
    add(time, [=](Environment& environment) {
        environment.deliverLocation(
            std::make_shared<Location>(coordinate, horizontalAccuracy, floorLevel, foundation::Date::now()));
    });
}

void ScriptedSource::addRegionEntry(double time, std::string identifier) {
    add(time, [identifier = std::move(identifier)](Environment& environment) { environment.enterRegion(identifier); });
}

void ScriptedSource::addRegionExit(double time, std::string identifier) {
    add(time, [identifier = std::move(identifier)](Environment& environment) { environment.exitRegion(identifier); });
}

} // namespace location
