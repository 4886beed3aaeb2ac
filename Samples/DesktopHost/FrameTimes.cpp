/*
 * Keeps each frame's drawing time twice, in a queue trimmed to about a second and in a list that
 * grows with every frame, and turns either into percentiles. Both queries hand figuresOf a list of
 * its own to sort, so the records stay in the order they were added.
 */
#include "Samples/DesktopHost/FrameTimes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace desktop {

namespace {

constexpr double kSixtyHertzFrame = 1000.0 / 60;

} // namespace

void FrameTimes::add(double uptime, double milliseconds) {
    // Trimming stops at the first frame young enough, so uptimes must not go backwards from call
    // to call.
    recent_.push_back({uptime, milliseconds});
    while (!recent_.empty() && recent_.front().uptime < uptime - 1) recent_.pop_front();
    all_.push_back(milliseconds);
}

FrameTimes::Figures FrameTimes::lastSecond(double uptime) const {
    std::vector<double> milliseconds;
    // Filtered again because add trims only when a frame comes: after a pause the queue still
    // holds older ones.
    for (const Frame& frame : recent_)
        if (frame.uptime >= uptime - 1) milliseconds.push_back(frame.milliseconds);
    return figuresOf(std::move(milliseconds));
}

FrameTimes::Figures FrameTimes::all() const { return figuresOf(all_); }

// Nearest-rank percentiles.
FrameTimes::Figures FrameTimes::figuresOf(std::vector<double> milliseconds) {
    // Without frames, size() - 1 would wrap and the share would divide by zero.
    if (milliseconds.empty()) return {};
    std::sort(milliseconds.begin(), milliseconds.end());
    const auto rank = [&](double p) {
        // Of 10 frames, 0.95 gives ceil(9.5) - 1 = 9, the slowest, and 0.5 gives index 4.
        const auto index = static_cast<std::size_t>(std::ceil(p * double(milliseconds.size()))) - 1;
        return milliseconds[std::min(index, milliseconds.size() - 1)];
    };
    const auto late =
        std::count_if(milliseconds.begin(), milliseconds.end(), [](double frame) { return frame > kSixtyHertzFrame; });
    return {milliseconds.size(), rank(0.5), rank(0.95), rank(0.99), double(late) / double(milliseconds.size())};
}

std::string FrameTimes::describe(const Figures& figures) {
    char text[192];
    std::snprintf(text, sizeof text,
                  "%zu frames drawn, median %.2f ms, 95th percentile %.2f ms, 99th percentile %.2f ms, %.1f %% over "
                  "%.1f ms",
                  figures.frames, figures.median, figures.p95, figures.p99, figures.late * 100, kSixtyHertzFrame);
    return text;
}

} // namespace desktop
