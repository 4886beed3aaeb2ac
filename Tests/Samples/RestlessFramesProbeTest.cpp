#include "Samples/DesktopHost/RestlessFramesProbe.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Animation/BasicAnimation.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Layers/Layer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using desktop::RestlessFramesProbe;
using graphics::Rect;
using ui::LayerPtr;

constexpr double kStillAfter = 0.25;
constexpr double kFrame = 1.0 / 60;

class RestlessFrames : public ::testing::Test {
protected:
    static LayerPtr layerAt(const Rect& frame) {
        auto layer = std::make_shared<ui::Layer>();
        layer->setFrame(frame);
        return layer;
    }
    // A pulse that goes on for ever, as the user's dot has.
    static void pulse(ui::Layer& layer) {
        auto animation = std::make_shared<ui::BasicAnimation>("opacity");
        animation->setFromValue(1.0);
        animation->setToValue(0.2);
        animation->setDuration(1);
        animation->setAutoreverses(true);
        animation->setRepeatCount(ui::RepeatForever);
        layer.addAnimation(animation, "pulse");
    }
    // Frames at 60 a second for `seconds`, each with something under way
    // when `underWay` says so at its time since the first, and input before
    // each one when `input`; how often the probe told.
    int framesFor(
        double seconds, const std::function<bool(double)>& underWay = [](double) { return false; },
        bool input = false) {
        int told = 0;
        for (double at = 0; at < seconds; at += kFrame) {
            clock->advance(kFrame);
            const double now = clock->uptime();
            if (input) lastInput = now;
            if (probe.frameDrawn(now, underWay(at), lastInput, {window.get()})) ++told;
        }
        return told;
    }

    foundation::ManualClock::Scope clock;
    ui::Layer::EngineScope engine{std::make_shared<ui::DefaultAnimationEngine>()};
    LayerPtr window = layerAt({0, 0, 400, 300});
    RestlessFramesProbe probe{kStillAfter};
    double lastInput = -1e9;
};

// Frames that keep coming while the user sees something move say nothing
// however long they last: a dot that pulses, a layer that fades out. While
// nothing the user sees moves, they are told once a run: for an animation
// of a layer hidden, under a transparent one or off the window, or for
// none at all.
TEST_F(RestlessFrames, FramesAreToldOnlyWhenNothingSeenMoves) {
    struct Case {
        std::string name;
        std::function<void(ui::Layer& window)> build;
        int told; // over 12 s of frames
    };
    const std::vector<Case> cases{
        {"a dot that pulses",
         [](ui::Layer& w) {
             w.addSublayer(layerAt({100, 100, 16, 16})), pulse(*w.sublayers()[0]);
         },
         0},
        {"a layer that fades out",
         [](ui::Layer& w) {
             const auto fading = layerAt({10, 10, 50, 50});
             fading->setOpacity(0);
             pulse(*fading);
             w.addSublayer(fading);
         },
         0},
        {"a hidden layer that animates",
         [](ui::Layer& w) {
             const auto hidden = layerAt({100, 100, 80, 80});
             hidden->setHidden(true);
             pulse(*hidden);
             w.addSublayer(hidden);
         },
         1},
        {"a layer under a transparent one",
         [](ui::Layer& w) {
             const auto clear = layerAt({0, 0, 200, 200});
             clear->setOpacity(0);
             const auto under = layerAt({10, 10, 16, 16});
             pulse(*under);
             clear->addSublayer(under);
             w.addSublayer(clear);
         },
         1},
        {"a layer off the window",
         [](ui::Layer& w) {
             const auto away = layerAt({500, 100, 16, 16});
             pulse(*away);
             w.addSublayer(away);
         },
         1},
        {"nothing animating", [](ui::Layer&) {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window = layerAt({0, 0, 400, 300});
        probe = RestlessFramesProbe(kStillAfter);
        c.build(*window);
        EXPECT_EQ(framesFor(12), c.told);
        EXPECT_EQ(RestlessFramesProbe::seenAnimating(*window), c.told == 0);
    }
}

// Frames have a reason while what they wait for is under way and while
// input comes; a run without one is told when it has lasted ReportAfter
// seconds, once, and again after frames have stopped for a while.
TEST_F(RestlessFrames, ARunWithoutAReasonIsToldOnceWhenItHasLastedLongEnough) {
    EXPECT_EQ(framesFor(12, [](double) { return true; }), 0) << "loading";
    EXPECT_EQ(framesFor(
                  12, [](double) { return false; }, true),
              0)
        << "input";
    // Input stands for the frames up to kStillAfter after it: a pause as long.
    clock->advance(kStillAfter);
    const double start = clock->uptime();
    EXPECT_EQ(framesFor(RestlessFramesProbe::ReportAfter - 0.1), 0) << "not long enough yet";
    EXPECT_EQ(framesFor(0.2), 1);
    EXPECT_NEAR(probe.runLength(clock->uptime()), clock->uptime() - start - 0.05, 0.05);
    EXPECT_EQ(framesFor(30), 0) << "once a run";
    // Loading for a moment begins a new run.
    EXPECT_EQ(framesFor(RestlessFramesProbe::ReportAfter + 0.2, [](double at) { return at < 0.3; }), 0);
    EXPECT_EQ(framesFor(0.2), 1);
    // So does a pause without frames.
    clock->advance(kStillAfter);
    EXPECT_EQ(framesFor(RestlessFramesProbe::ReportAfter - 0.1), 0);
    EXPECT_EQ(framesFor(0.2), 1);
}

} // namespace
