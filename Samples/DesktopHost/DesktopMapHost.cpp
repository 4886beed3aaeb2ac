#include "Samples/DesktopHost/DesktopMapHost.h"

#include "Classes/Diagnostics/OVDebugWindow.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/Application.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace desktop {

namespace {

// The picture is still when no frame was drawn for this long and nothing
// it waits for is under way.
constexpr double kStillAfter = 0.25;
// For a tour, longer than a tap recognizer waits to tell a tap from a double tap.
constexpr double kTourStillAfter = ui::TapGestureRecognizer::MaximumTapInterval + 0.25;
// Turns of the loop in a row that must draw nothing once that time has
// passed: a busy machine can hold the host still for longer than it, and
// the first turn after runs what fell due meanwhile, which may show only
// in the next frame.
constexpr int kQuietTurns = 2;
// How often the frame-time overlay is drawn again.
constexpr double kOverlayInterval = 0.5;
constexpr graphics::Size kOverlaySize{330, 22};

double uptime() { return foundation::Clock::current()->uptime(); }

// The code points of UTF-8 text: one text event's worth of typed characters each.
std::size_t characterCount(const std::string& text) {
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Whether the event is the user's doing: a button, the wheel, a key, typing,
// or the pointer moved with a button held.
bool isInput(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: return true;
    case SDL_MOUSEMOTION: return event.motion.state != 0;
    default: return false;
    }
}

} // namespace

DesktopMapHost::DesktopMapHost(HostOptions options)
    : options_(std::move(options)), desktopWindow_("Orvane", options_.size, options_.scale),
      scale_(desktopWindow_.scale()), restless_(kStillAfter) {
    graphics::Screen::main()->setScale(scale_);
    if (!options_.tour.empty())
        tourClock_.emplace(PinnedDateClock::forTour(foundation::Clock::current(), options_.paused));
    scene_ = std::make_unique<DesktopScene>(options_, desktopWindow_.size());
    // The X server's times of the pointer's events come as system events.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    input_ = std::make_unique<DesktopInput>(
        scene_->window(), [this](double x, double y) { return desktopWindow_.pointFromWindow(x, y); });
    input_->setShortcuts([this](const SDL_Event& key) { return handleKey(key); });
    compositor_ = std::make_unique<ui::Compositor>(scale_);
    frontCompositor_ = std::make_unique<ui::Compositor>(scale_);
    if (options_.tour.empty()) return;
    std::string error;
    auto tour = Tour::load(options_.tour, &error);
    if (!tour) throw std::runtime_error(error);
    const unsigned long xWindow = desktopWindow_.x11Window();
    if (!xWindow) throw std::runtime_error("a tour plays in an X window (or with --headless)");
    xdotool_ = std::make_unique<XdotoolInput>(xWindow);
    tour_ = std::make_unique<TourPlayer>(std::move(*tour), options_.screens, scale_);
}

DesktopMapHost::~DesktopMapHost() = default;

int DesktopMapHost::run() {
    SDL_StartTextInput();
    char ready[96];
    std::snprintf(ready, sizeof ready, "ready %.0fx%.0f scale %g", desktopWindow_.size().width,
                  desktopWindow_.size().height, scale_);
    log(ready);
    for (bool quit = false; !quit;) {
        // Waits for input briefly while the picture is still, not at all
        // while it changes (presenting waits for the display then).
        SDL_Event event;
        const int wait = frameTimes_.lastSecond(uptime()).frames > 0 ? 1 : 10;
        if (SDL_WaitEventTimeout(&event, wait)) {
            do quit = handle(event) || quit;
            while (SDL_PollEvent(&event));
        }
        const double now = uptime();
        input_->liftDueFingers(now);
        scene_->update(now);
        foundation::RunLoop::main().runPendingTasks();
        drawIfNeeded(now);
        scene_->noteChanges(now);
        if (tour_ && playTour(now)) quit = true;
    }
    log("frames: " + FrameTimes::describe(frameTimes_.all()));
    return status_;
}

