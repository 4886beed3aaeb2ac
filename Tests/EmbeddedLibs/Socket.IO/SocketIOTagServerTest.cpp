// The Socket.IO client against the real Socket.IO server from npm (the
// sample tag server on loopback): the tag stream's exchange, heartbeats at
// the server's timing, and on the manual clock a server restart, a server
// that is down for a while and one that is gone.

#include "EmbeddedLibs/Socket.IO/SocketIOConnection.h"

#include "Platform/Foundation/Clock.h"
#include "Tests/EmbeddedLibs/Socket.IO/SocketIOTestSupport.h"
#include "Tests/Support/TagServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>

namespace socketiotest {
namespace {

using foundation::JSON;
using testsupport::TagServerProcess;

class SocketIOTagServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TagServerProcess::nodeIsAvailable()) GTEST_SKIP() << "node is not installed";
    }

    void start(TagServerProcess::Options options = {}) {
        server = std::make_unique<TagServerProcess>(options);
        connection = SocketIOConnection::socketWithURL(server->streamURL());
        net::WebSocketConfiguration configuration;
        configuration.proxy = "";
        connection->setWebSocketConfiguration(configuration);
        connection->setDelegate(recorder);
        // As the tag stream does: join "/locations" once the root namespace
        // is connected, authenticate once "/locations" is.
        connection->on("connect", [this](const std::optional<JSON>&) {
            if (connection->currentNamespace() != "/locations") connection->joinNameSpace("/locations");
            else connection->emitEvent("authenticate", {JSON{{"token", "sample-token"}, {"locationID", "venue-1"}}});
        });
        connection->on("authenticated", [this](const std::optional<JSON>&) {
            connection->emitEvent("subscribe", {JSON{{"locationID", "venue-1"}, {"labelID", "label-wheelchairs"}}});
        });
        connection->connect();
    }

    // Waits for the reconnection counter to reach `attempts`, then moves the
    // clock by that attempt's back-off delay.
    void advanceThroughBackOff(long attempts) {
        ASSERT_TRUE(waitUntil([&] { return connection->reconnectAttempts() == attempts; }, std::chrono::seconds(5)));
        clock->clock().advance(SocketIOConnection::reconnectDelay(attempts));
    }

    SIOLog::Scope quiet{std::make_shared<QuietLog>()};
    // Before the connection, which leaves its timers on it.
    std::optional<foundation::ManualClock::Scope> clock;
    std::unique_ptr<TagServerProcess> server;
    std::shared_ptr<EventRecorder> recorder = std::make_shared<EventRecorder>();
    std::shared_ptr<SocketIOConnection> connection;
};

TEST_F(SocketIOTagServerTest, JoinsAuthenticatesSubscribesAndReceivesMoves) {
    const auto started = std::chrono::steady_clock::now();
    start();
    ASSERT_TRUE(waitUntil([&] { return recorder->count("assets") == 1; }));
    const auto streaming = std::chrono::steady_clock::now() - started;
    RecordProperty("msFromStartToAssets",
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(streaming).count()));
    EXPECT_EQ(connection->currentNamespace(), "/locations");
    EXPECT_EQ(connection->pingInterval(), 25000);
    EXPECT_EQ(connection->pingTimeout(), 20000);
    ASSERT_TRUE(connection->socketID());
    EXPECT_TRUE(connection->socketID()->starts_with("/locations#"));
    const auto assets = recorder->last("assets")->data->at(0);
    ASSERT_EQ(assets.size(), 2u) << "the two wheelchairs";
    EXPECT_EQ(assets[0]["mac"], "AC233F000001");
    EXPECT_EQ(assets[1]["mac"], "AC233F000002");

    server->send("move AC233F000002 12.5 40");
    server->send("move AC233F000003 1 1"); // no subscription covers the pump
    server->send("delete AC233F000001");
    ASSERT_TRUE(waitUntil([&] { return recorder->count("asset_delete") == 1; }));
    ASSERT_EQ(recorder->count("asset_update"), 1u);
    const auto moved = recorder->last("asset_update")->data->at(0);
    EXPECT_EQ(moved["mac"], "AC233F000002");
    EXPECT_EQ(moved["calculations"]["default"]["location"]["x"], 12.5);
    EXPECT_EQ(recorder->last("asset_delete")->data->at(0)["mac"], "AC233F000001");
    EXPECT_TRUE(server->waitForLines("subscribed "));
}

