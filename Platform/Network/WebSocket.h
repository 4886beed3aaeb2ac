#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Network/URL.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace net {

class WebSocket;

// Domain of the errors a WebSocket reports when the peer closes with a
// status other than normal closure; the code is the close status and the
// description the peer's reason. Failures of the transport (no connection,
// time-out, lost connection, untrusted certificate, a peer that breaks the
// protocol) come in URLErrorDomain.
extern const char* const WebSocketErrorDomain; // "WebSocketErrorDomain"

// What a WebSocket tells its delegate, always on the main queue. Every
// member has a default.
class WebSocketDelegate {
public:
    virtual ~WebSocketDelegate() = default;

    virtual void websocketDidConnect(WebSocket& socket);
    // After a failed opening attempt too. `error` is none after a close
    // handshake with normal closure (1000) or going away (1001), whoever
    // started it.
    virtual void websocketDidDisconnect(WebSocket& socket, foundation::ErrorPtr error);
    virtual void websocketDidReceiveMessage(WebSocket& socket, const std::string& text);
    virtual void websocketDidReceiveData(WebSocket& socket, const foundation::Data& data);
    virtual void websocketDidReceivePong(WebSocket& socket, const foundation::Data& payload);
};

struct WebSocketConfiguration {
    // Opening (TCP, proxy tunnel, TLS and the upgrade) must end within this
    // many seconds of the foundation Clock.
    double connectTimeout = 30;
    // A close handshake this client started ends after this many seconds of
    // the foundation Clock even when the peer never answers.
    double closeTimeout = 5;
    // The longest message (all frames of it) accepted; a longer one ends the
    // connection with URLErrorDataLengthExceedsMaximum.
    std::size_t maximumMessageSize = 16 * 1024 * 1024;
    // Extra fields of the upgrade request.
    std::map<std::string, std::string> headers;
    // The proxy for this connection, as "http://[user:password@]host:port";
    // an empty text means none. nullopt: the proxy that libcurl would use,
    // read from the environment (see proxyFromEnvironment).
    std::optional<std::string> proxy;
    // Trust anchors (PEM) accepted besides the system's, for TLS peers.
    std::string additionalTrustedCertificatesPEM;
};

// What one WebSocket's reader may queue for the main queue. Once the
// messages (and pongs) that it queued and the delegate has not heard yet
// reach WebSocketMaximumWaitingBytes or WebSocketMaximumWaitingMessages, it
// reads nothing more until the main queue has run them all, and the peer
// waits on TCP flow control meanwhile. So at most that many messages wait
// per connection, holding at most that many bytes plus one message
// (maximumMessageSize). A pong that arrives at the bound is dropped.
inline constexpr std::size_t WebSocketMaximumWaitingBytes = 1024 * 1024;
inline constexpr std::size_t WebSocketMaximumWaitingMessages = 64;

// An RFC 6455 client on a thread of its own: text and binary messages,
// pings and pongs, the close handshake, TLS (wss) with the peer's
// certificate chain and host name always verified, and HTTP proxies
// reached with CONNECT.
//
// - All members are called on the main thread; the delegate (held weakly)
//   hears everything on the main queue, in order.
// - isConnected() is true from websocketDidConnect until disconnect() is
//   called or websocketDidDisconnect. Writes made while it is false are
//   dropped (and answer false).
// - disconnect() starts the close handshake (normal closure); the delegate
//   is still told websocketDidDisconnect when it ends. Messages that arrive
//   after disconnect() are not delivered.
// - A WebSocket opens once: connect() on one that was opened before does
//   nothing. Destroying it closes the connection at once and tells nobody.
class WebSocket : public std::enable_shared_from_this<WebSocket> {
public:
    // `url` is a ws or wss URL (http and https stand for them); `protocols`
    // are offered in the upgrade's
    // Sec-WebSocket-Protocol field (none when empty).
    static std::shared_ptr<WebSocket> create(URL url, std::vector<std::string> protocols = {},
                                             WebSocketConfiguration configuration = {});
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    const URL& url() const { return url_; }
    const std::vector<std::string>& protocols() const { return protocols_; }
    const WebSocketConfiguration& configuration() const { return configuration_; }

    void setDelegate(std::weak_ptr<WebSocketDelegate> delegate);
    std::shared_ptr<WebSocketDelegate> delegate() const { return delegate_.lock(); }

    void connect();
    void disconnect();
    bool isConnected() const { return connected_; }

    bool writeString(const std::string& text);
    bool writeData(const foundation::Data& data);
    // A ping with at most 125 bytes of payload (longer ones are refused).
    bool writePing(const foundation::Data& payload = {});

    std::string description() const;

    // The proxy libcurl would use for `url` from the environment:
    // http_proxy for ws, https_proxy (then HTTPS_PROXY) for wss, all_proxy
    // (then ALL_PROXY) for both, unless no_proxy (or NO_PROXY) names the host
    // ("*", a host, or a domain suffix with or without a leading dot).
    // Loopback hosts never use a proxy. Empty when there is none.
    static std::string proxyFromEnvironment(const URL& url);

    // The connection's I/O, on its own thread; it reports through the
    // deliver members below, on the main queue.
    class Engine;

private:
    WebSocket(URL url, std::vector<std::string> protocols, WebSocketConfiguration configuration);
    friend class Engine;
    void deliverConnected();
    void deliverText(const std::string& text);
    void deliverData(const foundation::Data& data);
    void deliverPong(const foundation::Data& payload);
    void deliverDisconnected(foundation::ErrorPtr error);

    URL url_;
    std::vector<std::string> protocols_;
    WebSocketConfiguration configuration_;
    std::weak_ptr<WebSocketDelegate> delegate_;
    // Main-thread state.
    bool opened_ = false;
    bool connected_ = false;
    bool closing_ = false;
    bool finished_ = false;
    std::shared_ptr<Engine> engine_;
};

using WebSocketPtr = std::shared_ptr<WebSocket>;

} // namespace net
