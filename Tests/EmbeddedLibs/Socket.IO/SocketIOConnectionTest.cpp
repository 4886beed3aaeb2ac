// The Socket.IO client against a scripted Engine.IO peer: the opening
// exchange, namespaces and events, open packets that must not open the
// connection, and on the manual clock the back-off and bound of
// reconnection, peers that open and then fail or say nothing, and the ping
// time-out.

#include "EmbeddedLibs/Socket.IO/SocketIOConnection.h"

#include "EmbeddedLibs/Socket.IO/SocketIO.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Network/URLError.h"
#include "Samples/EditorService/ScriptedWebSocketPeer.h"
#include "Tests/EmbeddedLibs/Socket.IO/SocketIOTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace socketiotest {
namespace {

using samples::ScriptedWebSocketPeer;
using Connection = ScriptedWebSocketPeer::Connection;
using foundation::JSON;

const std::string kOpenPacket = R"(0{"sid":"abc","upgrades":[],"pingInterval":25000,"pingTimeout":20000})";

// An Engine.IO server of the client's revision: it sends `openPacket` and
// `afterOpen`, answers the probe, pings (unless told not to) and namespace
// joins, and echoes events (unless told not to). After each pong it sends
// an event, so that a test knows the pong has been read before it moves the
// clock.
struct EngineScript {
    std::string openPacket = kOpenPacket;
    std::vector<std::string> afterOpen = {"40"};
    bool answerPings = true;
    bool echoEvents = true;
    std::vector<std::string> afterJoin;

    void operator()(Connection& connection) const {
        connection.sendText(openPacket);
        for (const auto& frame : afterOpen) connection.sendText(frame);
        while (auto frame = connection.receive()) {
            const auto& text = frame->payload;
            if (frame->opcode == ScriptedWebSocketPeer::Close) {
                connection.sendFrame(ScriptedWebSocketPeer::Close, text);
                return;
            }
            if (text == "2probe") {
                if (connection.sendText("3probe")) connection.sendText(R"(42["probe answered"])");
            } else if (text == "2" && answerPings) {
                // The event tells the test that the pong went out before it.
                if (connection.sendText("3")) connection.sendText(R"(42["pong sent"])");
            } else if (text.starts_with("40/")) {
                connection.sendText(text + ",");
                for (const auto& extra : afterJoin) connection.sendText(extra);
            } else if (echoEvents && (text.starts_with("42") || frame->opcode == ScriptedWebSocketPeer::Binary))
                connection.sendFrame(frame->opcode, text);
        }
    }
};

// Reads the client's frames until it closes, and answers its close.
void answerClose(Connection& connection) {
    while (auto frame = connection.receive()) {
        if (frame->opcode != ScriptedWebSocketPeer::Close) continue;
        connection.sendFrame(ScriptedWebSocketPeer::Close, frame->payload);
        return;
    }
}

// Moves the manual clock through each back-off delay as the connection's
// losses come, until it gives up; false when it does not (bounded). A close
// that the connection started may end only at the WebSocket's close
// time-out (the WebSocket sometimes misses the end of a close handshake
// that the peer completed): when nothing moves, the clock passes that too.
bool advanceUntilGivenUp(SocketIOConnection& connection, foundation::ManualClock& clock) {
    for (long seen = 0, stalls = 0; stalls < 3;) {
        if (!waitUntil([&] { return !connection.connecting() || connection.reconnectAttempts() > seen; },
                       std::chrono::seconds(1))) {
            ++stalls;
            clock.advance(connection.webSocketConfiguration().closeTimeout);
            continue;
        }
        if (!connection.connecting()) return true;
        seen = connection.reconnectAttempts();
        clock.advance(SocketIOConnection::reconnectDelay(seen));
    }
    return false;
}

class SocketIOConnectionTest : public ::testing::Test {
protected:
    std::shared_ptr<SocketIOConnection> makeConnection(const std::string& base) {
        auto connection = SocketIOConnection::socketWithURL(base);
        net::WebSocketConfiguration configuration;
        configuration.proxy = "";
        connection->setWebSocketConfiguration(configuration);
        connection->setDelegate(recorder);
        return connection;
    }

