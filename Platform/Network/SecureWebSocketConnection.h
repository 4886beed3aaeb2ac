#pragma once

#include "Platform/Network/WebSocketStreamConnection.h"

#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <memory>

namespace net {

// A WebSocket connection over TLS (wss): the peer's certificate chain is
// verified against the system's trust anchors and the configuration's
// additional ones, and must name the URL's host.
class SecureWebSocketConnection final
    : public WebSocketStreamConnection<boost::beast::ssl_stream<boost::beast::tcp_stream>> {
public:
    SecureWebSocketConnection(std::weak_ptr<WebSocket> owner, URL url, std::vector<std::string> protocols,
                              WebSocketConfiguration configuration);
    ~SecureWebSocketConnection() override;

protected:
    tcp::socket& socket() override;
    void secure(std::function<void(error_code)> done) override;
    Stream& stream() override;

private:
    boost::asio::ssl::context context_{boost::asio::ssl::context::tls_client};
    std::unique_ptr<Stream> stream_;
};

} // namespace net
