/*
 * Runs the simulated location provider against a local HTTP server and a manually advanced clock,
 * and checks what reaches its delegate. The fixture first points the REST client at the server; a
 * test then scripts the replies, starts the provider, which sends its first request without
 * waiting for an interval, and moves from poll to poll. Two kinds of time are in play: poll
 * intervals pass only when the clock is advanced, while replies arrive in real time and have to be
 * waited for. Work queued on the main run loop happens only when a test pumps it or waits on it.
 */
#include "Classes/Location/OVSimulatedLocationProvider.h"

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using foundation::JSON;
using foundation::ManualClock;
using foundation::RunLoop;

namespace {

const char* const kPath = "/api/devices/simulated_location";

class Delegate : public OVLocationProviderDelegate {
public:
    std::vector<OVLocationPtr> locations;
    std::vector<foundation::ErrorPtr> errors;
    void locationProvider(OVLocationProvider&, const OVLocationPtr& location) override {
        locations.push_back(location);
    }
    void locationProvider(OVLocationProvider&, const foundation::ErrorPtr& error) override { errors.push_back(error); }
};

class SimulatedLocationProviderTest : public ::testing::Test {
protected:
    // The members below are built before this body runs, so the server already has a base URL and
    // the scope can already put the earlier client back.
    SimulatedLocationProviderTest() {
        OVEditorRequestManager::setManager(OVEditorRequestManager::create(server.baseURL()));
    }
    ~SimulatedLocationProviderTest() override {
        // A test may fail before start(), hence the null check. The last pump runs what shutdown
        // left queued while the clock, server and client still exist, because members are
        // destroyed only after this body.
        if (provider) provider->shutdown();
        provider.reset();
        pump();
    }
    static void pump() { RunLoop::main().runPendingTasks(); }

    // Replies must be scripted before this call, since creation already leads to the first
    // request. The data is empty; only its key matters, as "app-1" returns in the request's appid
    // and as the parent of each map key.
    void start() {
        provider = OVSimulatedLocationProvider::create(
            OVClientLocationData::detachedDataWithJSON(JSON::object(), OVEditorKey::keyWithIdentifier("app-1")),
            delegate);
    }
    // Waits (in real time) for the reply to the request in flight, if it
    // has not come yet.
    void awaitReply() {
        // The provider gives up its operation once the reply is handled, so a null operation means
        // the delegate has been told. It also holds when nothing was sent, so it proves no request
        // by itself.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return !provider->operation(); }));
    }
    // Lets the poll interval pass and answers the request it sends.
    void nextPoll() {
        // Advancing the clock only makes the poll due; the pump sends it. Without the pump there
        // would be no operation yet and awaitReply() would return at once.
        time->advance(OVSimulatedLocationProvider::PollInterval);
        pump();
        awaitReply();
    }

    ManualClock::Scope time;
    testsupport::TestHTTPServer server;
    // The REST client the fixture installs; the one before comes back after.
    OVEditorRequestManager::Scope client;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    OVSimulatedLocationProviderPtr provider;
};

TEST_F(SimulatedLocationProviderTest, DeliversEachReplyAsANewLocationAndPollsAgain) {
    // An answer the HTTP cache could keep must not stop the polls reaching
    // the server.
    server.reply("GET", kPath,
                 testsupport::Reply{.headers = {{"Cache-Control", "max-age=3600"}},
                                    .body = R"({"x": 12.5, "y": 40.25, "map_id": 17})"});
    start();
    EXPECT_EQ(provider->type(), OVLocationProviderTypeSimulated);
    awaitReply();
    ASSERT_EQ(delegate->locations.size(), 1u);
    const OVLocationPtr first = delegate->locations[0];
    // The reply carries the map as the number 17; the key holds it as text.
    EXPECT_EQ(first->mapKey()->identifier(), "17");
    ASSERT_TRUE(first->mapKey()->parent());
    EXPECT_EQ(first->mapKey()->parent()->identifier(), "app-1");
    EXPECT_EQ(first->point(), (graphics::Point{12.5, 40.25}));
    EXPECT_EQ(first->accuracy(), 0);
    EXPECT_EQ(first->providerType(), OVLocationProviderTypeSimulated);
    EXPECT_EQ(first->provider(), provider);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].query, "appid=app-1");

    nextPoll();
    EXPECT_EQ(server.requestCount(), 2u);
    ASSERT_EQ(delegate->locations.size(), 2u);
    // Compares the pointers, not the contents: an unchanged position must still be delivered as a
    // fresh object.
    EXPECT_NE(delegate->locations[1], first) << "the same answer, a new location";
    EXPECT_EQ(delegate->locations[1]->point(), first->point());
    EXPECT_TRUE(delegate->errors.empty());
}