    SIOLog::Scope quiet{std::make_shared<QuietLog>()};
    ScriptedWebSocketPeer peer;
    std::shared_ptr<EventRecorder> recorder = std::make_shared<EventRecorder>();
};

TEST_F(SocketIOConnectionTest, BuildsItsAddressFromTheBase) {
    EXPECT_EQ(SocketIOConnection("http://tags.example.com/stream").url(), "http://tags.example.com/stream/socket.io/");
    EXPECT_EQ(SocketIOConnection("http://tags.example.com/stream/").url(), "http://tags.example.com/stream/socket.io/");
    EXPECT_EQ(SocketIO::socketWithURL("wss://h/x")->url(), SocketIOConnection::socketWithURL("wss://h/x")->url());
}

TEST_F(SocketIOConnectionTest, OpensJoinsANamespaceAndCarriesEventsBothWays) {
    peer.setScript(EngineScript{});
    auto connection = makeConnection("http://127.0.0.1:" + std::to_string(peer.port()) + "/stream");
    int subscribeCalls = 0;
    std::optional<JSON> subscribeData;
    const auto onSubscribe = [&](const std::optional<JSON>& data) {
        ++subscribeCalls;
        subscribeData = data;
    };
    connection->on("subscribe", onSubscribe);
    connection->on("subscribe", onSubscribe);
    connection->connect();
    EXPECT_TRUE(connection->connecting());

    ASSERT_TRUE(waitUntil([&] { return recorder->count("connect") == 1; }));
    EXPECT_TRUE(connection->connected());
    EXPECT_EQ(connection->sid(), "abc");
    EXPECT_EQ(connection->pingInterval(), 25000);
    EXPECT_EQ(connection->pingTimeout(), 20000);
    EXPECT_EQ(recorder->last("connect")->data, JSON::array({"/"}));
    EXPECT_EQ(connection->socketID(), "/#abc");
    const auto upgrade = peer.upgradeRequests().at(0);
    EXPECT_EQ(upgrade.path, "/stream/socket.io/");
    EXPECT_EQ(upgrade.query, "transport=websocket&b64=1") << "no protocol revision parameter";

    connection->joinNameSpace("locations");
    ASSERT_TRUE(waitUntil([&] { return recorder->count("connect") == 2; }));
    EXPECT_EQ(recorder->last("connect")->data, JSON::array({"/locations"}));
    EXPECT_EQ(connection->currentNamespace(), "/locations");
    EXPECT_EQ(connection->socketID(), "/locations#abc");

    // Attachments go out as binary frames; binary frames that come in are
    // only logged.
    connection->sendMessage("attached", 4, std::vector<foundation::Data>{foundation::Data::fromString("\x01\x02")});
    connection->emitEvent("subscribe", {JSON{{"locationID", "venue-1"}, {"mapID", "floor-1"}}});
    connection->emitEvent("error", {"refused"});
    ASSERT_TRUE(waitUntil([&] { return recorder->count("error") == 1; }));
    EXPECT_EQ(peer.receivedTexts().at(0), "2probe");
    EXPECT_TRUE(std::ranges::count(peer.receivedTexts(), "40/locations"));
    EXPECT_TRUE(std::ranges::count(peer.receivedTexts(),
                                   R"(42/locations,["subscribe",{"locationID":"venue-1","mapID":"floor-1"}])"));
    EXPECT_TRUE(std::ranges::count(peer.receivedTexts(), "4attached"));
    EXPECT_EQ(peer.receivedBinaries(), std::vector<std::string>{"\x04\x01\x02"});
    for (const auto& event : recorder->events)
        EXPECT_TRUE(event.name == "connect" || event.name == "probe answered" || event.name == "subscribe" ||
                    event.name == "error")
            << event.name << " (the echoed binary frame raises nothing)";
    EXPECT_EQ(subscribeCalls, 2) << "a handler registered twice runs twice";
    EXPECT_EQ(subscribeData, JSON::array({JSON{{"locationID", "venue-1"}, {"mapID", "floor-1"}}}));
    const auto* error = recorder->last("error");
    EXPECT_EQ(error->data, std::nullopt);
    EXPECT_EQ(error->value, JSON("refused")) << "the server's error value is the error";

    connection->disconnect();
    EXPECT_TRUE(connection->eventHandlers().empty());
    EXPECT_EQ(connection->sid(), std::nullopt);
    EXPECT_FALSE(connection->shouldReconnect());
}

// Event arguments may be credentials: the log names the event only.
TEST_F(SocketIOConnectionTest, TheLogNeverRepeatsTheArgumentsOfAnEvent) {
    const auto log = std::make_shared<RecordingLog>();
    SIOLog::Scope recording{log};
    peer.setScript(EngineScript{.echoEvents = false});
    auto connection = makeConnection("http://127.0.0.1:" + std::to_string(peer.port()));
    connection->connect();
    ASSERT_TRUE(waitUntil([&] { return recorder->count("connect") == 1; }));
    connection->emitEvent("authenticate", {JSON{{"token", "s3cret-token"}, {"email", "ada@example.com"}}});
    ASSERT_TRUE(waitUntil([&] {
        return std::ranges::count_if(peer.receivedTexts(), [](const std::string& text) {
                   return text.find("s3cret-token") != std::string::npos;
               }) == 1;
    })) << "the event itself goes out whole";
    bool named = false;
    for (const auto& line : log->lines) {
        EXPECT_EQ(line.find("s3cret-token"), std::string::npos) << line;
        EXPECT_EQ(line.find("ada@example.com"), std::string::npos) << line;
        named = named || line.find("\"authenticate\", 1 argument(s) not logged") != std::string::npos;
    }
    EXPECT_TRUE(named);
    connection->disconnect();
}

// Once open, a frame of another namespace is no open packet: the server's
// "41" for "/" after a namespace was joined leaves the connection as it is.
TEST_F(SocketIOConnectionTest, AFrameOfAnotherNamespaceLeavesAnOpenConnectionAlone) {
    peer.setScript(EngineScript{.afterJoin = {"41", R"(42/locations,["after"])"}});
    auto connection = makeConnection("http://127.0.0.1:" + std::to_string(peer.port()));
    connection->connect();
    ASSERT_TRUE(waitUntil([&] { return recorder->count("connect") == 1; }));
    connection->joinNameSpace("locations");
    ASSERT_TRUE(waitUntil([&] { return recorder->count("after") == 1; }));
    EXPECT_TRUE(connection->connected());
    EXPECT_EQ(recorder->count("error"), 0u);
    EXPECT_EQ(peer.upgradeRequests().size(), 1u) << "no reconnection";
    connection->disconnect();
}

TEST_F(SocketIOConnectionTest, OnlyAValidOpenPacketOpensTheConnection) {
    foundation::ManualClock::Scope clock;
    struct Case {
        const char* frame;
        long expectedCode;
        const char* expectedDomain = SocketIOErrorDomain;
    };
    const Case cases[] = {
        {"0", SocketIOErrorInvalidOpenPacket},
        {"not a packet", SocketIOErrorInvalidOpenPacket},
        {R"(0{"pingInterval":25000,"pingTimeout":20000})", SocketIOErrorInvalidOpenPacket},
        {R"(0{"sid":"","pingInterval":25000,"pingTimeout":20000})", SocketIOErrorInvalidOpenPacket},
        {R"(0{"sid":17,"pingInterval":25000,"pingTimeout":20000})", SocketIOErrorInvalidOpenPacket},
        {R"(0{"sid":"abc","pingInterval":0,"pingTimeout":20000})", SocketIOErrorInvalidOpenPacket},
        {R"(0{"sid":"abc","pingInterval":25000,"pingTimeout":-1})", SocketIOErrorInvalidOpenPacket},
        {R"(0{"sid":"abc","pingInterval":25000})", SocketIOErrorInvalidOpenPacket},
        {R"(0{"sid":"abc","pingInterval":"25000","pingTimeout":20000})", SocketIOErrorInvalidOpenPacket},
        {R"(0{"sid":"abc","pingInterval":1e300,"pingTimeout":20000})", SocketIOErrorInvalidOpenPacket},
        {R"(0{"sid":"abc",)", 3840, foundation::CocoaErrorDomain},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.frame);
        ScriptedWebSocketPeer server;
        server.setScript(EngineScript{.openPacket = example.frame, .afterOpen = {}});
        recorder = std::make_shared<EventRecorder>();
        auto connection = makeConnection("http://127.0.0.1:" + std::to_string(server.port()));
        connection->connect();
        ASSERT_TRUE(advanceUntilGivenUp(*connection, clock.clock()));

        EXPECT_EQ(server.upgradeRequests().size(), 3u) << "each refusal closes; reconnection stops at the bound";
        EXPECT_EQ(recorder->count("error"), 4u);
        for (const auto& event : recorder->events) EXPECT_FALSE(event.connectedThen) << event.name;
        EXPECT_FALSE(connection->connected());
        EXPECT_EQ(connection->sid(), std::nullopt);
        const auto& first = recorder->events.front();
        EXPECT_EQ(first.name, "error");
        ASSERT_NE(first.error, nullptr);
        EXPECT_EQ(first.error->domain(), example.expectedDomain);
        EXPECT_EQ(first.error->code(), example.expectedCode);
        ASSERT_NE(recorder->last("error")->error, nullptr);
        EXPECT_EQ(recorder->last("error")->error->code(), SocketIOErrorMaximumReconnectAttempts);
        for (const auto& text : server.receivedTexts()) EXPECT_NE(text, "2") << "no ping without ping values";
    }
}

