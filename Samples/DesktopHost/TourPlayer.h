#pragma once

#include "Platform/Graphics/Point.h"
#include "Samples/DesktopHost/DesktopScene.h"
#include "Samples/DesktopHost/Tour.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace desktop {

// What a tour acts through: the scene, and the input of the host playing
// it (synthetic touches headless, real X events in the window).
class TourStage {
public:
    virtual ~TourStage() = default;
    virtual DesktopScene& scene() = 0;
    virtual void tap(graphics::Point point) = 0;
    virtual void drag(graphics::Point from, graphics::Point to) = 0;
    // Two fingers held still at `point` for `seconds`.
    virtual void hold(graphics::Point point, double seconds) = 0;
    virtual void type(const std::string& text) = 0;
    // "escape", "return", "backspace" or "d".
    virtual void key(const std::string& name) = 0;
    // Whether the input given last has been handled.
    virtual bool inputHandled() = 0;
    // Whether a text field of the key window has the keyboard (is first responder).
    virtual bool isTyping() = 0;
    // Whether no frame has been drawn for a while.
    virtual bool isStill() = 0;
    // Whether the picture waits for something under way (DesktopScene::isLoading).
    virtual bool isLoading() = 0;
};

// Plays a tour on a stage a turn at a time, in the host's loop: each turn
// goes on with the current step as far as it can without waiting. A step
// that names something waits for it to be shown, and a tapped placemark
// for its sheet; typing (and return or backspace) waits for a text field
// to have the keyboard; a shot waits until the picture is still and
// nothing loads, then writes
// <screens>/<name>.png. A step that cannot go on for StepTimeout seconds in
// which nothing loaded fails the tour.
class TourPlayer {
public:
    static constexpr double StepTimeout = 20;
    enum class State { Playing, Finished, Failed };

    TourPlayer(Tour tour, std::filesystem::path screens, double scale);

    State play(TourStage& stage, double uptime);
    State state() const { return state_; }
    // "line N: <why>" once the tour failed.
    const std::string& failure() const { return failure_; }
    // The pictures written, in order.
    const std::vector<std::filesystem::path>& shots() const { return shots_; }

private:
    // Whether the step is done.
    bool perform(TourStage& stage, const TourStep& step, double uptime);
    bool act(TourStage& stage, const TourStep& step);
    bool shoot(TourStage& stage, const TourStep& step);
    void fail(const TourStep& step, const std::string& why);
    std::string waitingFor(const TourStep& step) const;
    // Whether the step's keys go to a text field (typing, return, backspace).
    static bool needsKeyboard(const TourStep& step);

    Tour tour_;
    std::filesystem::path screens_;
    double scale_;
    std::size_t next_ = 0;
    // When the current step began (-1: not yet), whether its input went.
    double stepBegan_ = -1;
    bool acted_ = false;
    // Seconds the current step waited while nothing loaded; the last turn's uptime.
    double waited_ = 0;
    double lastTurn_ = -1;
    State state_ = State::Playing;
    std::string failure_;
    std::vector<std::filesystem::path> shots_;
};

} // namespace desktop
