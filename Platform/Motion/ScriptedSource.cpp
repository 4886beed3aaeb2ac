#include "Platform/Motion/ScriptedSource.h"

#include "Platform/Motion/Environment.h"

namespace motion {

namespace {

// How long before its time a reading takes effect: sampling times computed
// as start + k * interval may land a rounding error before the reading's.
constexpr double kLeadTime = 1e-6;

} // namespace

ScriptedSource::ScriptedSource(std::vector<Sample> samples) {
    for (const auto& sample : samples) addSample(sample.time, sample.motion);
}

void ScriptedSource::addSample(double time, const DeviceMotion& motion) {
    replay_.add(time, [motion] { Environment::shared()->setDeviceMotion(motion); });
}

void ScriptedSource::start() { replay_.start(kLeadTime); }

} // namespace motion