TEST_F(SocketIOConnectionTest, TheBackOffDoublesUpToItsCap) {
    EXPECT_EQ(SocketIOConnection::reconnectDelay(1), 1.0);
    EXPECT_EQ(SocketIOConnection::reconnectDelay(2), 2.0);
    EXPECT_EQ(SocketIOConnection::reconnectDelay(3), 4.0);
    EXPECT_EQ(SocketIOConnection::reconnectDelay(5), 16.0);
    EXPECT_EQ(SocketIOConnection::reconnectDelay(6), 30.0);
    EXPECT_EQ(SocketIOConnection::reconnectDelay(1000), 30.0);
}

// Each attempt waits for its delay: a reconnection is a new WebSocket, made
// when the reconnection timer fires. The steps are binary fractions, exact
// on the clock.
TEST_F(SocketIOConnectionTest, ConnectingGivesUpAfterThreeFailedAttemptsSpacedByTheBackOff) {
    foundation::ManualClock::Scope clock;
    peer.setUpgrade(ScriptedWebSocketPeer::Upgrade::NotFound);
    auto connection = makeConnection("http://127.0.0.1:" + std::to_string(peer.port()));
    connection->connect();
    for (long attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(waitUntil([&] { return recorder->count("disconnect") == static_cast<std::size_t>(attempt); }));
        EXPECT_EQ(connection->reconnectAttempts(), attempt);
        const auto refused = connection->socket();
        clock->advance(SocketIOConnection::reconnectDelay(attempt) - 0.125);
        EXPECT_EQ(connection->socket(), refused) << "no attempt before its delay";
        clock->advance(0.125);
        EXPECT_NE(connection->socket(), refused);
    }
    ASSERT_TRUE(waitUntil([&] { return !connection->connecting(); }, std::chrono::seconds(5)));
    EXPECT_EQ(peer.upgradeRequests().size(), 3u);
    EXPECT_EQ(recorder->count("disconnect"), 3u);
    ASSERT_EQ(recorder->events.back().name, "error");
    EXPECT_EQ(recorder->events.back().error->code(), SocketIOErrorMaximumReconnectAttempts);
    EXPECT_EQ(recorder->events.back().error->localizedDescription(),
              "Maximum number of socket connection attempts reached. No longer attempting to reconnect");
    EXPECT_FALSE(connection->shouldReconnect());
}

