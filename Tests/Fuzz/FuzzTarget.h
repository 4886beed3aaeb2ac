#pragma once

// Declares a fuzz target's entry point:
//
//   ORVANE_FUZZ_TARGET(PropertyList) { ...use data, size...; return 0; }
//
// In the libFuzzer build (ORVANE_LIBFUZZER) this is LLVMFuzzerTestOneInput
// and every target is its own program. Otherwise the targets are linked
// into one test program that replays each target's corpus
// (Tests/Fuzz/corpus/<name>/), so every input that once crashed or hung is
// run by the ordinary tests.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace fuzzing {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

// Targets by name, for the corpus replay.
std::map<std::string, Entry>& registeredTargets();

struct Registration {
    Registration(const char* name, Entry entry) { registeredTargets().emplace(name, entry); }
};

// A broken promise of a decoder is a fault like a crash: it aborts, so that
// libFuzzer keeps the input and the corpus replay fails on it.
inline void check(bool condition, const char* promise) {
    if (condition) return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

} // namespace fuzzing

#ifdef ORVANE_LIBFUZZER
#define ORVANE_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
#else
#define ORVANE_FUZZ_TARGET(name)                                                                                       \
    static int name##FuzzEntry(const std::uint8_t* data, std::size_t size);                                            \
    static const fuzzing::Registration name##FuzzRegistration(#name, &name##FuzzEntry);                                \
    static int name##FuzzEntry(const std::uint8_t* data, std::size_t size)
#endif
