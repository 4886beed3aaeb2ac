/*
 * Supplies the socket, the securing step and the stream for a WebSocket connection whose bytes
 * travel over TCP unencrypted.
 */
#include "Platform/Network/PlainWebSocketConnection.h"

namespace net {

PlainWebSocketConnection::PlainWebSocketConnection(std::weak_ptr<WebSocket> owner, URL url,
                                                   std::vector<std::string> protocols,
                                                   WebSocketConfiguration configuration)
    : WebSocketStreamConnection(std::move(owner), std::move(url), std::move(protocols), std::move(configuration)) {}

PlainWebSocketConnection::~PlainWebSocketConnection() = default;

WebSocketConnection::tcp::socket& PlainWebSocketConnection::socket() {
    return boost::beast::get_lowest_layer(stream_).socket();
}

// There is no handshake to wait for, so done runs with a success code before secure() returns; the
// caller must be ready for that.
void PlainWebSocketConnection::secure(std::function<void(error_code)> done) { done({}); }

PlainWebSocketConnection::Stream& PlainWebSocketConnection::stream() { return stream_; }

} // namespace net