// advance() runs the main queue after each alarm, so the pong may be read
// while the clock still stands at the ping's deadline or once advance() has
// reached its target, and the next ping is due an interval after that
// reading. Each round therefore ends exactly on the deadline (binary
// fractions, exact on the clock): both readings are the same instant.
TEST_F(SocketIOConnectionTest, PingsAtTheServersIntervalInMilliseconds) {
    foundation::ManualClock::Scope clock;
    peer.setScript(EngineScript{.openPacket = R"(0{"sid":"abc","pingInterval":750,"pingTimeout":500})"});
    auto connection = makeConnection("http://127.0.0.1:" + std::to_string(peer.port()));
    connection->connect();
    ASSERT_TRUE(waitUntil([&] { return recorder->count("probe answered") == 1; }));
    // Each round passes the time-out of the last pong, while the next ping
    // is not due yet, then sends that ping.
    for (std::size_t round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        clock->advance(0.625);
        EXPECT_EQ(std::ranges::count(peer.receivedTexts(), "2"), static_cast<long>(round - 1));
        clock->advance(0.125);
        ASSERT_TRUE(waitUntil([&] { return recorder->count("pong sent") == round; }));
        EXPECT_EQ(recorder->count("disconnect"), 0u) << "an answered ping keeps the connection";
    }
    EXPECT_EQ(std::ranges::count(peer.receivedTexts(), "2"), 3);
}

