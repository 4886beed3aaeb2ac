// What reading a floor plan costs: the walk simulator's sample floor and
// synthetic buildings of thousands of rooms, read from bytes into a
// document, and into a document and its layer tree. Reported: bytes and
// elements per second, and the heap the element tree and the layer tree
// keep per element (mallinfo2 around one read, the blocks malloc maps on
// their own included).
//
// And what a big plan costs the host: a building of about 30 MB fetched
// from a loopback server into a map, as the tiled view loads it, and read
// from memory alone; and the wait for a small floor after leaving big ones
// while they were read.
// Reported:
// the longest time the main thread was held at a stretch (a watcher thread
// keeps one task queued on it and times how long it waits), the CPU time
// of the main thread from the request to the completion (which includes
// the run loop's waking every millisecond), the real time, and the peak
// resident memory above what the process held before (the kernel's
// high-water mark, reset before each fetch).

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/MapSurface/OVSVGMap.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "EmbeddedLibs/svgreader/SVGDocument.h"
#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/RunLoop.h"
#include "Samples/EditorService/LoopbackHTTPServer.h"
#include "Samples/FloorPlans/SampleFloorPlan.h"
#include "Samples/FloorPlans/SyntheticBuilding.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

class SilentLog : public SVGLog {
protected:
    void write(const std::string&) override {}
};

std::size_t elementsBelow(const OV_SVGElement& element) {
    std::size_t count = 1;
    for (const auto& child : element.children()) count += elementsBelow(*child);
    return count;
}

std::size_t heapInUse() {
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double mainThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double residentBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":")) return std::strtod(line.c_str() + field.size() + 1, nullptr) * 1024;
    return 0;
}

// The high-water mark starts again from the present resident size.
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

foundation::Data samplePlan() {
    return foundation::Data::fromString(samples::SampleFloorPlan::svg(samples::SampleFloor::standard(), 10));
}

foundation::Data building(int corridors, int roomsPerSide) {
    return foundation::Data::fromString(samples::SyntheticBuilding::svg({corridors, roomsPerSide}));
}

// Reads `plan` once more outside the timing to measure the heap of the
// element tree and of the layer tree, per element.
void reportMemory(benchmark::State& state, const foundation::Data& plan) {
    const std::size_t before = heapInUse();
    auto document = OV_SVGDocument::documentWithData(plan);
    const std::size_t afterDocument = heapInUse();
    document->layerTree();
    const std::size_t afterLayers = heapInUse();
    const auto elements = static_cast<double>(elementsBelow(*document));
    state.counters["elements"] = elements;
    state.counters["elementTreeBytesPerElement"] = static_cast<double>(afterDocument - before) / elements;
    state.counters["layerTreeBytesPerElement"] = static_cast<double>(afterLayers - afterDocument) / elements;
}

void read(benchmark::State& state, const foundation::Data& plan, bool withLayers) {
    SVGLog::Scope quiet(std::make_shared<SilentLog>());
    std::size_t elements = 0;
    for (auto _ : state) {
        auto document = OV_SVGDocument::documentWithData(plan);
        if (withLayers) benchmark::DoNotOptimize(document->layerTree());
        elements = elementsBelow(*document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plan.length()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * elements));
    state.counters["bytes"] = static_cast<double>(plan.length());
    reportMemory(state, plan);
}

void BM_SamplePlanDocument(benchmark::State& state) { read(state, samplePlan(), false); }
void BM_SamplePlanLayerTree(benchmark::State& state) { read(state, samplePlan(), true); }

// 40 corridors of 2 × 50 rooms: 4,000 rooms; 100 × 2 × 100: 20,000.
void BM_BuildingDocument(benchmark::State& state) {
    read(state, building(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))), false);
}
void BM_BuildingLayerTree(benchmark::State& state) {
    read(state, building(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))), true);
}