TEST_F(SocketIOTagServerTest, AWrongTokenIsRefused) {
    server = std::make_unique<TagServerProcess>();
    connection = SocketIOConnection::socketWithURL(server->streamURL());
    connection->setDelegate(recorder);
    connection->on("connect", [this](const std::optional<JSON>&) {
        if (connection->currentNamespace() != "/locations") connection->joinNameSpace("/locations");
        else connection->emitEvent("authenticate", {JSON{{"token", "wrong"}, {"locationID", "venue-1"}}});
    });
    connection->connect();
    ASSERT_TRUE(waitUntil([&] { return recorder->count("unauthenticated") == 1; }));
    EXPECT_EQ(recorder->count("authenticated"), 0u);
}

TEST_F(SocketIOTagServerTest, PingsAtTheServersShortIntervalKeepTheConnection) {
    start({.pingInterval = 150, .pingTimeout = 300});
    ASSERT_TRUE(waitUntil([&] { return recorder->count("assets") == 1; }));
    EXPECT_EQ(connection->pingInterval(), 150);
    EXPECT_EQ(connection->pingTimeout(), 300);
    // The server drops a client of this revision that has not pinged for
    // interval + time-out (450 ms); three heartbeats take about 450 ms.
    ASSERT_TRUE(waitUntil([&] { return server->countLines("heartbeat ") >= 3; }, std::chrono::seconds(5)))
        << ::testing::PrintToString(server->lines());
    EXPECT_EQ(recorder->count("disconnect"), 0u);
    EXPECT_TRUE(connection->connected());
}

// The connection comes back after the first back-off delay; the counter
// returns to 0 only once the new link has answered a ping.
TEST_F(SocketIOTagServerTest, ReconnectsAfterTheServerRestartsAndResumesTheStream) {
    clock.emplace();
    start();
    ASSERT_TRUE(waitUntil([&] { return recorder->count("assets") == 1; }));
    const auto firstSid = connection->sid();

    server->send("restart");
    advanceThroughBackOff(1);
    ASSERT_TRUE(waitUntil([&] { return recorder->count("assets") == 2; }));
    // The server leaves "/locations" ("41/locations,") before it closes: one
    // loss.
    std::vector<std::optional<JSON>> disconnects;
    for (const auto& event : recorder->events)
        if (event.name == "disconnect") disconnects.push_back(event.data);
    EXPECT_EQ(disconnects, (std::vector<std::optional<JSON>>{JSON::array({"/locations"}), std::nullopt}));
    EXPECT_NE(connection->sid(), firstSid);
    EXPECT_TRUE(connection->connected());
    EXPECT_EQ(connection->currentNamespace(), "/locations");
    EXPECT_EQ(connection->reconnectAttempts(), 1) << "an open packet alone does not reset the count";

    clock->clock().advance(connection->pingInterval() / 1000.0);
    ASSERT_TRUE(waitUntil([&] { return connection->reconnectAttempts() == 0; })) << "the answered ping does";
    EXPECT_TRUE(connection->connected());
}

// Down for longer than a restart: the first attempt is refused, the second,
// after its delay, finds the server back.
TEST_F(SocketIOTagServerTest, ResumesWhenTheServerComesBackWithinTheBackOff) {
    clock.emplace();
    start();
    ASSERT_TRUE(waitUntil([&] { return recorder->count("assets") == 1; }));

    server->stop();
    advanceThroughBackOff(1);
    ASSERT_TRUE(waitUntil([&] { return recorder->count("disconnect") == 2; })) << "refused";
    server->start();
    advanceThroughBackOff(2);
    ASSERT_TRUE(waitUntil([&] { return recorder->count("assets") == 2; }));
    EXPECT_TRUE(connection->connected());
    EXPECT_EQ(recorder->count("error"), 0u);
}

TEST_F(SocketIOTagServerTest, GivesUpWhenTheServerIsGone) {
    clock.emplace();
    start();
    ASSERT_TRUE(waitUntil([&] { return recorder->count("assets") == 1; }));
    server->stop();
    advanceThroughBackOff(1);
    advanceThroughBackOff(2);
    ASSERT_TRUE(waitUntil([&] { return !connection->connecting(); }));
    EXPECT_EQ(recorder->count("disconnect"), 3u) << "the loss and two refused attempts";
    ASSERT_NE(recorder->last("error")->error, nullptr);
    EXPECT_EQ(recorder->last("error")->error->code(), SocketIOErrorMaximumReconnectAttempts);
}

} // namespace
} // namespace socketiotest
