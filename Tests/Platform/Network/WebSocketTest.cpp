// The WebSocket client against a scripted peer on loopback: messages both
// ways, pings, both close handshakes, time-outs on the manual clock, a proxy
// tunnel, and peers that break the protocol.

#include "Platform/Network/WebSocket.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Network/URLError.h"
#include "Samples/EditorService/ScriptedWebSocketPeer.h"
#include "Samples/EditorService/TLSIdentity.h"
#include "Tests/Support/HoldUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>

namespace {

using net::WebSocket;
using samples::ScriptedWebSocketPeer;
using Connection = ScriptedWebSocketPeer::Connection;

constexpr std::chrono::seconds kRealTimeLimit(10);

// What the delegate heard, in order.
class Recorder : public net::WebSocketDelegate {
public:
    void websocketDidConnect(WebSocket&) override { connected = true; }
    void websocketDidDisconnect(WebSocket&, foundation::ErrorPtr e) override {
        ++disconnects;
        error = std::move(e);
    }
    void websocketDidReceiveMessage(WebSocket&, const std::string& text) override { texts.push_back(text); }
    void websocketDidReceiveData(WebSocket&, const foundation::Data& data) override { data_.push_back(data); }
    void websocketDidReceivePong(WebSocket&, const foundation::Data& payload) override { pongs.push_back(payload); }

    bool connected = false;
    int disconnects = 0;
    foundation::ErrorPtr error;
    std::vector<std::string> texts;
    std::vector<foundation::Data> data_;
    std::vector<foundation::Data> pongs;
};

class WebSocketTest : public ::testing::Test {
protected:
    std::shared_ptr<WebSocket> open(const std::string& address, net::WebSocketConfiguration configuration = {},
                                    std::vector<std::string> protocols = {}) {
        if (!configuration.proxy) configuration.proxy = "";
        auto socket = WebSocket::create(*net::URL::fromString(address), std::move(protocols), configuration);
        socket->setDelegate(recorder);
        socket->connect();
        return socket;
    }
    bool waitUntil(const std::function<bool()>& done) {
        return foundation::RunLoop::main().runUntil(done, kRealTimeLimit);
    }
    bool waitForEnd() {
        return waitUntil([&] { return recorder->disconnects > 0; });
    }

