#include "Samples/DesktopHost/HeadlessHost.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Text/KeyInput.h"
#include "Platform/UI/Views/Application.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

namespace desktop {

namespace {

// The picture is still when no frame was drawn for this long: longer than
// a tap recognizer waits to tell a tap from a double tap.
constexpr double kStillAfter = ui::TapGestureRecognizer::MaximumTapInterval + 0.25;
// Real time the run loop gets on a still turn, for answers from loopback.
constexpr auto kRealPause = std::chrono::milliseconds(2);
// Real time a request to the editor service may hold the clock.
constexpr auto kServicePatience = std::chrono::seconds(10);
// A finger's speed on a drag, in points a second.
constexpr double kDragSpeed = 600;
// Frames a dragging finger rests before it lifts.
constexpr int kStillFramesBeforeLift = 12;

std::shared_ptr<ui::Window> keyWindow(const std::shared_ptr<ui::Window>& fallback) {
    const auto key = ui::Application::shared()->keyWindow();
    return key ? key : fallback;
}

ui::KeyInput* typingInput(const std::shared_ptr<ui::Window>& window) {
    return dynamic_cast<ui::KeyInput*>(window->firstResponder().get());
}

} // namespace

HeadlessHost::HeadlessHost(HostOptions options, Tour tour)
    : options_(std::move(options)), clock_(std::make_shared<foundation::ManualClock>()),
      installedClock_(PinnedDateClock::forTour(clock_, options_.paused)),
      player_(std::move(tour), options_.screens, options_.scale) {
    graphics::Screen::main()->setScale(options_.scale);
    scene_ = std::make_unique<DesktopScene>(options_, options_.size);
    compositor_ = std::make_unique<ui::Compositor>(options_.scale);
    frontCompositor_ = std::make_unique<ui::Compositor>(options_.scale);
}

HeadlessHost::~HeadlessHost() = default;

int HeadlessHost::run() {
    char ready[96];
    std::snprintf(ready, sizeof ready, "ready %.0fx%.0f scale %g headless", options_.size.width, options_.size.height,
                  options_.scale);
    scene_->log(ready);
    while (true) {
        waitForTheService();
        clock_->advance(FrameInterval);
        const double now = clock_->uptime();
        scene_->update(now);
        sendPendingTouch();
        foundation::RunLoop::main().runPendingTasks();
        drawFrame(now);
        scene_->noteChanges(now);
        if (player_.play(*this, now) != TourPlayer::State::Playing) break;
        if (isStill()) foundation::RunLoop::main().runUntil([] { return false; }, kRealPause);
    }
    scene_->log("frames: " + FrameTimes::describe(frameTimes_.all()));
    if (player_.state() == TourPlayer::State::Failed) {
        std::fprintf(stderr, "orvane-desktop: the tour stopped at %s\n", player_.failure().c_str());
        return 1;
    }
    return 0;
}

// The editor service answers in real time: while a request to it is under
// way the manual clock stands still (up to kServicePatience of real time a
// request), so that no step or kit timeout on that clock runs out early on
// a busy machine.
void HeadlessHost::waitForTheService() {
    const auto now = std::chrono::steady_clock::now();
    if (!scene_->isBusy()) {
        busySince_.reset();
        return;
    }
    if (!busySince_) busySince_ = now;
    while (scene_->isBusy() && std::chrono::steady_clock::now() - *busySince_ < kServicePatience)
        foundation::RunLoop::main().runUntil([this] { return !scene_->isBusy(); }, kRealPause);
}

// Draws as the window host draws: the scene's window, then the one in front.
void HeadlessHost::drawFrame(double now) {
    const auto began = std::chrono::steady_clock::now();
    const std::size_t drawn = compositor_->framesDrawn() + frontCompositor_->framesDrawn();
    compositor_->renderView(*scene_->window());
    if (const auto front = scene_->windowInFront()) frontCompositor_->renderView(*front);
    if (compositor_->framesDrawn() + frontCompositor_->framesDrawn() == drawn) return;
    frameTimes_.add(now, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    lastFrameAt_ = now;
}

bool HeadlessHost::isStill() { return clock_->uptime() - lastFrameAt_ >= kStillAfter; }

// An input counts as a change of the picture: what it sets off shows in
// the frames after it, so the picture is not still until they have passed.
// Touches go a frame at a time, as a finger's come between frames, with
// the clock moving on between them.
void HeadlessHost::tap(graphics::Point point) {
    const int finger = nextFinger_++;
    pendingTouches_.push_back({{finger, ui::TouchPhase::Began, point}});
    queueStillFrames(ui::TouchSynthesis::TapDuration);
    pendingTouches_.push_back({{finger, ui::TouchPhase::Ended, point}});
}

void HeadlessHost::drag(graphics::Point from, graphics::Point to) {
    const int finger = nextFinger_++;
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    const auto steps = std::max(1, int(std::ceil(length / (kDragSpeed * FrameInterval))));
    pendingTouches_.push_back({{finger, ui::TouchPhase::Began, from}});
    for (int step = 1; step <= steps; ++step) {
        const double fraction = double(step) / steps;
        pendingTouches_.push_back({{finger,
                                    ui::TouchPhase::Moved,
                                    {from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction}}});
    }
    // Held still a moment before it lifts, so that the content does not fling on.
    queueStillFrames(kStillFramesBeforeLift * FrameInterval);
    pendingTouches_.push_back({{finger, ui::TouchPhase::Ended, to}});
}

// Two fingers side by side, as the debug menu wants them.
void HeadlessHost::hold(graphics::Point point, double seconds) {
    const double apart = ui::TouchSynthesis::TouchSpacing / 2;
    const int first = nextFinger_++, second = nextFinger_++;
    const auto both = [&](ui::TouchPhase phase) -> std::vector<ui::TouchInput> {
        return {{first, phase, {point.x - apart, point.y}}, {second, phase, {point.x + apart, point.y}}};
    };
    pendingTouches_.push_back(both(ui::TouchPhase::Began));
    queueStillFrames(seconds);
    pendingTouches_.push_back(both(ui::TouchPhase::Ended));
}

// Frames in which the fingers down stay where they are, for `seconds`.
void HeadlessHost::queueStillFrames(double seconds) {
    const auto frames = std::max(1, int(std::ceil(seconds / FrameInterval - 1e-9)));
    pendingTouches_.insert(pendingTouches_.end(), frames, {});
}

void HeadlessHost::sendPendingTouch() {
    if (pendingTouches_.empty()) return;
    const std::vector<ui::TouchInput> touches = std::move(pendingTouches_.front());
    pendingTouches_.pop_front();
    // Fingers stay with the window they came down on, as on a screen, even
    // when another window becomes key under them.
    if (!touches.empty() && touches.front().phase == ui::TouchPhase::Began)
        touchedWindow_ = keyWindow(scene_->window());
    if (!touches.empty()) touchedWindow_->sendTouches(touches);
    lastFrameAt_ = clock_->uptime();
}

bool HeadlessHost::isTyping() { return typingInput(keyWindow(scene_->window())) != nullptr; }

void HeadlessHost::type(const std::string& text) {
    if (ui::KeyInput* input = typingInput(keyWindow(scene_->window()))) input->insertText(text);
    lastFrameAt_ = clock_->uptime();
}

// The host's own keys act only while no responder holds the keyboard.
void HeadlessHost::key(const std::string& name) {
    const auto window = keyWindow(scene_->window());
    ui::KeyInput* input = typingInput(window);
    const bool shortcut = !window->firstResponder();
    if (name == "escape" && shortcut) scene_->goBack();
    else if (name == "return" && input) input->insertText("\n");
    else if (name == "backspace" && input) input->deleteBackward();
    else if (name == "d" && shortcut) scene_->askForDirectionsToTheKitchen();
    lastFrameAt_ = clock_->uptime();
}

} // namespace desktop