TEST_F(SimulatedLocationProviderTest, NotFoundIsRetriedEveryPollIntervalWithoutErrors) {
    server.reply("GET", kPath, testsupport::Reply{.status = 404, .body = R"({"detail": "Not found."})"});
    start();
    awaitReply();
    // Counting starts at 2 because start() has already sent the first request.
    for (std::size_t request = 2; request <= 4; ++request) {
        // Stops 0.1 short of the interval and then adds the 0.1, so both sides of the limit are
        // checked and a poll that comes early is noticed.
        time->advance(OVSimulatedLocationProvider::PollInterval - 0.1);
        pump();
        EXPECT_FALSE(provider->operation()) << "not before the interval has passed";
        time->advance(0.1);
        pump();
        awaitReply();
        EXPECT_EQ(server.requestCount(), request);
    }
    EXPECT_TRUE(delegate->errors.empty());
    EXPECT_TRUE(delegate->locations.empty());
}

// Failures other than 404, and answers that are not an object, are
// reported once per attempt. (Answers of 500 and more are first resent by
// the REST client itself; the provider hears only the last.)
TEST_F(SimulatedLocationProviderTest, OtherFailuresAreReportedOncePerAttempt) {
    // One reply per attempt: a 400 gives the first error, a JSON array the second, and the empty
    // object counts as a valid answer.
    server.replySequence("GET", kPath,
                         {testsupport::Reply{.status = 400, .body = R"({"detail": "Bad request."})"},
                          testsupport::Reply{.body = "[1, 2]"}, testsupport::Reply{.body = "{}"}});
    start();
    awaitReply();
    EXPECT_EQ(delegate->errors.size(), 1u);
    nextPoll();
    EXPECT_EQ(delegate->errors.size(), 2u);
    EXPECT_TRUE(delegate->locations.empty());

    // Missing values read as 0 and an empty map identifier.
    nextPoll();
    EXPECT_EQ(delegate->errors.size(), 2u);
    ASSERT_EQ(delegate->locations.size(), 1u);
    ASSERT_TRUE(delegate->locations[0]->mapKey());
    EXPECT_EQ(delegate->locations[0]->mapKey()->identifier(), "");
    EXPECT_EQ(delegate->locations[0]->point(), (graphics::Point{0, 0}));
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(SimulatedLocationProviderTest, ShutdownWhileARequestIsInFlightEndsThePolling) {
    // The gate holds the reply back, so the request is certain to be in flight at shutdown.
    auto gate = std::make_shared<testsupport::Gate>();
    server.reply("GET", kPath, testsupport::Reply{.body = R"({"x": 1, "y": 2, "map_id": "m1"})", .holdUntil = gate});
    start();
    // Without this wait the cancellation could come before the request reached the server, and the
    // count of 1 below would not be certain.
    server.waitForRequests(1);
    // Keeps its own reference, since the provider drops the operation at shutdown and the test
    // still has to watch it finish.
    const auto operation = provider->operation();
    ASSERT_TRUE(operation);

    provider->shutdown();
    EXPECT_TRUE(provider->isShutdown());
    EXPECT_FALSE(provider->operation());
    EXPECT_TRUE(operation->isCancelled());
    gate->open();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return operation->isFinished(); }));
    // Neither three elapsed intervals nor a direct call to updateLocation() may send anything
    // after shutdown.
    time->advance(3 * OVSimulatedLocationProvider::PollInterval);
    pump();
    provider->updateLocation();
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(delegate->locations.empty());
    EXPECT_TRUE(delegate->errors.empty());
}

TEST_F(SimulatedLocationProviderTest, ShutdownCancelsTheScheduledPoll) {
    server.reply("GET", kPath, testsupport::Reply{.status = 404});
    start();
    awaitReply();
    // The reply has been handled, so no request is running here: what shutdown has to stop is the
    // next poll, already waiting on the clock.
    provider->shutdown();
    time->advance(OVSimulatedLocationProvider::PollInterval);
    pump();
    EXPECT_FALSE(provider->operation());
    EXPECT_EQ(server.requestCount(), 1u);
}

} // namespace