    ScriptedWebSocketPeer peer;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(WebSocketTest, ExchangesTextBinaryAndPingsThenClosesCleanly) {
    auto socket = open(peer.url("/stream?transport=websocket"), {}, {"chat", "superchat"});
    ASSERT_TRUE(waitUntil([&] { return recorder->connected; }));
    EXPECT_TRUE(socket->isConnected());

    EXPECT_TRUE(socket->writeString("hello ✓"));
    const foundation::Data bytes(std::vector<std::uint8_t>{0, 1, 2, 255});
    EXPECT_TRUE(socket->writeData(bytes));
    EXPECT_TRUE(socket->writePing(foundation::Data::fromString("beat")));
    EXPECT_FALSE(socket->writePing(foundation::Data(std::vector<std::uint8_t>(126, 'x')))) << "over 125 bytes";
    ASSERT_TRUE(
        waitUntil([&] { return !recorder->texts.empty() && !recorder->data_.empty() && !recorder->pongs.empty(); }));
    EXPECT_EQ(recorder->texts, std::vector<std::string>{"hello ✓"});
    EXPECT_EQ(recorder->data_.front().vector(), bytes.vector());
    EXPECT_EQ(recorder->pongs.front().toString(), "beat");
    EXPECT_EQ(peer.receivedPings(), std::vector<std::string>{"beat"});

    const auto request = peer.upgradeRequests().at(0);
    EXPECT_EQ(request.path, "/stream");
    EXPECT_EQ(request.query, "transport=websocket");
    EXPECT_EQ(request.headers.at("Sec-WebSocket-Protocol"), "chat, superchat");
    EXPECT_EQ(request.headers.at("Host"), "127.0.0.1:" + std::to_string(peer.port()));

    socket->disconnect();
    EXPECT_FALSE(socket->isConnected());
    EXPECT_FALSE(socket->writeString("after the close")) << "writes after disconnect are dropped";
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->error, nullptr) << recorder->error->description();
    EXPECT_EQ(recorder->disconnects, 1);
}

TEST_F(WebSocketTest, ThePeersCloseStatusBecomesTheError) {
    struct Case {
        std::uint16_t status;
        std::string reason;
        std::optional<long> expectedCode; // nullopt: no error
    };
    for (const Case& example : {Case{1000, "bye", std::nullopt}, Case{1001, "", std::nullopt},
                                Case{1011, "overloaded", 1011}, Case{4000, "", 4000}}) {
        SCOPED_TRACE(example.status);
        ScriptedWebSocketPeer closing;
        closing.setScript([&](Connection& connection) {
            connection.sendText("last words");
            connection.sendClose(example.status, example.reason);
            connection.receive();
        });
        recorder = std::make_shared<Recorder>();
        auto socket = open(closing.url());
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(recorder->texts, std::vector<std::string>{"last words"});
        if (!example.expectedCode) {
            EXPECT_EQ(recorder->error, nullptr);
            continue;
        }
        ASSERT_NE(recorder->error, nullptr);
        EXPECT_EQ(recorder->error->domain(), net::WebSocketErrorDomain);
        EXPECT_EQ(recorder->error->code(), *example.expectedCode);
        if (!example.reason.empty()) {
            EXPECT_EQ(recorder->error->localizedDescription(), example.reason);
        }
    }
}

TEST_F(WebSocketTest, APeerThatBreaksTheProtocolEndsTheConnectionWithItsError) {
    using Upgrade = ScriptedWebSocketPeer::Upgrade;
    struct Case {
        const char* name;
        Upgrade upgrade;
        std::function<void(Connection&)> script;
        long expectedCode;
    };
    const auto sendForever = [](Connection& connection, bool fragments) {
        const std::string chunk(4096, 'x');
        if (!fragments) {
            // A frame header announcing 1 GiB, then data as long as the client takes it.
            connection.sendRaw(std::string("\x82\x7f\x00\x00\x00\x00\x40\x00\x00\x00", 10));
            while (connection.sendRaw(chunk)) {}
            return;
        }
        bool first = true;
        while (connection.sendFrame(first ? ScriptedWebSocketPeer::Text : ScriptedWebSocketPeer::Continuation, chunk,
                                    false))
            first = false;
    };
    const Case cases[] = {
        {"an upgrade answered 404", Upgrade::NotFound, nullptr, net::URLErrorBadServerResponse},
        {"a wrong accept key", Upgrade::WrongAcceptKey, nullptr, net::URLErrorBadServerResponse},
        {"a hang-up instead of the upgrade", Upgrade::HangUp, nullptr, net::URLErrorNetworkConnectionLost},
        {"a hang-up without a close frame", Upgrade::Accept, [](Connection& c) { c.hangUp(); },
         net::URLErrorNetworkConnectionLost},
        {"a truncated frame, then a hang-up", Upgrade::Accept,
         [](Connection& c) {
             c.sendRaw(std::string("\x81\x64", 2) + "only ten b");
             c.hangUp();
         },
         net::URLErrorNetworkConnectionLost},
        {"a masked frame", Upgrade::Accept,
         [](Connection& c) {
             c.sendFrame(1, "masked", true, 0, true);
             c.receive();
         },
         net::URLErrorBadServerResponse},
        {"reserved bits", Upgrade::Accept,
         [](Connection& c) {
             c.sendFrame(1, "rsv", true, 2);
             c.receive();
         },
         net::URLErrorBadServerResponse},
        {"a compressed frame, compression not negotiated", Upgrade::Accept,
         [](Connection& c) {
             c.sendFrame(1, "rsv1", true, 4);
             c.receive();
         },
         net::URLErrorBadServerResponse},
        {"an unknown opcode", Upgrade::Accept,
         [](Connection& c) {
             c.sendFrame(3, "what");
             c.receive();
         },
         net::URLErrorBadServerResponse},
        {"text that is not UTF-8", Upgrade::Accept,
         [](Connection& c) {
             c.sendText("\xff\xfe");
             c.receive();
         },
         net::URLErrorBadServerResponse},
        {"an endless frame", Upgrade::Accept, [&](Connection& c) { sendForever(c, false); },
         net::URLErrorDataLengthExceedsMaximum},
        {"endless fragments", Upgrade::Accept, [&](Connection& c) { sendForever(c, true); },
         net::URLErrorDataLengthExceedsMaximum},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        ScriptedWebSocketPeer hostile;
        hostile.setUpgrade(example.upgrade);
        if (example.script) hostile.setScript(example.script);
        recorder = std::make_shared<Recorder>();
        net::WebSocketConfiguration configuration;
        configuration.maximumMessageSize = 64 * 1024;
        auto socket = open(hostile.url(), configuration);
        ASSERT_TRUE(waitForEnd());
        ASSERT_NE(recorder->error, nullptr) << "a failure is never reported as a clean close";
        EXPECT_EQ(recorder->error->domain(), net::URLErrorDomain);
        EXPECT_EQ(recorder->error->code(), example.expectedCode) << recorder->error->description();
        EXPECT_TRUE(recorder->texts.empty()) << "no part of a bad message is delivered";
        EXPECT_FALSE(socket->isConnected());
    }
}

TEST_F(WebSocketTest, OpeningGivesUpAtTheConnectTimeout) {
    foundation::ManualClock::Scope clock;
    peer.setUpgrade(ScriptedWebSocketPeer::Upgrade::Silent);
    net::WebSocketConfiguration configuration;
    configuration.connectTimeout = 5;
    auto socket = open(peer.url(), configuration);
    ASSERT_TRUE(peer.waitForUpgrades(1));
    clock->advance(4.9);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(recorder->disconnects, 0);
    clock->advance(0.1);
    ASSERT_TRUE(waitForEnd());
    ASSERT_NE(recorder->error, nullptr);
    EXPECT_EQ(recorder->error->code(), net::URLErrorTimedOut);
    EXPECT_FALSE(recorder->connected);
}

TEST_F(WebSocketTest, ClosingEndsAtTheCloseTimeoutWhenThePeerNeverAnswers) {
    foundation::ManualClock::Scope clock;
    std::atomic<bool> closeArrived = false;
    peer.setScript([&](Connection& connection) {
        while (auto frame = connection.receive())
            if (frame->opcode == ScriptedWebSocketPeer::Close) closeArrived = true;
    });
    net::WebSocketConfiguration configuration;
    configuration.closeTimeout = 2;
    auto socket = open(peer.url(), configuration);
    ASSERT_TRUE(waitUntil([&] { return recorder->connected; }));
    socket->disconnect();
    ASSERT_TRUE(waitUntil([&] { return closeArrived.load(); }));
    EXPECT_EQ(recorder->disconnects, 0);
    clock->advance(2);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->error, nullptr) << "the close this side asked for";
}

