#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Layers/Compositor.h"
#include "Samples/DesktopHost/DesktopInput.h"
#include "Samples/DesktopHost/DesktopScene.h"
#include "Samples/DesktopHost/DesktopWindow.h"
#include "Samples/DesktopHost/FrameTimes.h"
#include "Samples/DesktopHost/PinnedDateClock.h"
#include "Samples/DesktopHost/RestlessFramesProbe.h"
#include "Samples/DesktopHost/TourPlayer.h"
#include "Samples/DesktopHost/XdotoolInput.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

union SDL_Event;

namespace desktop {

// The kit in a real window: the desktop scene (the kit's map screen on the
// sample location, the sample walk replayed on the real clock, the sample
// tag server's tags) with mouse and keyboard as touches and typing
// (DesktopInput).
//
// The window redraws from the layer tree only when something changed or an
// animation runs, in step with the display. Keys, while no responder holds
// the keyboard (a text field taking typing, the kit's screen waiting for a
// route it asked for): space pauses the walk, F makes it four times faster
// (or normal again), R starts it again, D asks for directions to the
// kitchen, F2 shows the frame times, F3 notes where the placemarks, the
// floor control's rows, a placemark sheet's Directions button and the
// directions assistant's buttons (once its sheet has come to rest) are,
// Escape goes back (closes the floor list, a presented screen, a list pushed
// in the search sheet, the sheet, or the selection). A placemark sheet's
// Directions button puts the kit's screen into directions mode, from where
// the user is.
//
// With a tour, the host plays it in the window with real X input (xdotool),
// writes its shots and ends with it: status 1, after saying why, when it
// stops short.
//
// Besides the scene's lines it logs "ready", "resized <width>x<height>
// scale <scale>", "still" when frames stop coming after some were drawn
// and nothing the picture waits for is under way (DesktopScene::isLoading),
// and the walk's keys. A window that never comes to rest for no reason its
// user sees (RestlessFramesProbe) is told on standard error, with what
// animates unseen.
//
// SDL must be initialised with its video subsystem. Main thread.
class DesktopMapHost : private TourStage {
public:
    // Throws std::runtime_error when the window cannot be opened.
    explicit DesktopMapHost(HostOptions options);
    ~DesktopMapHost() override;
    DesktopMapHost(const DesktopMapHost&) = delete;
    DesktopMapHost& operator=(const DesktopMapHost&) = delete;

    // Runs until the window is closed; answers the process's exit status.
    int run();
    const FrameTimes& frameTimes() const { return frameTimes_; }

private:
    void log(const std::string& line) { scene_->log(line); }
    void layout();
    // Answers whether to quit.
    bool handle(const SDL_Event& event);
    bool handleKey(const SDL_Event& event);
    // Draws the window in front; whether a new frame of it is to be shown.
    bool drawWindowInFront();
    void drawIfNeeded(double uptime);
    void drawOverlay(double uptime);
    // The root layers of the scene's window and the window in front, if any.
    std::vector<const ui::Layer*> windowLayers() const;
    void reportRestlessFrames(double uptime);
    // Plays the tour on; whether it has ended (and with it the host).
    bool playTour(double uptime);

    DesktopScene& scene() override { return *scene_; }
    void tap(graphics::Point point) override;
    void drag(graphics::Point from, graphics::Point to) override;
    void hold(graphics::Point point, double seconds) override;
    void type(const std::string& text) override;
    void key(const std::string& name) override;
    bool inputHandled() override;
    bool isTyping() override { return input_->isTyping(); }
    bool isStill() override;
    // The tour's input ends with `count` events of `type` (of `button`, for a button's).
    void awaitInput(std::uint32_t type, std::uint8_t button, std::size_t count);
    void noteAwaitedInput(const SDL_Event& event);
    bool isLoading() override { return scene_->isLoading(); }

    HostOptions options_;
    DesktopWindow desktopWindow_;
    double scale_;
    // A tour's clock: the real one, with the tour's date while the walk is paused.
    std::optional<foundation::Clock::Scope> tourClock_;
    std::unique_ptr<DesktopScene> scene_;
    std::unique_ptr<DesktopInput> input_;
    std::unique_ptr<ui::Compositor> compositor_;
    std::unique_ptr<ui::Compositor> frontCompositor_;
    bool windowInFrontShown_ = false;
    FrameTimes frameTimes_;
    std::unique_ptr<graphics::Context> overlay_;
    double overlayDrawnAt_ = -1;
    double lastFrameAt_ = 0;
    // Whether the picture waited for something under way (DesktopScene::isLoading) as the last frame began.
    bool loadingBeforeFrame_ = false;
    bool drawnSinceStill_ = false;
    // Turns in a row that drew nothing after no frame for kStillAfter (for
    // a tour: no frame and no input for kTourStillAfter).
    int quietTurns_ = 0;
    int tourQuietTurns_ = 0;
    RestlessFramesProbe restless_;
    // When the user last gave input.
    double lastEventAt_ = -1e9;
    std::unique_ptr<TourPlayer> tour_;
    std::unique_ptr<XdotoolInput> xdotool_;
    double lastInputAt_ = 0;
    bool inputUnderWay_ = false;
    // The tour's input events the window has yet to see.
    struct AwaitedInput {
        std::uint32_t type = 0;
        std::uint8_t button = 0;
        std::size_t count = 0;
    } awaited_;
    int status_ = 0;
};

} // namespace desktop
