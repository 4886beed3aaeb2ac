#pragma once

#include "Platform/Foundation/Mutex.h"
#include "Samples/EditorService/LoopbackHTTPServer.h"
#include "Samples/EditorService/LoopbackListener.h"
#include "Samples/EditorService/TLSIdentity.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;

namespace samples {

// A WebSocket server on 127.0.0.1 with an ephemeral port whose every
// connection runs a script, so that tests can send what a real server
// never would: bad frames, truncated frames, silence, hang-ups, endless
// data. One thread per connection. It also tunnels HTTP CONNECT requests to
// itself, so it can stand in for a proxy (without TLS). With a TLS
// identity it speaks TLS from the first byte (wss). The destructor wakes
// every script that waits for the client and closes all connections.
class ScriptedWebSocketPeer {
public:
    enum Opcode : std::uint8_t { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

    struct Frame {
        std::uint8_t opcode = Text;
        std::string payload;
        bool fin = true;
    };

    // How the peer answers an upgrade request.
    enum class Upgrade {
        Accept,         // 101 with the right accept key; then the script runs
        WrongAcceptKey, // 101 with a wrong key
        NotFound,       // 404
        HangUp,         // closes without answering
        Silent,         // never answers (until the peer stops)
    };

    // One client connection, handed to the script on its thread.
    class Connection {
    public:
        // The upgrade request (after the CONNECT, when tunnelled).
        const RecordedRequest& request() const { return request_; }

        bool sendText(std::string_view text) { return sendFrame(Text, text); }
        bool sendBinary(std::string_view bytes) { return sendFrame(Binary, bytes); }
        // A frame as a server writes it, optionally with reserved bits set or
        // a mask, which a server must not use.
        bool sendFrame(std::uint8_t opcode, std::string_view payload, bool fin = true, std::uint8_t reservedBits = 0,
                       bool masked = false);
        bool sendClose(std::uint16_t code, std::string_view reason = {});
        // Any bytes at all.
        bool sendRaw(std::string_view bytes);

        // The next data or close frame of the client (pings are answered
        // with pongs, and both recorded); nullopt when the client hung up, the
        // peer is stopping, a frame is malformed or `timeout` of real time
        // passes.
        std::optional<Frame> receive(std::chrono::milliseconds timeout = std::chrono::seconds(10));
        // Echoes data frames until the client's close frame, which it
        // answers; false when the connection ended otherwise.
        bool echoUntilClosed();
        // Closes the connection without a close frame.
        void hangUp();

        Connection(ScriptedWebSocketPeer& peer, int fd, int wakeFd) : peer_(peer), fd_(fd), wakeFd_(wakeFd) {}

    private:
        friend class ScriptedWebSocketPeer;
        bool fill(std::chrono::steady_clock::time_point deadline);
        bool need(std::size_t length, std::chrono::steady_clock::time_point deadline);
        std::optional<std::string> readHead(std::chrono::steady_clock::time_point deadline);

        ScriptedWebSocketPeer& peer_;
        ssl_st* ssl_ = nullptr;
        int fd_;
        int wakeFd_;
        std::string buffer_;
        RecordedRequest request_;
    };

    using Script = std::function<void(Connection&)>;

    // Listens before returning. The default script echoes until the client
    // closes.
    ScriptedWebSocketPeer();
    explicit ScriptedWebSocketPeer(const TLSIdentity& identity);
    ~ScriptedWebSocketPeer();
    ScriptedWebSocketPeer(const ScriptedWebSocketPeer&) = delete;
    ScriptedWebSocketPeer& operator=(const ScriptedWebSocketPeer&) = delete;

    int port() const { return listener_.port(); }
    // "ws://127.0.0.1:<port><path>" ("wss://…" with TLS)
    std::string url(const std::string& path = "/") const;

    // For connections accepted from now on.
    void setScript(Script script);
    void setUpgrade(Upgrade upgrade);

    // CONNECT requests, as received.
    std::vector<RecordedRequest> connectRequests() const;
    // Upgrade requests (one per connection that sent one).
    std::vector<RecordedRequest> upgradeRequests() const;
    // Text frames the clients sent, over all connections, in order.
    std::vector<std::string> receivedTexts() const;
    // Binary frames the clients sent, over all connections, in order.
    std::vector<std::string> receivedBinaries() const;
    // Pings the clients sent (their payloads).
    std::vector<std::string> receivedPings() const;
    // Pongs the clients sent (their payloads).
    std::vector<std::string> receivedPongs() const;
    // Blocks until `predicate` holds for the received texts or `timeout` of
    // real time passes; answers the last reading.
    bool waitForTexts(const std::function<bool(const std::vector<std::string>&)>& predicate,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool waitForUpgrades(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    void serve(int fd);
    // Keeps the payload of a client's ping, pong, text or binary frame.
    void record(const Frame& frame) EXCLUDES(mutex_);

    struct ContextFree {
        void operator()(ssl_ctx_st* context) const;
    };
    std::unique_ptr<ssl_ctx_st, ContextFree> tls_;

    mutable foundation::Mutex mutex_;
    std::condition_variable changed_;
    Script script_ GUARDED_BY(mutex_);
    Upgrade upgrade_ GUARDED_BY(mutex_) = Upgrade::Accept;
    std::vector<RecordedRequest> connectRequests_ GUARDED_BY(mutex_);
    std::vector<RecordedRequest> upgradeRequests_ GUARDED_BY(mutex_);
    std::vector<std::string> receivedTexts_ GUARDED_BY(mutex_);
    std::vector<std::string> receivedBinaries_ GUARDED_BY(mutex_);
    std::vector<std::string> receivedPings_ GUARDED_BY(mutex_);
    std::vector<std::string> receivedPongs_ GUARDED_BY(mutex_);

    // Last: connections are served only once everything above exists.
    LoopbackListener listener_{[this](int fd) { serve(fd); }};
};

} // namespace samples
