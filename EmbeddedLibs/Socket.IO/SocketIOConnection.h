#pragma once

#include "EmbeddedLibs/Socket.IO/SocketIOConnectionDelegate.h"
#include "EmbeddedLibs/Socket.IO/SocketIOMessage.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Network/WebSocket.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern const char* const SIOLoggerDomain;               // "Socket.IO"
extern const char* const SocketIOConnectEvent;          // "connect"
extern const char* const SocketIONamespaceConnectEvent; // "namespaceConnect" (never raised)
extern const char* const SocketIODisconnectEvent;       // "disconnect"
extern const char* const SocketIOErrorEvent;            // "error"
extern const char* const SocketIOReconnectAttemptEvent; // "reconnectAttempt" (never raised)
extern const char* const SocketIOReconnectEvent;        // "reconnect" (never raised)
extern const char* const SocketIOErrorDomain;           // "SocketIOErrorDomain"

enum SocketIOErrorCode : long {
    // A ping went unanswered for the ping time-out.
    SocketIOErrorPingTimeout = 0,
    // connect() found the reconnection counter at its maximum.
    SocketIOErrorMaximumReconnectAttempts = 1,
    // The server's open packet was missing or unusable.
    SocketIOErrorInvalidOpenPacket = 2,
};

// A Socket.IO client speaking the Engine.IO revision in which the client
// sends the pings (no protocol revision parameter in the address; a
// socket.io 4 server needs allowEIO3), over one WebSocket.
//
// It reads the server's open packet (connection id, ping interval and
// time-out), pings at the server's interval, joins one namespace, sends
// events with JSON arguments and raises received events to its delegate
// and to handlers by event name. Only a valid open packet (a connection id
// and positive ping values) marks the connection connected; any other
// frame read as an open packet raises "error" with
// SocketIOErrorInvalidOpenPacket and closes the WebSocket. Received binary
// frames are only logged.
//
// Losses. Each of these ends the WebSocket and raises "disconnect" once,
// with its error: the WebSocket closes or fails; no open packet comes
// within the WebSocket configuration's connectTimeout of the upgrade
// (URLErrorTimedOut); a ping goes unanswered for the ping time-out
// (SocketIOErrorPingTimeout). After a loss, while shouldReconnect(), the
// counter grows by one and the connection reconnects after
// reconnectDelay(counter); when the counter reaches maxReconnectAttempts()
// it gives up at once: "error" with SocketIOErrorMaximumReconnectAttempts,
// then disconnect(). The counter returns to 0 only when the link has
// proved itself, at the first pong that answers one of its pings: an open
// packet alone does not, so a peer that opens and then fails costs a
// bounded number of attempts, not a loop.
//
// A namespace disconnect from the server ("41/<namespace>,") while the
// Engine.IO connection stays puts the connection back in "/" and raises
// "disconnect" with the namespace left as its data and no error.
//
// Main thread only; the WebSocket delivers on the main queue and the
// timers run on the main run loop (foundation Clock).
class SocketIOConnection : public net::WebSocketDelegate, public std::enable_shared_from_this<SocketIOConnection> {
public:
    // Takes the event's argument array, or nullopt.
    using Handler = std::function<void(const std::optional<foundation::JSON>& data)>;
    using HandlerTable = std::map<std::string, std::vector<Handler>>;

    static std::shared_ptr<SocketIOConnection> socketWithURL(const std::string& url);
    // `url` is the base address (http, https, ws or wss); the connection
    // opens <url>/socket.io/?transport=websocket&b64=1.
    explicit SocketIOConnection(const std::string& url);
    ~SocketIOConnection() override;