// An unanswered ping is one loss, like any other: the connection closes the
// WebSocket without hearing it again and reconnects after the back-off.
TEST_F(SocketIOConnectionTest, AnUnansweredPingIsALossAndTheConnectionReconnects) {
    foundation::ManualClock::Scope clock;
    peer.setScript(
        EngineScript{.openPacket = R"(0{"sid":"abc","pingInterval":1000,"pingTimeout":500})", .answerPings = false});
    auto connection = makeConnection("http://127.0.0.1:" + std::to_string(peer.port()));
    connection->connect();
    ASSERT_TRUE(waitUntil([&] { return recorder->count("probe answered") == 1; }));
    clock->advance(1.0);
    ASSERT_TRUE(peer.waitForTexts([](const auto& texts) { return std::ranges::count(texts, "2") == 1; }));
    clock->advance(0.375);
    EXPECT_EQ(recorder->count("disconnect"), 0u);
    clock->advance(0.125);
    ASSERT_EQ(recorder->count("disconnect"), 1u);
    ASSERT_NE(recorder->last("disconnect")->error, nullptr);
    EXPECT_EQ(recorder->last("disconnect")->error->code(), SocketIOErrorPingTimeout);
    EXPECT_EQ(recorder->last("disconnect")->error->localizedDescription(), "Socket Ping Timeout");
    EXPECT_TRUE(connection->shouldReconnect());
    EXPECT_FALSE(connection->connected());
    EXPECT_EQ(connection->reconnectAttempts(), 1);

    clock->advance(SocketIOConnection::reconnectDelay(1));
    ASSERT_TRUE(waitUntil([&] { return recorder->count("connect") == 2; })) << "open again";
    EXPECT_TRUE(connection->connected());
    EXPECT_EQ(peer.upgradeRequests().size(), 2u);
    EXPECT_EQ(recorder->count("disconnect"), 1u) << "the closed WebSocket's own report is no second loss";
}

// A peer that opens and then breaks the link (a frame the WebSocket refuses,
// a hang-up, a message over the size limit) must not loop: an open packet
// does not reset the counter, so the connection makes its three attempts,
// each after its delay, and gives up.
TEST_F(SocketIOConnectionTest, APeerThatOpensAndThenFailsCostsThreeAttemptsSpacedByTheBackOff) {
    foundation::ManualClock::Scope clock;
    const auto opensThen = [](std::function<void(Connection&)> failure) {
        return [failure](Connection& connection) {
            connection.sendText(kOpenPacket);
            connection.sendText("40");
            failure(connection);
        };
    };
    const struct {
        const char* what;
        ScriptedWebSocketPeer::Script script;
    } cases[] = {
        {"a frame with a reserved opcode", opensThen([](Connection& connection) {
             connection.sendFrame(3, "42[\"x\"]");
             answerClose(connection);
         })},
        {"a hang-up", opensThen([](Connection& connection) { connection.hangUp(); })},
        {"a message over the limit", opensThen([](Connection& connection) {
             connection.sendText("42[\"assets\",\"" + std::string(4096, 'a') + "\"]");
             answerClose(connection);
         })},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.what);
        ScriptedWebSocketPeer server;
        server.setScript(example.script);
        recorder = std::make_shared<EventRecorder>();
        auto connection = makeConnection("http://127.0.0.1:" + std::to_string(server.port()));
        auto configuration = connection->webSocketConfiguration();
        configuration.maximumMessageSize = 1024;
        connection->setWebSocketConfiguration(configuration);
        connection->connect();
        for (long attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE(attempt);
            ASSERT_TRUE(waitUntil([&] { return recorder->count("disconnect") == static_cast<std::size_t>(attempt); },
                                  std::chrono::seconds(5)));
            EXPECT_EQ(recorder->count("connect"), static_cast<std::size_t>(attempt)) << "each attempt opened";
            EXPECT_EQ(connection->reconnectAttempts(), attempt) << "an open packet does not reset the count";
            const auto lost = connection->socket();
            clock->advance(SocketIOConnection::reconnectDelay(attempt) - 0.125);
            EXPECT_EQ(connection->socket(), lost) << "no attempt before its delay";
            clock->advance(0.125);
        }
        ASSERT_TRUE(waitUntil([&] { return !connection->connecting(); }, std::chrono::seconds(5)));
        EXPECT_EQ(server.upgradeRequests().size(), 3u);
        ASSERT_NE(recorder->last("error")->error, nullptr);
        EXPECT_EQ(recorder->last("error")->error->code(), SocketIOErrorMaximumReconnectAttempts);
        EXPECT_FALSE(connection->shouldReconnect());
    }
}

