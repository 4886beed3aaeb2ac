// What a log call costs its caller: formatting and one hand-off to the log
// queue when some installed logger keeps the record, and only that question
// when none does.

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Logging/OVLogger.h"
#include "Platform/Foundation/Format.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_FormatWithObjects(benchmark::State& state) {
    std::string name = "Level 2";
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            foundation::stringWithFormat("map %@ at zoom %.2f has %lu placemarks", name, 19.5, std::size_t{42}));
    }
}
BENCHMARK(BM_FormatWithObjects);

// Global level OFF: no installed logger keeps a DEBUG record, which is
// therefore not even formatted.
void BM_SuppressedLogCall(benchmark::State& state) {
    OVLog::setLogLevel(OVLogLevelOff);
    for (auto _ : state) OVLogDebug("position %d, %d on %@", 10, 20, "map");
    OVLog::loggers(); // drain the queue before the next benchmark
}
BENCHMARK(BM_SuppressedLogCall);

// The in-memory ring keeps every record whatever the level.
void BM_LogCallIntoRing(benchmark::State& state) {
    auto ring = OVLogger::shared();
    OVLog::addLogger(ring);
    for (auto _ : state) OVLogDebug("position %d, %d on %@", 10, 20, "map");
    OVLog::removeLogger(ring);
}
BENCHMARK(BM_LogCallIntoRing);

void BM_ReadRingOf2000(benchmark::State& state) {
    auto ring = std::make_shared<OVLogger>();
    for (int i = 0; i < 2000; ++i)
        ring->logMessage(
            std::make_shared<OVLogMessage>("m", 1, foundation::Date(i % 97), std::nullopt, nullptr, "f.cpp", "f", 1));
    OVLog::setLogLevel(OVLogLevelVerbose);
    for (auto _ : state) benchmark::DoNotOptimize(ring->logs());
    OVLog::setLogLevel(OVLogLevelOff);
}
BENCHMARK(BM_ReadRingOf2000);

} // namespace
