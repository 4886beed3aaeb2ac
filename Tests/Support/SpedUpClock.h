#pragma once

#include "Platform/Foundation/Clock.h"

#include <functional>
#include <memory>

namespace testsupport {

// Real time run `factor` times faster: from the moment it is made, its
// uptime and date move `factor` seconds for each second of the clock it
// stands on, and its alarms fire on that clock when their time comes. For a
// test that needs real threads and real time, without the minutes the kit's
// own delays (resends, time-outs) would take at their length.
class SpedUpClock final : public foundation::Clock {
public:
    explicit SpedUpClock(double factor, std::shared_ptr<foundation::Clock> base = foundation::Clock::current());

    double uptime() const override;
    foundation::Date now() const override;
    double threadTime() const override { return base_->threadTime(); }
    AlarmId scheduleAlarm(double deadline, std::function<void()> fire) override;
    void cancelAlarm(AlarmId id) override { base_->cancelAlarm(id); }

private:
    const std::shared_ptr<foundation::Clock> base_;
    const double factor_;
    const double baseStart_;
    const double startDate_;
};

} // namespace testsupport