TEST_F(WebSocketTest, ARefusedConnectionEndsWithCannotConnect) {
    std::string address;
    {
        ScriptedWebSocketPeer gone;
        address = gone.url();
    }
    auto socket = open(address);
    ASSERT_TRUE(waitForEnd());
    ASSERT_NE(recorder->error, nullptr);
    EXPECT_EQ(recorder->error->code(), net::URLErrorCannotConnectToHost);
}

TEST_F(WebSocketTest, TunnelsThroughAnHTTPProxyWithItsCredentials) {
    net::WebSocketConfiguration configuration;
    configuration.proxy = "http://user:s%40cret@127.0.0.1:" + std::to_string(peer.port());
    auto socket = open("ws://tags.example.test:8080/stream?b64=1", configuration);
    ASSERT_TRUE(waitUntil([&] { return recorder->connected; }));
    socket->writeString("through the tunnel");
    ASSERT_TRUE(waitUntil([&] { return !recorder->texts.empty(); }));

    const auto tunnel = peer.connectRequests().at(0);
    EXPECT_EQ(tunnel.method, "CONNECT");
    EXPECT_EQ(tunnel.path, "tags.example.test:8080");
    EXPECT_EQ(tunnel.headers.at("Proxy-Authorization"),
              "Basic " + foundation::Data::fromString("user:s@cret").base64EncodedString());
    const auto upgrade = peer.upgradeRequests().at(0);
    EXPECT_EQ(upgrade.headers.at("Host"), "tags.example.test:8080");
    EXPECT_EQ(upgrade.path, "/stream");
    EXPECT_EQ(upgrade.headers.count("Proxy-Authorization"), 0u) << "credentials stay with the proxy";
}

TEST_F(WebSocketTest, ASecurePeerMustShowATrustedCertificateForItsName) {
    const samples::TLSIdentity identity({"localhost"});
    ScriptedWebSocketPeer secure(identity);
    const std::string port = std::to_string(secure.port());
    struct Case {
        const char* name;
        std::string address;
        bool trusted;
        std::optional<long> expectedCode; // nullopt: it connects
    };
    const Case cases[] = {
        {"an unknown authority", "wss://localhost:" + port + "/", false, net::URLErrorServerCertificateUntrusted},
        {"another host name", "wss://127.0.0.1:" + port + "/", true, net::URLErrorServerCertificateUntrusted},
        {"a trusted certificate for the host", "wss://localhost:" + port + "/", true, std::nullopt},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        recorder = std::make_shared<Recorder>();
        net::WebSocketConfiguration configuration;
        if (example.trusted) configuration.additionalTrustedCertificatesPEM = identity.certificatePEM();
        auto socket = open(example.address, configuration);
        if (example.expectedCode) {
            ASSERT_TRUE(waitForEnd());
            ASSERT_NE(recorder->error, nullptr);
            EXPECT_EQ(recorder->error->code(), *example.expectedCode) << recorder->error->description();
            EXPECT_FALSE(recorder->connected);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return recorder->connected; }));
        socket->writeString("over TLS");
        ASSERT_TRUE(waitUntil([&] { return !recorder->texts.empty(); }));
        EXPECT_EQ(recorder->texts.front(), "over TLS");
        socket->disconnect();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(recorder->error, nullptr);
    }
}

