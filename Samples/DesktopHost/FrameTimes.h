#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace desktop {

// How long the frames of a window took to draw: the last second's, for the
// window's frame-time overlay, and every frame's, for the summary a host
// prints when it ends.
class FrameTimes {
public:
    struct Figures {
        std::size_t frames = 0;
        double median = 0; // milliseconds
        double p95 = 0;    // milliseconds
        double p99 = 0;    // milliseconds
        // The share of frames that took longer than a 60 Hz display's
        // frame (16.7 ms), 0 to 1.
        double late = 0;
    };

    // A frame drawn at `uptime` (seconds) in `milliseconds`.
    void add(double uptime, double milliseconds);
    // The frames drawn in the second up to `uptime`.
    Figures lastSecond(double uptime) const;
    Figures all() const;
    // "412 frames drawn, median 1.20 ms, 95th percentile 3.40 ms, 99th
    // percentile 9.10 ms, 0.5 % over 16.7 ms"
    static std::string describe(const Figures& figures);

private:
    static Figures figuresOf(std::vector<double> milliseconds);

    struct Frame {
        double uptime;
        double milliseconds;
    };
    std::deque<Frame> recent_;
    std::vector<double> all_;
};

} // namespace desktop
