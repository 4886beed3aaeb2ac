#pragma once

#include <string>
#include <vector>

namespace ui {
class Layer;
}

namespace desktop {

// Watches the frames a window draws for a window that never comes to rest
// for no reason its user sees: frames one after the other (no gap of
// `stillAfter` seconds) for ReportAfter seconds while none of them has a
// reason. A frame has one when something it waits for is under way (a
// request, a plan being read, tiles being drawn), when input came within
// `stillAfter` of it, or when a layer the user can see animates: a dot
// that pulses, tags that move, a spinner that turns. Such a run is told
// once, however long it lasts.
class RestlessFramesProbe {
public:
    static constexpr double ReportAfter = 5; // seconds

    explicit RestlessFramesProbe(double stillAfter) : stillAfter_(stillAfter) {}

    // A frame of the windows whose root layers are `windows` drawn at
    // `uptime`; `underWay` whether something the picture waits for was,
    // and `lastInput` the uptime of the last input. True when this frame
    // makes a run of frames without a reason last ReportAfter seconds: the
    // once for the run that it is to be told.
    bool frameDrawn(double uptime, bool underWay, double lastInput, const std::vector<const ui::Layer*>& windows);
    // How long the current run of frames without a reason has lasted.
    double runLength(double uptime) const { return uptime - runSince_; }

    // Whether a layer of the window whose root layer is `root` that the user
    // can see runs an animation: one that shows (neither it nor a layer
    // around it hidden or transparent, unless an animation may bring it
    // back) and lies on the window.
    static bool seenAnimating(const ui::Layer& root);
    // The layers of the window that animate, a line each: the kind of view
    // (or layer), its frame in the window's points and its animations' keys.
    static std::string describeAnimating(const ui::Layer& root);

private:
    double stillAfter_;
    double lastFrame_ = -1e9;
    double runSince_ = 0;
    bool told_ = false;
};

} // namespace desktop
