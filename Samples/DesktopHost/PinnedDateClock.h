#pragma once

#include "Platform/Foundation/Clock.h"

#include <functional>
#include <memory>

namespace desktop {

// A clock whose date stands still at one instant while its uptime and
// alarms are those of the clock it stands on. A tour with the walk paused
// runs on it, so that the times the kit's screens show (a log message's
// time, when a friend was last heard) read the same in the window, on the
// real clock, and headless, on a manual one.
class PinnedDateClock final : public foundation::Clock {
public:
    // 9:41:00 on 9 January 2026, UTC.
    static constexpr double TourDate = 1'767'951'660;

    PinnedDateClock(std::shared_ptr<foundation::Clock> base, foundation::Date date);

    // The clock a tour runs on: `base` with its date pinned at TourDate
    // while the walk is paused. With the walk moving the date moves too:
    // the kit measures ages by it (a stale position, when the step cards
    // follow the user again, when to ask for a new route).
    static std::shared_ptr<foundation::Clock> forTour(std::shared_ptr<foundation::Clock> base, bool walkPaused);

    double uptime() const override { return base_->uptime(); }
    foundation::Date now() const override { return date_; }
    double threadTime() const override { return base_->threadTime(); }
    AlarmId scheduleAlarm(double deadline, std::function<void()> fire) override;
    void cancelAlarm(AlarmId id) override;

private:
    std::shared_ptr<foundation::Clock> base_;
    foundation::Date date_;
};

} // namespace desktop