// The reader stops at the bound on what waits for the main queue: the
// peer's ping behind a full backlog is read (and answered) only once the
// main queue has run the backlog, after a text the client writes later.
TEST_F(WebSocketTest, TheReaderWaitsWhileTheMainQueueHoldsItsBacklog) {
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t backlog; // messages that fill it
    };
    const Case cases[] = {
        {"a message over the byte bound", 2 * net::WebSocketMaximumWaitingBytes, 1},
        {"messages up to the byte bound", net::WebSocketMaximumWaitingBytes / 4, 4},
        {"small messages up to the message bound", 1024, net::WebSocketMaximumWaitingMessages},
    };
    auto& loop = foundation::RunLoop::main();
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        ScriptedWebSocketPeer flooding;
        std::atomic<bool> pingSent = false;
        std::atomic<int> pongsBeforeMarker = -1;
        flooding.setScript([&](Connection& connection) {
            if (!connection.receive()) return;
            const std::string message(example.size, 'm');
            for (std::size_t index = 0; index < example.backlog; ++index) connection.sendBinary(message);
            pingSent = connection.sendFrame(ScriptedWebSocketPeer::Ping, "probe");
            while (auto frame = connection.receive())
                if (frame->payload == "marker") break;
            pongsBeforeMarker = static_cast<int>(flooding.receivedPongs().size());
            connection.echoUntilClosed();
        });
        recorder = std::make_shared<Recorder>();
        auto socket = open(flooding.url());
        ASSERT_TRUE(waitUntil([&] { return recorder->connected; }));
        socket->writeString("go");
        ASSERT_TRUE(testsupport::holdUntil([&] { return pingSent && loop.pendingTaskCount() >= example.backlog; }));
        socket->writeString("marker");
        ASSERT_TRUE(testsupport::holdUntil([&] { return pongsBeforeMarker >= 0; }));
        EXPECT_EQ(pongsBeforeMarker, 0) << "the reader read past its backlog";
        EXPECT_EQ(loop.pendingTaskCount(), example.backlog) << "waiting: " << example.size << " bytes each";

        ASSERT_TRUE(waitUntil([&] { return !flooding.receivedPongs().empty(); })) << "reading goes on once drained";
        EXPECT_EQ(recorder->data_.size(), example.backlog);
        socket->disconnect();
        ASSERT_TRUE(waitForEnd());
    }
}

// Unsolicited pongs are dropped while the backlog is full, so a peer that
// sends nothing else cannot fill the main queue either.
TEST_F(WebSocketTest, PongsBeyondTheBacklogAreDropped) {
    const std::size_t flood = 3 * net::WebSocketMaximumWaitingMessages;
    peer.setScript([&](Connection& connection) {
        if (!connection.receive()) return;
        for (std::size_t index = 0; index < flood; ++index) connection.sendFrame(ScriptedWebSocketPeer::Pong, "beat");
        connection.sendFrame(ScriptedWebSocketPeer::Ping, "probe");
        connection.echoUntilClosed();
    });
    auto socket = open(peer.url());
    ASSERT_TRUE(waitUntil([&] { return recorder->connected; }));
    socket->writeString("go");
    ASSERT_TRUE(testsupport::holdUntil([&] { return !peer.receivedPongs().empty(); })) << "all pongs were read";
    EXPECT_EQ(foundation::RunLoop::main().pendingTaskCount(), net::WebSocketMaximumWaitingMessages);
    ASSERT_TRUE(waitUntil([&] { return recorder->pongs.size() == net::WebSocketMaximumWaitingMessages; }));
}

