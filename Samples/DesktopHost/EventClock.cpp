#include "Samples/DesktopHost/EventClock.h"

#include <algorithm>

namespace desktop {

double EventClock::uptimeOf(std::uint32_t milliseconds, double uptime) {
    // The difference of two stamps as a signed number survives the wrap.
    if (lastMilliseconds_) seconds_ += static_cast<std::int32_t>(milliseconds - *lastMilliseconds_) / 1000.0;
    lastMilliseconds_ = milliseconds;
    offset_ = std::min(offset_.value_or(uptime - seconds_), uptime - seconds_);
    last_ = std::clamp(seconds_ + *offset_, std::min(last_.value_or(uptime), uptime), uptime);
    return *last_;
}

} // namespace desktop
