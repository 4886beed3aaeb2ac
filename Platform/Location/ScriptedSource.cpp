#include "Platform/Location/ScriptedSource.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Location/Environment.h"
#include "Platform/Location/Heading.h"
#include "Platform/Location/Location.h"

#include <algorithm>
#include <mutex>

namespace location {

// The alarms of one run of the replay; shared with them, so a reading that
// fires after the source is gone finds it cancelled.
struct ScriptedSource::Replay {
    std::mutex mutex;
    std::shared_ptr<foundation::Clock> clock;
    std::vector<foundation::Clock::AlarmId> alarms;
    std::size_t remaining = 0;
    bool cancelled = false;
};

ScriptedSource::ScriptedSource() = default;

ScriptedSource::~ScriptedSource() { stop(); }

void ScriptedSource::add(double time, std::function<void(Environment&)> deliver) {
    readings_.push_back({time, std::move(deliver)});
}

void ScriptedSource::addRangedBeacons(double time, std::vector<BeaconPtr> beacons) {
    add(time, [beacons = std::move(beacons)](Environment& environment) { environment.deliverRangedBeacons(beacons); });
}

void ScriptedSource::addHeading(double time, double magneticHeading, double trueHeading, double headingAccuracy) {
    add(time, [=](Environment& environment) {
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

void ScriptedSource::start() {
    stop();
    auto replay = std::make_shared<Replay>();
    replay->clock = foundation::Clock::current();
    replay_ = replay;

    auto order = readings_;
    std::ranges::stable_sort(order, {}, &Reading::time);
    const double start = replay->clock->uptime();
    std::lock_guard lock(replay->mutex);
    replay->remaining = order.size();
    for (auto& reading : order) {
        std::weak_ptr<Replay> weakReplay = replay;
        replay->alarms.push_back(replay->clock->scheduleAlarm(
            start + std::max(0.0, reading.time), [weakReplay, deliver = std::move(reading.deliver)] {
                const auto replay = weakReplay.lock();
                if (!replay) return;
                {
                    std::lock_guard lock(replay->mutex);
                    if (replay->cancelled) return;
                    --replay->remaining;
                }
                deliver(*Environment::shared());
            }));
    }
}

void ScriptedSource::stop() {
    const auto replay = std::exchange(replay_, nullptr);
    if (!replay) return;
    std::lock_guard lock(replay->mutex);
    replay->cancelled = true;
    replay->remaining = 0;
    for (const auto id : replay->alarms) replay->clock->cancelAlarm(id);
}

std::size_t ScriptedSource::remainingCount() const {
    if (!replay_) return 0;
    std::lock_guard lock(replay_->mutex);
    return replay_->remaining;
}

} // namespace location
