/*
 * Shows that queued events outlive the process that queued them. A separate writer program fills a
 * store and starts an upload that the server holds back; once its request has arrived the writer
 * is killed, and a client in the test process opens the same file and delivers the events. The
 * order matters: killing earlier would miss the upload in flight, and the store is opened here
 * only after the writer has been reaped.
 */
#include "Classes/Analytics/Collector/KeenClient.h"
#include "Platform/Foundation/RunLoop.h"
#include "Samples/EditorService/AnalyticsCollectorEndpoint.h"
#include "Samples/EditorService/Gate.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <string>

namespace {

// Starts the queue writer with its standard output on a pipe.
pid_t startWriter(const std::vector<std::string>& arguments, int& output) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    std::vector<char*> argv;
    std::string program = ANALYTICS_QUEUE_WRITER;
    argv.push_back(program.data());
    // argv only holds pointers into program and copies, so both have to stay unchanged until the
    // child has called execv. The copies are there because execv takes pointers to non-const
    // characters.
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // With the parent's write end closed above, a writer that dies ends the pipe, and readLine
    // sees end of file instead of waiting.
    output = fds[0];
    return child;
}

// Reads until `line` arrives, for up to 10 s of real time.
bool readLine(int fd, const std::string& line) {
    std::string received;
    // A line can arrive split over several reads, so the search runs over everything received so
    // far.
    while (received.find(line) == std::string::npos) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 10'000) <= 0) return false;
        char buffer[256];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) return false;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    return true;
}

TEST(AnalyticsEventQueueDurability, EventsOfAProcessKilledDuringItsUploadAreUploadedByTheNextRun) {
    testsupport::TemporaryDirectory directory;
    const auto store = directory.file("Library/Analytics/events.sqlite");
    testsupport::TestHTTPServer server;
    samples::AnalyticsCollectorEndpoint collector{server};
    const auto url = collector.baseURL() + samples::AnalyticsCollectorEndpoint::kCollectPath;
    const auto writeKey = "Bearer " + collector.issueToken("venue-1");

    // The first run's upload is held, so that the process dies with it in
    // flight.
    auto held = std::make_shared<samples::Gate>();
    server.on("POST", samples::AnalyticsCollectorEndpoint::kCollectPath, [held](const testsupport::RecordedRequest&) {
        testsupport::Reply reply;
        reply.holdUntil = held;
        reply.status = 503;
        return reply;
    });
    int output = -1;
    const pid_t writer = startWriter({store, url, writeKey, "3"}, output);
    ASSERT_GT(writer, 0);
    // Kept in a variable and asserted only after the kill and waitpid, since an early return here
    // would leave the writer running.
    const bool queued = readLine(output, "queued\n");
    ::close(output);
    if (queued) server.waitForRequests(1);
    ::kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(queued);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    held->open();

    // The next run, answered by the collector.
    samples::AnalyticsCollectorEndpoint nextCollector{server};
    auto client = std::make_shared<KeenClient>(store);
    auto config = KeenClientConfig::make("durable", "Bearer " + nextCollector.issueToken("venue-1"), std::nullopt);
    config->setOrvaneBrokerURL(url);
    client->setConfig(config);
    client->setMaxEventUploadAttempts(5);
    ASSERT_EQ(client->queuedEventCount(), 3u);
    bool finished = false;
    client->uploadWithFinishedBlock([&] { finished = true; });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return finished; }));

    std::set<std::string> labels;
    // Compared as a set, so the order of delivery does not matter.
    for (const auto& event : nextCollector.events()) labels.insert(event["payload"]["label"].get<std::string>());
    EXPECT_EQ(labels, (std::set<std::string>{"event 0", "event 1", "event 2"}));
    EXPECT_EQ(client->queuedEventCount(), 0u);
}

} // namespace
