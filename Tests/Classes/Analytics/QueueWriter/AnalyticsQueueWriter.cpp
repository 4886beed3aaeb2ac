// A process that queues analytics events and starts their upload, then
// waits to be killed: the durability test runs it, kills it with SIGKILL
// while the upload is in flight, and checks that the next run uploads what
// it had queued.
//
//   AnalyticsQueueWriter <store path> <collect URL> <write key> <event count>
//
// Writes "queued\n" to standard output once the events are stored and the
// upload has started.

#include "Classes/Analytics/Collector/KeenClient.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    auto client = std::make_shared<KeenClient>(argv[1]);
    auto config = KeenClientConfig::make("durable", argv[3], std::nullopt);
    if (!config) return 3;
    config->setOrvaneBrokerURL(std::string(argv[2]));
    client->setConfig(config);
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
        const foundation::JSON message = {{"context", {{"timestamp", "2025-06-15T13:03:07Z"}}},
                                          {"payload", {{"label", "event " + std::to_string(i)}}},
                                          {"schema", "s"},
                                          {"collection", "lifecycle"}};
        if (!client->addEvent(message, "lifecycle")) return 4;
    }
    client->uploadWithFinishedBlock();
    std::fputs("queued\n", stdout);
    std::fflush(stdout);
    for (;;) ::pause();
}
