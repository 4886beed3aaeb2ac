/*
 * Joins the shared WebSocket stream connection to a plain TCP stream, which it owns and exposes
 * through overrides of the base's virtual methods.
 */
#pragma once

#include "Platform/Network/WebSocketStreamConnection.h"

#include <boost/beast/core/tcp_stream.hpp>

namespace net {

// A WebSocket connection over plain TCP (ws).
class PlainWebSocketConnection final : public WebSocketStreamConnection<boost::beast::tcp_stream> {
public:
    PlainWebSocketConnection(std::weak_ptr<WebSocket> owner, URL url, std::vector<std::string> protocols,
                             WebSocketConfiguration configuration);
    ~PlainWebSocketConnection() override;

protected:
    tcp::socket& socket() override;
    void secure(std::function<void(error_code)> done) override;
    Stream& stream() override;

private:
    // Built on the inherited io_, which is ready because bases are constructed before members and
    // destroyed after them.
    Stream stream_{io_};
};

} // namespace net
