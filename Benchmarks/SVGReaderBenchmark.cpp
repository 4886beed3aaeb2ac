// What reading a floor plan costs: the walk simulator's sample floor and
// synthetic buildings of thousands of rooms, read from bytes into a
// document, and into a document and its layer tree. Reported: bytes and
// elements per second, and the heap the element tree and the layer tree
// take per element (measured with mallinfo2 around one read).

#include "EmbeddedLibs/svgreader/SVGDocument.h"
#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "Platform/Foundation/Data.h"
#include "Samples/FloorPlans/SampleFloorPlan.h"
#include "Samples/FloorPlans/SyntheticBuilding.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstddef>
#include <memory>
#include <string>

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

std::size_t heapInUse() { return mallinfo2().uordblks; }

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

BENCHMARK(BM_SamplePlanDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SamplePlanLayerTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildingDocument)->Args({40, 50})->Args({100, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildingLayerTree)->Args({40, 50})->Args({100, 100})->Unit(benchmark::kMillisecond);

} // namespace
