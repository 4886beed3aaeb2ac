#include "Samples/DesktopHost/PinnedDateClock.h"

#include <utility>

namespace desktop {

PinnedDateClock::PinnedDateClock(std::shared_ptr<foundation::Clock> base, foundation::Date date)
    : base_(std::move(base)), date_(date) {}

foundation::Clock::AlarmId PinnedDateClock::scheduleAlarm(double deadline, std::function<void()> fire) {
    return base_->scheduleAlarm(deadline, std::move(fire));
}

void PinnedDateClock::cancelAlarm(AlarmId id) { base_->cancelAlarm(id); }

} // namespace desktop
