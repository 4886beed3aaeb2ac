// The entry point of the benchmark program: the console report as usual,
// then, for every case that runs on both the kit's solver and on kiwi, the
// two times and their ratio side by side (the medians when repeated), so
// that each figure stands beside its yardstick. The allocator is set up so
// that no case's time depends on the cases before it.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kKitTag = "<KitSolver>";
constexpr const char* kKiwiTag = "<KiwiSolver>";

class PairingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) collect(run);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        printPairs();
    }

private:
    struct Pair {
        double kit = -1, kiwi = -1;
        std::string unit;
    };

    // Single runs, or the median of repeated ones.
    void collect(const Run& run) {
        if (run.error_occurred) return;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single) return;
        std::string name = run.run_name.function_name;
        double Pair::*side = nullptr;
        for (const auto& [tag, member] : {std::pair{kKitTag, &Pair::kit}, std::pair{kKiwiTag, &Pair::kiwi}}) {
            if (const auto at = name.find(tag); at != std::string::npos) {
                name.erase(at, std::string(tag).size());
                side = member;
            }
        }
        if (!side) return;
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        Pair& pair = pairs_[name];
        pair.*side = run.GetAdjustedRealTime();
        pair.unit = benchmark::GetTimeUnitString(run.time_unit);
    }

    void printPairs() const {
        bool header = false;
        for (const auto& [name, pair] : pairs_) {
            if (pair.kit < 0 || pair.kiwi < 0) continue;
            if (!header) {
                std::printf("\nThe kit's solver beside kiwi (a ratio below 1: the kit is faster)\n");
                std::printf("%-36s %14s %14s %8s\n", "Case", "Kit", "kiwi", "Ratio");
                header = true;
            }
            std::printf("%-36s %11.3f %-2s %11.3f %-2s %8.2f\n", name.c_str(), pair.kit, pair.unit.c_str(), pair.kiwi,
                        pair.unit.c_str(), pair.kit / pair.kiwi);
        }
    }

    std::map<std::string, Pair> pairs_;
};

} // namespace

int main(int argc, char** argv) {
    // glibc raises its thresholds for mapping and trimming memory after the
    // first large blocks are freed, so a case that runs after a large one
    // allocates faster than the same case run first. Fixed thresholds make
    // every case meet the allocator in the same state, whatever ran before.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PairingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