// A peer that accepts the upgrade and says nothing: the wait for the open
// packet ends after the connect time-out, as a loss.
TEST_F(SocketIOConnectionTest, APeerSilentAfterTheUpgradeIsALossAfterTheConnectTimeout) {
    foundation::ManualClock::Scope clock;
    peer.setScript(answerClose);
    auto connection = makeConnection("http://127.0.0.1:" + std::to_string(peer.port()));
    auto configuration = connection->webSocketConfiguration();
    configuration.connectTimeout = 4;
    connection->setWebSocketConfiguration(configuration);
    connection->connect();
    // The probe goes out once the upgrade is through.
    ASSERT_TRUE(waitUntil([&] { return std::ranges::count(peer.receivedTexts(), "2probe") == 1; }));
    clock->advance(3.875);
    EXPECT_TRUE(connection->connecting());
    EXPECT_EQ(recorder->count("disconnect"), 0u);
    clock->advance(0.125);
    ASSERT_EQ(recorder->count("disconnect"), 1u);
    const auto* lost = recorder->last("disconnect");
    ASSERT_NE(lost->error, nullptr);
    EXPECT_EQ(lost->error->domain(), net::URLErrorDomain);
    EXPECT_EQ(lost->error->code(), net::URLErrorTimedOut);
    EXPECT_FALSE(connection->connected());
    EXPECT_EQ(connection->reconnectAttempts(), 1);

    clock->advance(SocketIOConnection::reconnectDelay(1));
    ASSERT_TRUE(waitUntil([&] { return std::ranges::count(peer.receivedTexts(), "2probe") == 2; }))
        << "a loss like any other: the connection tries again";
}

TEST_F(SocketIOConnectionTest, ReadsFramesAsTheEngineIORevisionWritesThem) {
    struct Case {
        const char* frame;
        long packetType;
        long eventType;
        std::optional<std::string> event;
        std::optional<JSON> data;
    };
    const Case cases[] = {
        {R"(0{"sid":"a"})", 0, 0, std::nullopt, std::nullopt},
        {"3probe", 0, 3, std::nullopt, std::nullopt},
        {"3", 0, 3, std::nullopt, std::nullopt},
        {"40", 4, 0, "connect", JSON::array({"/"})},
        {R"(42["assets",[1,2],{"a":null}])", 4, 2, "assets", JSON::array({JSON::array({1, 2}), {{"a", nullptr}}})},
        {R"(42["only"])", 4, 2, "only", JSON::array()},
        {"4217[\"x\"]", 421, 7, std::nullopt, std::nullopt},
        {"42[]", 4, 2, std::nullopt, std::nullopt},
        {"42[7,\"x\"]", 4, 2, std::nullopt, std::nullopt},
        {" -12", -1, -2, std::nullopt, std::nullopt},
        {"99999999999999999999999999", 922337203685477580, 7, std::nullopt, std::nullopt},
    };
    SocketIOConnection connection("http://h");
    for (const auto& example : cases) {
        SCOPED_TRACE(example.frame);
        auto message = connection.parseSocketMessage(example.frame);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->packetType(), example.packetType);
        EXPECT_EQ(message->eventType(), example.eventType);
        EXPECT_EQ(message->event(), example.event);
        EXPECT_EQ(message->data(), example.data);
    }
    EXPECT_EQ(connection.parseSocketMessage("probe"), nullptr) << "no packet type";
    EXPECT_EQ(connection.parseSocketMessage(R"(42/other,["x"])"), nullptr) << "another namespace";

    auto unreadable = connection.parseSocketMessage("42[not json");
    ASSERT_NE(unreadable, nullptr);
    EXPECT_EQ(unreadable->event(), "error");
    ASSERT_NE(unreadable->error(), nullptr);
    EXPECT_EQ(unreadable->error()->code(), 3840);

    auto joined = connection.parseSocketMessage("40/locations,");
    EXPECT_EQ(joined->data(), JSON::array({"/locations"}));
    EXPECT_EQ(connection.currentNamespace(), "/locations");
    auto withAck = connection.parseSocketMessage(R"(42/locations,17["moved",{"mac":"m"}])");
    ASSERT_NE(withAck, nullptr);
    EXPECT_EQ(withAck->event(), "moved") << "an acknowledgement id is ignored";
    EXPECT_EQ(connection.parseSocketMessage(R"(42["x"])"), nullptr) << "the root namespace is not current now";
}

} // namespace
} // namespace socketiotest