    const HandlerTable& eventHandlers() const { return eventHandlers_; }
    std::shared_ptr<SocketIOConnectionDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SocketIOConnectionDelegate> delegate) { delegate_ = std::move(delegate); }
    bool shouldReconnect() const { return shouldReconnect_; }
    void setShouldReconnect(bool shouldReconnect) { shouldReconnect_ = shouldReconnect; }
    // Reconnections made since the link last proved itself (see above).
    long reconnectAttempts() const { return reconnectAttempts_; }
    void setReconnectAttempts(long attempts) { reconnectAttempts_ = attempts; }
    long maxReconnectAttempts() const { return maxReconnectAttempts_; }
    void setMaxReconnectAttempts(long attempts) { maxReconnectAttempts_ = attempts; }
    // The wait before the reconnection that brings the counter to `attempt`
    // (1 after the first loss): 1 s, doubled at each further attempt, at
    // most 30 s.
    static double reconnectDelay(long attempt);
    // "<namespace>#<sid>"; nullopt while there is no sid.
    std::optional<std::string> socketID() const;
    bool connected() const { return connected_; }
    bool connecting() const { return connecting_; }

    // The connection id of the last valid open packet; nullopt before one
    // and after disconnect().
    const std::optional<std::string>& sid() const { return sid_; }
    // The connection base: the base address, "/" and "socket.io/".
    const std::string& url() const { return url_; }
    const std::string& currentNamespace() const { return currentNamespace_; }
    // The server's ping values in milliseconds; 0 before a valid open packet.
    long pingInterval() const { return pingInterval_; }
    long pingTimeout() const { return pingTimeout_; }
    // The current WebSocket, or nullptr before the first connect().
    const net::WebSocketPtr& socket() const { return socket_; }
    // The configuration of the WebSockets the connection opens (proxy,
    // time-outs, extra trust anchors).
    const net::WebSocketConfiguration& webSocketConfiguration() const { return webSocketConfiguration_; }
    void setWebSocketConfiguration(net::WebSocketConfiguration configuration);

    // Opens or reopens the WebSocket, or gives up with
    // SocketIOErrorMaximumReconnectAttempts when the counter is at the
    // maximum. A reconnection that was waiting for its delay is dropped.
    void connect();
    // Tears the connection down for good: handlers and delegate are
    // dropped, no reconnection, timers cancelled.
    void disconnect();
    void joinNameSpace(const std::string& name);
    // Appends `handler` to the event's list (nothing for an empty handler).
    void on(const std::string& event, Handler handler);
    void removeHandlersForEvent(const std::string& event);
    void removeAllHandlers();
    void emitEvent(const std::string& event, const std::vector<foundation::JSON>& items);
    // Hears every event frame as the connection writes it, whether or not a
    // socket is open to take it: the log leaves event arguments out, since
    // they may carry credentials.
    void setWrittenEventObserver(std::function<void(const std::string& frame)> observer) {
        writtenEventObserver_ = std::move(observer);
    }
    // Sends a raw Engine.IO packet: the packet type in decimal followed by
    // `message`, then each element of `data` as a binary frame.
    void sendMessage(const std::string& message, SocketIOPacketType packetType,
                     const std::optional<std::vector<foundation::Data>>& data = std::nullopt);

    // Reads one text frame (nullptr when it has no packet type or belongs
    // to another namespace). A namespace-connect frame moves
    // currentNamespace().
    SocketIOMessagePtr parseSocketMessage(const std::string& frame);

    // net::WebSocketDelegate
    void websocketDidConnect(net::WebSocket& socket) override;
    void websocketDidDisconnect(net::WebSocket& socket, foundation::ErrorPtr error) override;
    void websocketDidReceiveMessage(net::WebSocket& socket, const std::string& text) override;
    void websocketDidReceiveData(net::WebSocket& socket, const foundation::Data& data) override;

private:
    bool isStale(const net::WebSocket& socket) const;
    void emit(const std::string& event, SocketIOPacketType packetType, SocketIOEventType eventType,
              const std::vector<foundation::JSON>& items);
    bool parseConnectionMessage(const std::string& frame);
    void rejectOpenPacket();
    void connectionLost(foundation::ErrorPtr error);
    void abandonSocket(foundation::ErrorPtr error);
    void leaveNamespace();
    void notifyOfEvent(const std::string& event, const std::optional<foundation::JSON>& data,
                       const SocketIOEventError& error);
    void setConnected(bool connected);
    void setupTimers();
    void cleanupTimers();
    void resetPingTimer();
    void resetTimeoutTimer();
    void pingIntervalTimerTick(foundation::Timer& timer);
    void pingTimeoutTimerTick(foundation::Timer& timer);
    void openPacketTimerTick(foundation::Timer& timer);
    void reconnectTimerTick(foundation::Timer& timer);

    std::string url_;
    std::string currentNamespace_ = "/";
    std::function<void(const std::string&)> writtenEventObserver_;
    std::optional<std::string> sid_;
    net::WebSocketPtr socket_;
    net::WebSocketConfiguration webSocketConfiguration_;
    std::weak_ptr<SocketIOConnectionDelegate> delegate_;
    HandlerTable eventHandlers_;
    bool shouldReconnect_ = true;
    long reconnectAttempts_ = 0;
    long maxReconnectAttempts_ = 3;
    bool connected_ = false;
    bool connecting_ = false;
    long pingInterval_ = 0;
    long pingTimeout_ = 0;
    foundation::TimerPtr pingIntervalTimer_;
    foundation::TimerPtr pingTimeoutTimer_;
    foundation::TimerPtr openPacketTimer_;
    foundation::TimerPtr reconnectTimer_;
    // A ping went out and its pong has not come yet.
    bool pingUnanswered_ = false;
};

using SocketIOConnectionPtr = std::shared_ptr<SocketIOConnection>;
