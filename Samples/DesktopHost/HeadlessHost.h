#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Compositor.h"
#include "Samples/DesktopHost/DesktopScene.h"
#include "Samples/DesktopHost/FrameTimes.h"
#include "Samples/DesktopHost/PinnedDateClock.h"
#include "Samples/DesktopHost/TourPlayer.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// The desktop scene without a window, playing a tour on a manual clock:
// time moves on a frame (1/60 s) a turn, touches are synthesised, and
// frames are drawn as the window would draw them, so that the tour's shots
// are the pictures the window shows. The run loop is given a moment of real
// time whenever the picture is still, for the answers of the editor service
// (a real server on loopback).
//
// Logs what the scene logs, "shot <name>" for each picture, and the frame
// times at the end. Main thread.
class HeadlessHost : private TourStage {
public:
    static constexpr double FrameInterval = 1.0 / 60;

    HeadlessHost(HostOptions options, Tour tour);
    ~HeadlessHost() override;

    // Plays the tour to its end; answers the process's exit status (1, after
    // saying why, when the tour failed).
    int run();
    const FrameTimes& frameTimes() const { return frameTimes_; }

private:
    DesktopScene& scene() override { return *scene_; }
    void tap(graphics::Point point) override;
    void drag(graphics::Point from, graphics::Point to) override;
    void hold(graphics::Point point, double seconds) override;
    void type(const std::string& text) override;
    void key(const std::string& name) override;
    // Touches go a frame at a time, as a finger's come between frames.
    bool inputHandled() override { return pendingTouches_.empty(); }
    bool isTyping() override;
    bool isStill() override;
    bool isLoading() override { return scene_->isLoading(); }
    void drawFrame(double uptime);
    void queueStillFrames(double seconds);
    void sendPendingTouch();
    void waitForTheService();

    HostOptions options_;
    std::shared_ptr<foundation::ManualClock> clock_;
    // The manual clock, with the tour's date while the walk is paused.
    foundation::Clock::Scope installedClock_;
    std::unique_ptr<DesktopScene> scene_;
    std::unique_ptr<ui::Compositor> compositor_;
    std::unique_ptr<ui::Compositor> frontCompositor_;
    TourPlayer player_;
    FrameTimes frameTimes_;
    double lastFrameAt_ = 0;
    // Touches still to go, a frame's a turn (none in a frame where the
    // fingers stay still), to the window that was key when they came down.
    std::deque<std::vector<ui::TouchInput>> pendingTouches_;
    std::shared_ptr<ui::Window> touchedWindow_;
    int nextFinger_ = 1;
    // When the current request to the editor service was first seen.
    std::optional<std::chrono::steady_clock::time_point> busySince_;
};

} // namespace desktop
