#include "Platform/Network/WebSocket.h"

const char* const net::WebSocketErrorDomain = "WebSocketErrorDomain";

namespace net {

void WebSocketDelegate::websocketDidConnect(WebSocket&) {}
void WebSocketDelegate::websocketDidDisconnect(WebSocket&, foundation::ErrorPtr) {}
void WebSocketDelegate::websocketDidReceiveMessage(WebSocket&, const std::string&) {}
void WebSocketDelegate::websocketDidReceiveData(WebSocket&, const foundation::Data&) {}
void WebSocketDelegate::websocketDidReceivePong(WebSocket&, const foundation::Data&) {}

class WebSocket::Engine {};

std::shared_ptr<WebSocket> WebSocket::create(URL url, std::vector<std::string> protocols,
                                             WebSocketConfiguration configuration) {
    return std::shared_ptr<WebSocket>(new WebSocket(std::move(url), std::move(protocols), std::move(configuration)));
}

WebSocket::WebSocket(URL url, std::vector<std::string> protocols, WebSocketConfiguration configuration)
    : url_(std::move(url)), protocols_(std::move(protocols)), configuration_(std::move(configuration)) {}

WebSocket::~WebSocket() = default;

void WebSocket::setDelegate(std::weak_ptr<WebSocketDelegate> delegate) { delegate_ = std::move(delegate); }
void WebSocket::connect() { opened_ = true; }
void WebSocket::disconnect() { connected_ = false; }
bool WebSocket::writeString(const std::string&) { return connected_; }
bool WebSocket::writeData(const foundation::Data&) { return connected_; }
bool WebSocket::writePing(const foundation::Data&) { return connected_; }
std::string WebSocket::description() const { return "<WebSocket " + url_.absoluteString() + ">"; }
std::string WebSocket::proxyFromEnvironment(const URL&) { return {}; }
void WebSocket::deliverConnected() {}
void WebSocket::deliverText(const std::string&) {}
void WebSocket::deliverData(const foundation::Data&) {}
void WebSocket::deliverPong(const foundation::Data&) {}
void WebSocket::deliverDisconnected(foundation::ErrorPtr) {}

} // namespace net
