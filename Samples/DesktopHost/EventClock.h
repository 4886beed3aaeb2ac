#pragma once

#include <cstdint>
#include <optional>

namespace desktop {

// The times of input events, in milliseconds of the clock that stamped
// them (the X server's, SDL's; it wraps), on the host's clock: the event's
// time plus the least delay seen between an event and its handling. So
// events that a busy host handles late keep the intervals they were made
// with. A time is never later than its handling nor earlier than the one
// before.
class EventClock {
public:
    // `milliseconds` of an event handled at `uptime` (the host's clock).
    double uptimeOf(std::uint32_t milliseconds, double uptime);

private:
    std::optional<std::uint32_t> lastMilliseconds_;
    // The source's time of the last event, in seconds, unwrapped.
    double seconds_ = 0;
    // The least delay seen, less the source's time.
    std::optional<double> offset_;
    std::optional<double> last_;
};

} // namespace desktop
