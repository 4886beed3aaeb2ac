/*
 * Passes alarms through to the clock beneath, so pinning the date does not change when they fire,
 * and puts a pinned clock around another only when the walk is paused.
 */
#include "Samples/DesktopHost/PinnedDateClock.h"

#include <utility>

namespace desktop {

PinnedDateClock::PinnedDateClock(std::shared_ptr<foundation::Clock> base, foundation::Date date)
    : base_(std::move(base)), date_(date) {}

std::shared_ptr<foundation::Clock> PinnedDateClock::forTour(std::shared_ptr<foundation::Clock> base, bool walkPaused) {
    if (!walkPaused) return base;
    return std::make_shared<PinnedDateClock>(std::move(base), foundation::Date(TourDate));
}

foundation::Clock::AlarmId PinnedDateClock::scheduleAlarm(double deadline, std::function<void()> fire) {
    return base_->scheduleAlarm(deadline, std::move(fire));
}

// Identifiers are the base clock's own, as scheduleAlarm returned them.
void PinnedDateClock::cancelAlarm(AlarmId id) { base_->cancelAlarm(id); }

} // namespace desktop
