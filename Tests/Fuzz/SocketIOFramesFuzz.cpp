// libFuzzer target for the Socket.IO client's frame handling: the input is a
// run of text frames, one per line, handed to a connection as its WebSocket
// would hand them. Any frames leave the connection consistent: connected
// only with a connection id and positive ping values, namespaces that begin
// with "/", event types of one digit and events only in message packets.

#include "EmbeddedLibs/Socket.IO/SIOLog.h"
#include "EmbeddedLibs/Socket.IO/SocketIOConnection.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

using fuzzing::check;

namespace {

class SilentLog : public SIOLog {
protected:
    void write(Level, const std::string&) override {}
};

class Listener : public SocketIOConnectionDelegate {
public:
    bool socketConnectionEventFired(SocketIOConnection&, const std::string&,
                                    const std::optional<foundation::JSON>& data, const SocketIOEventError&) override {
        check(!data || data->is_array(), "event data is an array");
        return true;
    }
};

} // namespace

ORVANE_FUZZ_TARGET(SocketIOFrames) {
    SIOLog::Scope silent(std::make_shared<SilentLog>());
    auto connection = SocketIOConnection::socketWithURL("http://127.0.0.1:9/stream");
    auto listener = std::make_shared<Listener>();
    connection->setDelegate(listener);
    connection->setShouldReconnect(false);
    // A WebSocket that never opens: the connection reads its frames but
    // sends nothing.
    auto socket = net::WebSocket::create(*net::URL::fromString("ws://127.0.0.1:9/"));

    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        auto end = input.find('\n');
        std::string frame(input.substr(0, end));
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

        SocketIOConnection reader("http://h");
        if (auto message = reader.parseSocketMessage(frame)) {
            check(message->eventType() > -10 && message->eventType() < 10, "the event type is one digit");
            check(!message->event() || message->packetType() == 4, "only message packets name events");
        }
        connection->websocketDidReceiveMessage(*socket, frame);
        check(!connection->connected() || (connection->sid() && !connection->sid()->empty() &&
                                           connection->pingInterval() > 0 && connection->pingTimeout() > 0),
              "connected only after a valid open packet");
        check(connection->currentNamespace().starts_with("/"), "the namespace begins with /");
    }
    return 0;
}
