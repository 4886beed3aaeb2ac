// libFuzzer target for the analytics event queue opened on a damaged file:
// any bytes on disk either open as a queue or are moved aside unchanged
// while a new queue starts. Either way the queue then takes an event and
// offers it for upload.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/AnalyticsQueueFileFuzz -max_total_time=60 build/fuzz/corpus/AnalyticsQueueFile
//       Tests/Fuzz/corpus/AnalyticsQueueFile

#include "Classes/Analytics/Collector/KeenEventStore.h"
#include "Platform/Foundation/Data.h"
#include "Tests/Fuzz/FuzzTarget.h"
#include "Tests/Fuzz/ScratchDirectory.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

using fuzzing::check;

namespace {

namespace fs = std::filesystem;

const fuzzing::ScratchDirectory& scratch() {
    static const fuzzing::ScratchDirectory directory("queue");
    return directory;
}

// The database files that damaged queues were moved to.
std::vector<fs::path> movedAside() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(scratch().path())) {
        const auto name = entry.path().filename().string();
        if (name.rfind("events.unreadable-", 0) == 0 && entry.path().extension() == ".sqlite")
            found.push_back(entry.path());
    }
    return found;
}

} // namespace

ORVANE_FUZZ_TARGET(AnalyticsQueueFile) {
    scratch().empty();
    const fs::path path = scratch().path() / "events.sqlite";
    const foundation::Data bytes(data, size);
    check(bytes.writeToFile(path.string(), false), "the fuzz input is written");

    KeenEventStore store(path.string());
    check(store.isOpen(), "a queue opens on any bytes");
    const auto aside = movedAside();
    check(aside.size() <= 1, "at most one file is moved aside");
    if (!aside.empty())
        check(foundation::Data::contentsOfFile(aside[0].string()) == bytes, "the moved file keeps its bytes");
    store.all("p");

    const std::string event = "{\"fuzz\":true}";
    check(store.add("p", "c", "u", event) >= 0, "the queue takes an event");
    const auto taken = store.takeForUpload("p", "u", 1000);
    check(std::any_of(taken.begin(), taken.end(), [&](const auto& stored) { return stored.event == event; }),
          "the event taken is offered for upload");
    return 0;
}
