// Runs every fuzz target over its committed corpus: the seeds, and every
// input that once crashed or hung a target.

#include "Tests/Fuzz/FuzzTarget.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fuzzing {

// Targets add themselves from static constructors in their own source files, whose order is
// unspecified, so the map is a local static, built by whichever call comes first.
std::map<std::string, Entry>& registeredTargets() {
    static std::map<std::string, Entry> targets;
    return targets;
}

namespace {

std::vector<std::string> targetNames() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : registeredTargets()) names.push_back(name);
    return names;
}

// Stream buffer iterators keep white space and line ends, so a target gets the exact bytes; a file
// that can't be opened reads as empty.
std::vector<std::uint8_t> contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class FuzzCorpus : public testing::TestWithParam<std::string> {};

TEST_P(FuzzCorpus, EveryInputRunsClean) {
    const std::filesystem::path directory = std::filesystem::path(ORVANE_FUZZ_CORPUS_DIR) / GetParam();
    ASSERT_TRUE(std::filesystem::is_directory(directory)) << "no corpus at " << directory;
    std::size_t inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (!entry.is_regular_file()) continue;
        // Shown with the output of a replay that crashes.
        std::printf("replaying %s\n", entry.path().filename().c_str());
        // A broken promise aborts, and abort need not flush stdio, so an unflushed name could be
        // lost.
        std::fflush(stdout);
        const auto bytes = contentsOf(entry.path());
        // The target's result is ignored: failure shows as an abort, which ends the whole test
        // program. An empty file may pass a null pointer with size 0.
        registeredTargets().at(GetParam())(bytes.data(), bytes.size());
        ++inputs;
    }
    EXPECT_GT(inputs, 0u) << "an empty corpus replays nothing";
}

// GoogleTest evaluates the names when it is initialised in main, after the static registrations.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, testing::ValuesIn(targetNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace

} // namespace fuzzing
