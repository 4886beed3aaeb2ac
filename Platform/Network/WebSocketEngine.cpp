#include "Platform/Network/WebSocketEngine.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Network/PlainWebSocketConnection.h"
#include "Platform/Network/SecureWebSocketConnection.h"

namespace net {

std::shared_ptr<WebSocket::Engine> WebSocket::Engine::create(std::weak_ptr<WebSocket> owner, URL url,
                                                             std::vector<std::string> protocols,
                                                             WebSocketConfiguration configuration) {
    std::string scheme = url.scheme();
    if (scheme == "wss" || scheme == "https")
        return std::make_shared<SecureWebSocketConnection>(std::move(owner), std::move(url), std::move(protocols),
                                                           std::move(configuration));
    return std::make_shared<PlainWebSocketConnection>(std::move(owner), std::move(url), std::move(protocols),
                                                      std::move(configuration));
}

template <class Call>
void WebSocket::Engine::deliver(Call call) {
    foundation::DispatchQueue::main()->async([owner = owner_, call] {
        if (auto strong = owner.lock()) call(*strong);
    });
}

void WebSocket::Engine::deliverConnected() {
    deliver([](WebSocket& owner) { owner.deliverConnected(); });
}

void WebSocket::Engine::deliverText(std::string text) {
    deliver([text = std::move(text)](WebSocket& owner) { owner.deliverText(text); });
}

void WebSocket::Engine::deliverData(foundation::Data data) {
    deliver([data = std::move(data)](WebSocket& owner) { owner.deliverData(data); });
}

void WebSocket::Engine::deliverPong(foundation::Data payload) {
    deliver([payload = std::move(payload)](WebSocket& owner) { owner.deliverPong(payload); });
}

void WebSocket::Engine::deliverDisconnected(foundation::ErrorPtr error) {
    deliver([error = std::move(error)](WebSocket& owner) { owner.deliverDisconnected(error); });
}

} // namespace net