// Keeps one task queued on the main thread, from a thread of its own, and
// remembers the longest that one waited to run.
class MainThreadWatch {
public:
    MainThreadWatch() : thread_([this] { run(); }) {}
    ~MainThreadWatch() {
        stop_ = true;
        thread_.join();
    }
    MainThreadWatch(const MainThreadWatch&) = delete;
    MainThreadWatch& operator=(const MainThreadWatch&) = delete;

    // Read on the main thread, where the queued tasks write it.
    double longestWait() const { return state_->longest; }

private:
    struct State {
        std::atomic<bool> queued{false};
        double longest = 0; // main thread only
    };

    void run() {
        while (!stop_) {
            if (!state_->queued.exchange(true)) {
                const auto posted = std::chrono::steady_clock::now();
                foundation::RunLoop::main().post([state = state_, posted] {
                    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - posted;
                    state->longest = std::max(state->longest, waited.count());
                    state->queued = false;
                });
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The plan of `rooms` is served by a loopback server; the kit's container
// lies in a temporary directory for the fetch's cache.
class BigPlanFetch {
public:
    explicit BigPlanFetch(const samples::SyntheticBuilding::Options& rooms)
        : directory_(std::filesystem::temp_directory_path() / ("svgreader-benchmark-" + std::to_string(getpid()))),
          manager_(OVEditorRequestManager::create(server_.baseURL())) {
        std::filesystem::create_directories(directory_);
        foundation::Container::setRootPath(directory_.string());
        plan_ = samples::SyntheticBuilding::svg(rooms);
        server_.reply("GET", "/plan.svg", {.body = plan_, .contentType = "image/svg+xml"});
        server_.reply("GET", "/small.svg",
                      {.body = samples::SyntheticBuilding::svg({1, 2}), .contentType = "image/svg+xml"});
    }
    ~BigPlanFetch() {
        foundation::Container::setRootPath("");
        std::filesystem::remove_all(directory_);
    }
    BigPlanFetch(const BigPlanFetch&) = delete;
    BigPlanFetch& operator=(const BigPlanFetch&) = delete;

    std::size_t bytes() const { return plan_.size(); }

    // The map, or nullptr when the fetch failed or took longer than a minute.
    OVSVGMapPtr fetch() {
        OVSVGMapPtr map;
        bool done = false;
        OVSVGMap::requestForMapWithURL(server_.baseURL() + "plan.svg",
                                       [&](const OVSVGMapPtr& fetched, const foundation::ErrorPtr&) {
                                           map = fetched;
                                           done = true;
                                       });
        foundation::RunLoop::main().runUntil([&] { return done; }, std::chrono::minutes(1));
        return map;
    }

    // Asks for the big plan `leaving` times, each time moving on once its
    // bytes have arrived (and its read begun or queued), asking the read
    // to stop when `stops`, as a tiled view that goes does; then asks for a
    // small floor. The seconds from the last switch to the small floor's
    // arrival, or a minute and more when it did not come.
    double switchToSmallFloorAfterLeaving(int leaving, bool stops) {
        std::vector<std::stop_source> reads(static_cast<std::size_t>(leaving));
        const auto finished = std::make_shared<int>(0);
        for (auto& read : reads) {
            bool fetched = false;
            const auto request = OVSVGMap::requestForMapWithURL(
                server_.baseURL() + "plan.svg",
                [finished](const OVSVGMapPtr&, const foundation::ErrorPtr&) { ++*finished; }, read.get_token());
            // Completions run in order: this one runs once the plan went to
            // the reader.
            if (request)
                request->addCompletion([&](const OVResponseObject&, const net::URLResponsePtr&,
                                           const foundation::ErrorPtr&) { fetched = true; });
            foundation::RunLoop::main().runUntil([&] { return fetched; }, std::chrono::minutes(1));
            if (stops) read.request_stop();
        }
        const auto start = std::chrono::steady_clock::now();
        const auto shown = std::make_shared<bool>(false);
        OVSVGMap::requestForMapWithURL(
            server_.baseURL() + "small.svg",
            [shown](const OVSVGMapPtr& map, const foundation::ErrorPtr&) { *shown = map != nullptr; });
        foundation::RunLoop::main().runUntil([&] { return *shown; }, std::chrono::minutes(1));
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
        // Reads not asked to stop end before the next round.
        if (!stops) foundation::RunLoop::main().runUntil([&] { return *finished == leaving; }, std::chrono::minutes(5));
        return *shown ? waited.count() : 60.0;
    }

private:
    std::filesystem::path directory_;
    samples::LoopbackHTTPServer server_;
    OVEditorRequestManager::Scope manager_;
    std::string plan_;
};

// 240 corridors of 2 × 375 rooms, 180,000 rooms: about 30 MB.
void BM_BigPlanFetch(benchmark::State& state) {
    SVGLog::Scope quiet(std::make_shared<SilentLog>());
    BigPlanFetch plan({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    double mainThread = 0, peak = 0, held = 0;
    for (auto _ : state) {
        const double resident = residentBytes("VmRSS");
        resetPeakResident();
        const double start = mainThreadSeconds();
        OVSVGMapPtr map;
        {
            const MainThreadWatch watch;
            map = plan.fetch();
            held = std::max(held, watch.longestWait());
        }
        mainThread += mainThreadSeconds() - start;
        peak = std::max(peak, residentBytes("VmHWM") - resident);
        if (!map || map->groups().empty()) state.SkipWithError("the plan did not arrive");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plan.bytes()));
    state.counters["bytes"] = static_cast<double>(plan.bytes());
    state.counters["mainThreadHeldSeconds"] = held;
    state.counters["mainThreadSeconds"] = mainThread / static_cast<double>(state.iterations());
    state.counters["peakResidentBytes"] = peak;
    state.counters["peakResidentPerPlanByte"] = peak / static_cast<double>(plan.bytes());
}

// Leaving 1 or 7 floors of 30 MB while their plans are read, then a small
// floor: how long it waits, and the peak resident memory of the run, with
// the left plans' reads asked to stop (1) and, for comparison, without (0).
void BM_SmallFloorAfterLeavingBigPlans(benchmark::State& state) {
    SVGLog::Scope quiet(std::make_shared<SilentLog>());
    BigPlanFetch plan({240, 375});
    double waited = 0, peak = 0;
    for (auto _ : state) {
        const double resident = residentBytes("VmRSS");
        resetPeakResident();
        waited = std::max(waited,
                          plan.switchToSmallFloorAfterLeaving(static_cast<int>(state.range(0)), state.range(1) != 0));
        peak = std::max(peak, residentBytes("VmHWM") - resident);
    }
    state.counters["smallFloorWaitSeconds"] = waited;
    state.counters["peakResidentBytes"] = peak;
}

// The same plan read from bytes already in memory into a map, on this
// thread: the peak resident memory of the read above what the process held
// before, and what the map keeps, per byte of the plan (free heap given
// back to the system first).
void BM_BigPlanRead(benchmark::State& state) {
    SVGLog::Scope quiet(std::make_shared<SilentLog>());
    const auto plan = building(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double peak = 0, kept = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double resident = residentBytes("VmRSS");
        resetPeakResident();
        const auto map = OVSVGMap::mapWithSVGData(plan);
        peak = std::max(peak, residentBytes("VmHWM") - resident);
        malloc_trim(0);
        kept = residentBytes("VmRSS") - resident;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plan.length()));
    state.counters["peakResidentPerPlanByte"] = peak / static_cast<double>(plan.length());
    state.counters["keptResidentPerPlanByte"] = kept / static_cast<double>(plan.length());
}

BENCHMARK(BM_SamplePlanDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SamplePlanLayerTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildingDocument)->Args({40, 50})->Args({100, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildingLayerTree)->Args({40, 50})->Args({100, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigPlanFetch)->Args({240, 375})->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigPlanRead)->Args({240, 375})->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallFloorAfterLeavingBigPlans)
    ->Args({1, 1})
    ->Args({7, 1})
    ->Args({1, 0})
    ->Args({7, 0})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
