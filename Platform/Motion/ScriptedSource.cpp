#include "Platform/Motion/ScriptedSource.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Motion/Environment.h"

#include <algorithm>
#include <mutex>

namespace motion {

namespace {

// How long before its time a reading takes effect: sampling times computed
// as start + k * interval may land a rounding error before the reading's.
constexpr double LeadTime = 1e-6;

} // namespace

// The alarms of one run of the replay; shared with them, so a sample that
// fires after the source is gone finds it cancelled.
struct ScriptedSource::Replay {
    std::mutex mutex;
    std::shared_ptr<foundation::Clock> clock;
    std::vector<foundation::Clock::AlarmId> alarms;
    std::size_t remaining = 0;
    bool cancelled = false;
};

ScriptedSource::ScriptedSource(std::vector<Sample> samples) : samples_(std::move(samples)) {}

ScriptedSource::~ScriptedSource() { stop(); }

void ScriptedSource::addSample(double time, const DeviceMotion& motion) { samples_.push_back({time, motion}); }

void ScriptedSource::start() {
    stop();
    auto replay = std::make_shared<Replay>();
    replay->clock = foundation::Clock::current();
    replay_ = replay;

    auto order = samples_;
    std::ranges::stable_sort(order, {}, &Sample::time);
    const double start = replay->clock->uptime();
    std::lock_guard lock(replay->mutex);
    replay->remaining = order.size();
    for (const auto& sample : order) {
        std::weak_ptr<Replay> weakReplay = replay;
        replay->alarms.push_back(replay->clock->scheduleAlarm(
            start + std::max(0.0, sample.time) - LeadTime, [weakReplay, motion = sample.motion] {
                const auto replay = weakReplay.lock();
                if (!replay) return;
                {
                    std::lock_guard lock(replay->mutex);
                    if (replay->cancelled) return;
                    --replay->remaining;
                }
                Environment::shared()->setDeviceMotion(motion);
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

} // namespace motion
