#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Layers/Layer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace uitests {

// " @0.250": a time in seconds as the animation logs show it.
inline std::string at(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, " @%.3f", seconds);
    return text;
}

// A fresh animation engine on a manual clock for each test; the previous
// engine comes back afterwards.
class AnimationTestFixture : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::RunLoop::main().runPendingTasks();
        installed.emplace(engine);
    }
    void TearDown() override {
        installed.reset();
        foundation::RunLoop::main().runPendingTasks();
    }

    // Seconds since the test began.
    double elapsed() { return clock.clock().uptime() - start; }
    void advance(double seconds) { clock->advance(seconds); }

    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::DefaultAnimationEngine> engine = std::make_shared<ui::DefaultAnimationEngine>();
    std::optional<ui::Layer::EngineScope> installed;
    const double start = foundation::Clock::current()->uptime();
};

} // namespace uitests
