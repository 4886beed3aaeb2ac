#pragma once

#include "Classes/Location/OVWalkthrough.h"
#include "EmbeddedLibs/DuzadoveZev/LKConfig.h"
#include "Platform/Foundation/Object.h"

#include <string>

// Measures how accurate a positioning configuration is by replaying a
// recorded walk under it. Holds its own copy of the configuration.
class OVLocationTest : public foundation::Object {
public:
    // Replays per measurement; the engine's random draws differ per replay.
    static constexpr int Replays = 5;
    // What a measurement answers when there was nothing to measure.
    static constexpr double Failed = -1;

    explicit OVLocationTest(const LKConfig& config) : config_(config) {}

    const LKConfig& config() const { return config_; }
    void setConfig(const LKConfig& config) { config_ = config; }

    // The mean, over Replays replays, of each replay's mean positioning
    // error in metres; Failed (and an error logged) when the walk cannot be
    // replayed.
    double testWithWalkthrough(const OVWalkthrough& walkthrough) const;
    // The same for the walkthrough stored as JSON at `path`; Failed (and an
    // error logged) for a file that cannot be read or holds no JSON object.
    double testWithWalkthroughAtPath(const std::string& path) const;

private:
    LKConfig config_;
};