bool DesktopMapHost::playTour(double now) {
    TourPlayer::State state = tour_->play(*this, now);
    if (state == TourPlayer::State::Playing && xdotool_->failed()) {
        std::fprintf(stderr, "orvane-desktop: xdotool could not send the tour's input\n");
        status_ = 1;
        return true;
    }
    if (state == TourPlayer::State::Failed) {
        std::fprintf(stderr, "orvane-desktop: the tour stopped at %s\n", tour_->failure().c_str());
        status_ = 1;
    }
    return state != TourPlayer::State::Playing;
}

// The tour's input, as X events to the window: the right button held is
// the debug menu's two fingers, as a user gives them.
void DesktopMapHost::tap(graphics::Point point) {
    xdotool_->click(desktopWindow_.windowFromPoint(point));
    awaitInput(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1);
}

void DesktopMapHost::drag(graphics::Point from, graphics::Point to) {
    xdotool_->drag(desktopWindow_.windowFromPoint(from), desktopWindow_.windowFromPoint(to));
    awaitInput(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1);
}

void DesktopMapHost::hold(graphics::Point point, double seconds) {
    xdotool_->holdRight(desktopWindow_.windowFromPoint(point), seconds);
    awaitInput(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1);
}

void DesktopMapHost::type(const std::string& text) {
    xdotool_->type(text);
    awaitInput(SDL_TEXTINPUT, 0, characterCount(text));
}

void DesktopMapHost::key(const std::string& name) {
    const std::string xName = name == "escape"      ? "Escape"
                              : name == "return"    ? "Return"
                              : name == "backspace" ? "BackSpace"
                                                    : name;
    xdotool_->key(xName);
    awaitInput(SDL_KEYUP, 0, 1);
}

void DesktopMapHost::awaitInput(std::uint32_t type, std::uint8_t button, std::size_t count) {
    awaited_ = {type, button, count};
    inputUnderWay_ = true;
}

// xdotool ending does not mean that its events have reached the window: a
// busy X server hands them on later. The input is handled once the last of
// them (the button's release, the key's, the text typed) has come and been
// handled; the picture counts as changing from then on, until what they
// set off has shown.
bool DesktopMapHost::inputHandled() {
    if (!xdotool_->isDone() || awaited_.count > 0) return false;
    if (std::exchange(inputUnderWay_, false)) lastInputAt_ = uptime();
    return true;
}

void DesktopMapHost::noteAwaitedInput(const SDL_Event& event) {
    if (awaited_.count == 0 || event.type != awaited_.type) return;
    if (event.type == SDL_MOUSEBUTTONUP && event.button.button != awaited_.button) return;
    const std::size_t seen = event.type == SDL_TEXTINPUT ? characterCount(event.text.text) : 1;
    awaited_.count -= std::min(seen, awaited_.count);
}

bool DesktopMapHost::isStill() { return !loadingBeforeFrame_ && tourQuietTurns_ >= kQuietTurns; }

bool DesktopMapHost::handle(const SDL_Event& event) {
    noteAwaitedInput(event);
    if (isInput(event)) lastEventAt_ = uptime();
    switch (event.type) {
    case SDL_QUIT: return true;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) layout();
        return false;
    default: input_->handle(event); return false;
    }
}

bool DesktopMapHost::handleKey(const SDL_Event& event) {
    const double now = uptime();
    WalkPlayback& walk = scene_->walk();
    switch (event.key.keysym.sym) {
    case SDLK_SPACE:
        walk.setPaused(!walk.isPaused(), now);
        log(walk.isPaused() ? "walk paused" : "walk going");
        return true;
    case SDLK_f:
        walk.toggleFast(now);
        log(walk.speed() == 1 ? "walk at normal speed" : "walk four times faster");
        return true;
    case SDLK_r:
        walk.restart(now);
        log("walk started again");
        return true;
    case SDLK_F2:
        overlayDrawnAt_ = overlay_ ? -1 : now - kOverlayInterval;
        if (overlay_) overlay_.reset();
        else overlay_ = std::make_unique<graphics::Context>(kOverlaySize, scale_, true);
        return true;
    case SDLK_F3: scene_->noteWhere(); return true;
    case SDLK_d: scene_->askForDirectionsToTheKitchen(); return true;
    case SDLK_ESCAPE: scene_->goBack(); return true;
    default: return false;
    }
}

