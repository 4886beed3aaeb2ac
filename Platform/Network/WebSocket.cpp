/*
 * Holds the main-thread side of a WebSocket and leaves the I/O to an engine that connect()
 * creates. Four flags, opened_, connected_, closing_ and finished_, decide what is allowed: writes
 * go to the engine while connected_ is set, and the deliver methods pass the engine's reports on
 * to the weakly held delegate. Because the flags are tested again on delivery, a report that was
 * already on its way when disconnect() ran is dropped, except the final one. The proxy lookup at
 * the end of the public methods is separate and reads just the URL and the environment.
 */
#include "Platform/Network/WebSocket.h"

#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Network/WebSocketEngine.h"

#include <cctype>
#include <cstdlib>

const char* const net::WebSocketErrorDomain = "WebSocketErrorDomain";

namespace net {

void WebSocketDelegate::websocketDidConnect(WebSocket&) {}
void WebSocketDelegate::websocketDidDisconnect(WebSocket&, foundation::ErrorPtr) {}
void WebSocketDelegate::websocketDidReceiveMessage(WebSocket&, const std::string&) {}
void WebSocketDelegate::websocketDidReceiveData(WebSocket&, const foundation::Data&) {}
void WebSocketDelegate::websocketDidReceivePong(WebSocket&, const foundation::Data&) {}

namespace {

bool isLoopback(const std::string& host) { return host == "localhost" || host == "::1" || host.starts_with("127."); }

// Unset and empty variables both come back as "", so the lookups below fall through to the next
// name in either case.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Whether no_proxy (curl's rules) exempts `host`.
bool exempted(const std::string& host, const std::string& noProxy) {
    // Each pass handles one comma-separated entry; the last one takes end = size(), so start
    // becomes size() + 1 and the loop ends. An empty list gives one empty entry, which matches
    // nothing.
    std::size_t start = 0;
    while (start <= noProxy.size()) {
        auto end = noProxy.find(',', start);
        if (end == std::string::npos) end = noProxy.size();
        std::string entry = noProxy.substr(start, end - start);
        entry.erase(0, entry.find_first_not_of(" \t"));
        entry.erase(entry.find_last_not_of(" \t") + 1);
        for (auto& character : entry)
            character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
        if (entry == "*") return true;
        if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
        // The dot put before the entry makes the suffix match stop at a label: "example.com"
        // covers "api.example.com" but not "myexample.com".
        if (!entry.empty() && (host == entry || (host.size() > entry.size() && host.ends_with("." + entry))))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

std::shared_ptr<WebSocket> WebSocket::create(URL url, std::vector<std::string> protocols,
                                             WebSocketConfiguration configuration) {
    return std::shared_ptr<WebSocket>(new WebSocket(std::move(url), std::move(protocols), std::move(configuration)));
}

WebSocket::WebSocket(URL url, std::vector<std::string> protocols, WebSocketConfiguration configuration)
    : url_(std::move(url)), protocols_(std::move(protocols)), configuration_(std::move(configuration)) {}

WebSocket::~WebSocket() {
    // The engine exists only once connect() has run. Stopping it here ends its I/O before the
    // members go away.
    if (engine_) engine_->stop();
}

void WebSocket::setDelegate(std::weak_ptr<WebSocketDelegate> delegate) { delegate_ = std::move(delegate); }

void WebSocket::connect() {
    foundation::assertMainThread();
    if (opened_) return;
    opened_ = true;
    // The engine gets a weak reference, so it does not keep this object alive and dropping the
    // last WebSocketPtr still reaches the destructor.
    engine_ = Engine::create(weak_from_this(), url_, protocols_, configuration_);
    engine_->run();
    engine_->start();
}

void WebSocket::disconnect() {
    foundation::assertMainThread();
    if (!opened_ || closing_ || finished_) return;
    closing_ = true;
    // Cleared at once rather than at the end of the handshake, so writes are refused and queued
    // messages are dropped from here on. finished_ stays false, which lets the final disconnect
    // report through.
    connected_ = false;
    engine_->close();
}

bool WebSocket::writeString(const std::string& text) {
    foundation::assertMainThread();
    if (!connected_) return false;
    // The true that follows means the text was handed to the engine, not that it has been sent.
    engine_->sendText(text);
    return true;
}

bool WebSocket::writeData(const foundation::Data& data) {
    foundation::assertMainThread();
    if (!connected_) return false;
    engine_->sendBinary(data.toString());
    return true;
}

bool WebSocket::writePing(const foundation::Data& payload) {
    foundation::assertMainThread();
    // RFC 6455 limits the payload of a control frame to 125 bytes.
    if (!connected_ || payload.length() > 125) return false;
    engine_->sendPing(payload.toString());
    return true;
}

std::string WebSocket::description() const {
    return foundation::stringWithFormat("<WebSocket: %p> %@", static_cast<const void*>(this), url_.absoluteString());
}

std::string WebSocket::proxyFromEnvironment(const URL& url) {
    std::string host = url.host();
    if (host.empty() || isLoopback(host)) return {};
    std::string noProxy = environment("no_proxy");
    if (noProxy.empty()) noProxy = environment("NO_PROXY");
    if (exempted(host, noProxy)) return {};
    std::string scheme = url.scheme();
    std::string proxy;
    if (scheme == "wss" || scheme == "https") {
        proxy = environment("https_proxy");
        if (proxy.empty()) proxy = environment("HTTPS_PROXY");
    } else {
        // Only the lower-case name is read, as libcurl does, because in a CGI program HTTP_PROXY
        // can hold the Proxy header of a request.
        proxy = environment("http_proxy");
    }
    if (proxy.empty()) proxy = environment("all_proxy");
    if (proxy.empty()) proxy = environment("ALL_PROXY");
    return proxy;
}

void WebSocket::deliverConnected() {
    // The opening may have succeeded just before disconnect() ran; its report then arrives late
    // and must not set connected_ again.
    if (closing_ || finished_) return;
    connected_ = true;
    if (auto delegate = delegate_.lock()) delegate->websocketDidConnect(*this);
}

void WebSocket::deliverText(const std::string& text) {
    if (!connected_) return;
    if (auto delegate = delegate_.lock()) delegate->websocketDidReceiveMessage(*this, text);
}

void WebSocket::deliverData(const foundation::Data& data) {
    if (!connected_) return;
    if (auto delegate = delegate_.lock()) delegate->websocketDidReceiveData(*this, data);
}

void WebSocket::deliverPong(const foundation::Data& payload) {
    if (!connected_) return;
    if (auto delegate = delegate_.lock()) delegate->websocketDidReceivePong(*this, payload);
}

void WebSocket::deliverDisconnected(foundation::ErrorPtr error) {
    if (finished_) return;
    finished_ = true;
    connected_ = false;
    // The delegate may drop its last reference to this socket inside the callback; self postpones
    // the destructor until the call has returned.
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->websocketDidDisconnect(*this, std::move(error));
}

} // namespace net