// A flood of large messages leaves the main loop its turns: each turn
// delivers at most one, and a block queued with a message runs before the
// next message even when that arrived while the block ran.
TEST_F(WebSocketTest, AFloodOfLargeMessagesTakesOneTurnOfTheMainLoopEach) {
    constexpr std::size_t count = 6;
    peer.setScript([&](Connection& connection) {
        if (!connection.receive()) return;
        const std::string message(2 * net::WebSocketMaximumWaitingBytes, 'm');
        for (std::size_t index = 0; index < count; ++index)
            if (!connection.sendBinary(message)) return;
        connection.echoUntilClosed();
    });
    class Queueing : public Recorder {
    public:
        void websocketDidReceiveData(WebSocket& socket, const foundation::Data& data) override {
            Recorder::websocketDidReceiveData(socket, data);
            order.push_back("message");
            // Holds the turn until the reader has queued the next message.
            foundation::DispatchQueue::main()->async([this] {
                order.push_back("block");
                auto& loop = foundation::RunLoop::main();
                held = testsupport::holdUntil([&] { return loop.pendingTaskCount() > 0 || data_.size() == count; });
            });
        }
        std::vector<std::string> order;
        bool held = true;
    };
    auto queueing = std::make_shared<Queueing>();
    recorder = queueing;
    auto socket = open(peer.url());
    ASSERT_TRUE(waitUntil([&] { return recorder->connected; }));
    socket->writeString("go");

    auto& loop = foundation::RunLoop::main();
    const auto deadline = std::chrono::steady_clock::now() + kRealTimeLimit;
    while (queueing->data_.size() < count && std::chrono::steady_clock::now() < deadline) {
        if (!testsupport::holdUntil([&] { return loop.pendingTaskCount() > 0; }, std::chrono::milliseconds(100)))
            continue;
        const std::size_t before = queueing->data_.size();
        loop.runPendingTasks();
        ASSERT_LE(queueing->data_.size() - before, 1u) << "a turn ran two large messages";
        ASSERT_TRUE(queueing->held);
    }
    ASSERT_EQ(queueing->data_.size(), count);
    std::vector<std::string> expected;
    for (std::size_t index = 0; index < count; ++index) expected.insert(expected.end(), {"message", "block"});
    EXPECT_EQ(queueing->order, expected);
    socket->disconnect();
    ASSERT_TRUE(waitForEnd());
}

TEST_F(WebSocketTest, TheEnvironmentsProxyFollowsLibcurlsRules) {
    struct Variable {
        const char* name;
        std::optional<std::string> saved;
    };
    std::vector<Variable> variables = {{"http_proxy", {}}, {"https_proxy", {}}, {"HTTPS_PROXY", {}}, {"all_proxy", {}},
                                       {"ALL_PROXY", {}},  {"no_proxy", {}},    {"NO_PROXY", {}}};
    for (auto& variable : variables) {
        if (const char* value = std::getenv(variable.name)) variable.saved = value;
        ::unsetenv(variable.name);
    }
    struct Case {
        std::vector<std::pair<const char*, const char*>> environment;
        const char* address;
        const char* expected;
    };
    const Case cases[] = {
        {{{"http_proxy", "http://proxy:3128"}}, "ws://tags.example.com/", "http://proxy:3128"},
        {{{"http_proxy", "http://proxy:3128"}}, "wss://tags.example.com/", ""},
        {{{"https_proxy", "http://secure:3128"}, {"http_proxy", "http://proxy:3128"}},
         "wss://tags.example.com/",
         "http://secure:3128"},
        {{{"HTTPS_PROXY", "http://upper:3128"}}, "https://tags.example.com/", "http://upper:3128"},
        {{{"all_proxy", "http://all:1"}}, "ws://tags.example.com/", "http://all:1"},
        {{{"http_proxy", "http://proxy:3128"}, {"no_proxy", "example.com"}}, "ws://tags.example.com/", ""},
        {{{"http_proxy", "http://proxy:3128"}, {"no_proxy", ".example.com"}}, "ws://tags.example.com/", ""},
        {{{"http_proxy", "http://proxy:3128"}, {"NO_PROXY", "other.org, *"}}, "ws://tags.example.com/", ""},
        {{{"http_proxy", "http://proxy:3128"}, {"no_proxy", "ample.com"}},
         "ws://tags.example.com/",
         "http://proxy:3128"},
        {{{"http_proxy", "http://proxy:3128"}}, "ws://127.0.0.1:9000/", ""},
        {{{"http_proxy", "http://proxy:3128"}}, "ws://localhost/", ""},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.address);
        for (const auto& [name, value] : example.environment) ::setenv(name, value, 1);
        EXPECT_EQ(WebSocket::proxyFromEnvironment(*net::URL::fromString(example.address)), example.expected);
        for (const auto& [name, value] : example.environment) ::unsetenv(name);
    }
    for (const auto& variable : variables)
        if (variable.saved) ::setenv(variable.name, variable.saved->c_str(), 1);
}

} // namespace