void DesktopMapHost::layout() {
    const graphics::Size size = desktopWindow_.size();
    if (desktopWindow_.scale() != scale_) {
        scale_ = desktopWindow_.scale();
        graphics::Screen::main()->setScale(scale_);
        compositor_ = std::make_unique<ui::Compositor>(scale_);
        frontCompositor_ = std::make_unique<ui::Compositor>(scale_);
        if (overlay_) overlay_ = std::make_unique<graphics::Context>(kOverlaySize, scale_, true);
    }
    scene_->resize(size);
    char line[64];
    std::snprintf(line, sizeof line, "resized %.0fx%.0f scale %g", size.width, size.height, scale_);
    log(line);
}

bool DesktopMapHost::drawWindowInFront() {
    const auto front = scene_->windowInFront();
    const bool wasShown = std::exchange(windowInFrontShown_, front != nullptr);
    if (!front) return wasShown;
    const std::size_t drawn = frontCompositor_->framesDrawn();
    frontCompositor_->renderView(*front);
    return !wasShown || frontCompositor_->framesDrawn() > drawn;
}

// What loads is asked before the frame: a tile or a floor plan that is
// there by then is in the frame.
void DesktopMapHost::drawIfNeeded(double now) {
    loadingBeforeFrame_ = scene_->isLoading();
    const auto began = std::chrono::steady_clock::now();
    const std::size_t drawn = compositor_->framesDrawn();
    compositor_->renderView(*scene_->window());
    const bool newFrontFrame = drawWindowInFront();
    const bool newFrame = newFrontFrame || compositor_->framesDrawn() > drawn;
    if (newFrame) {
        frameTimes_.add(now,
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        if (restless_.frameDrawn(now, loadingBeforeFrame_, lastEventAt_, windowLayers())) reportRestlessFrames(now);
        lastFrameAt_ = now;
        drawnSinceStill_ = true;
    }
    quietTurns_ = newFrame || now - lastFrameAt_ < kStillAfter ? 0 : quietTurns_ + 1;
    tourQuietTurns_ =
        newFrame || now - std::max(lastFrameAt_, lastInputAt_) < kTourStillAfter ? 0 : tourQuietTurns_ + 1;
    if (drawnSinceStill_ && !loadingBeforeFrame_ && quietTurns_ >= kQuietTurns) {
        drawnSinceStill_ = false;
        log("still");
    }
    const bool newOverlay = overlay_ && now - overlayDrawnAt_ >= kOverlayInterval;
    if (newOverlay) drawOverlay(now);
    const graphics::Context* cover = windowInFrontShown_ ? frontCompositor_->frame() : nullptr;
    if ((newFrame || newOverlay) && compositor_->frame())
        desktopWindow_.present(*compositor_->frame(), cover, overlay_.get());
}

std::vector<const ui::Layer*> DesktopMapHost::windowLayers() const {
    std::vector<const ui::Layer*> layers{scene_->window()->layer().get()};
    if (const auto front = scene_->windowInFront()) layers.push_back(front->layer().get());
    return layers;
}

// For one who wonders why the window does not come to rest: what was last
// drawn and what animates where no one sees it.
void DesktopMapHost::reportRestlessFrames(double now) {
    std::string animating;
    for (const ui::Layer* layer : windowLayers()) animating += RestlessFramesProbe::describeAnimating(*layer);
    std::fprintf(stderr,
                 "orvane-desktop: frames have come for %.0f s with nothing loading, no input and nothing seen "
                 "moving; last drawn %s; animating unseen:%s\n",
                 restless_.runLength(now), compositor_->lastDamage().description().c_str(),
                 animating.empty() ? " nothing" : animating.c_str());
}

void DesktopMapHost::drawOverlay(double now) {
    overlayDrawnAt_ = now;
    const FrameTimes::Figures figures = frameTimes_.lastSecond(now);
    char text[128];
    std::snprintf(text, sizeof text, "%zu frames/s  median %.2f ms  95th percentile %.2f ms", figures.frames,
                  figures.median, figures.p95);
    overlay_->setFillColor(graphics::Color{0.1, 0.1, 0.12, 1});
    overlay_->fill({{0, 0}, kOverlaySize});
    graphics::TextAttributes attributes;
    attributes.font = graphics::Font::monospacedFont(12);
    attributes.color = graphics::Color::white();
    overlay_->drawText(graphics::AttributedText(text, attributes), {8, 4});
}

} // namespace desktop
