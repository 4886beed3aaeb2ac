/*
 * Scales time linearly around the base clock's uptime at construction. With factor 10 and a start
 * at 100, base uptime 103 reads as 130.
 */
#include "Tests/Support/SpedUpClock.h"

#include <utility>

namespace testsupport {

SpedUpClock::SpedUpClock(double factor, std::shared_ptr<foundation::Clock> base)
    : base_(std::move(base)), factor_(factor), baseStart_(base_->uptime()),
      startDate_(base_->now().timeIntervalSince1970()) {}

double SpedUpClock::uptime() const { return baseStart_ + (base_->uptime() - baseStart_) * factor_; }

foundation::Date SpedUpClock::now() const { return foundation::Date(startDate_ + uptime() - baseStart_); }

// Inverts the scaling of uptime(): in that example a deadline of 130 is set at 103 on the base
// clock.
foundation::Clock::AlarmId SpedUpClock::scheduleAlarm(double deadline, std::function<void()> fire) {
    return base_->scheduleAlarm(baseStart_ + (deadline - baseStart_) / factor_, std::move(fire));
}

} // namespace testsupport
