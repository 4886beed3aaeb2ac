#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Network/WebSocket.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace net {

// The I/O of one connection, as its WebSocket sees it: the commands below
// return at once and hand their work to the engine's own thread; the
// engine reports back through the deliver… members, which reach the owner
// on the main queue (and nobody once the owner is gone). The transport
// lives in WebSocketConnection, so that this header stays free of Asio.
class WebSocket::Engine {
public:
    // A TLS engine for a wss or https URL, a plain one otherwise.
    static std::shared_ptr<Engine> create(std::weak_ptr<WebSocket> owner, URL url, std::vector<std::string> protocols,
                                          WebSocketConfiguration configuration);
    explicit Engine(std::weak_ptr<WebSocket> owner);
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    virtual void run() = 0;
    // Ends the thread; nothing is reported afterwards.
    virtual void stop() = 0;
    // Opens the connection, within the configuration's connect time-out.
    virtual void start() = 0;
    virtual void sendText(std::string text) = 0;
    virtual void sendBinary(std::string bytes) = 0;
    virtual void sendPing(std::string payload) = 0;
    // Starts the close handshake, which ends within the close time-out.
    virtual void close() = 0;

protected:
    void deliverConnected();
    void deliverText(std::string text);
    void deliverData(foundation::Data data);
    // Dropped while the backlog is full.
    void deliverPong(foundation::Data payload);
    void deliverDisconnected(foundation::ErrorPtr error);
    // Engine thread, after a message was delivered: whether the reader may
    // read another now. When it may not (the backlog is full, see
    // WebSocketMaximumWaitingBytes), `resume` runs on the main thread once
    // the main queue has run all that this engine queued.
    bool mayReadAnother(std::function<void()> resume);

private:
    // The messages and pongs on their way to the main queue, shared with
    // the blocks that carry them.
    struct Backlog;

    template <class Call>
    void deliver(Call call, std::optional<std::size_t> counted = std::nullopt);

    std::weak_ptr<WebSocket> owner_;
    std::shared_ptr<Backlog> backlog_;
};

} // namespace net
