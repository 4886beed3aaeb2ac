/*
 * Puts TLS under the WebSocket stream: the constructor prepares the trust settings and the stream,
 * and secure() runs the client handshake and reports its result through `done`.
 */
#include "Platform/Network/SecureWebSocketConnection.h"

#include <boost/asio/ssl/host_name_verification.hpp>
#include <openssl/ssl.h>

namespace net {

namespace asio = boost::asio;

SecureWebSocketConnection::SecureWebSocketConnection(std::weak_ptr<WebSocket> owner, URL url,
                                                     std::vector<std::string> protocols,
                                                     WebSocketConfiguration configuration)
    : WebSocketStreamConnection(std::move(owner), std::move(url), std::move(protocols), std::move(configuration)) {
    context_.set_default_verify_paths();
    if (!this->configuration().additionalTrustedCertificatesPEM.empty()) {
        error_code ignored;
        const auto& pem = this->configuration().additionalTrustedCertificatesPEM;
        context_.add_certificate_authority(asio::buffer(pem), ignored);
    }
    context_.set_verify_mode(asio::ssl::verify_peer);
    // Created last because an SSL object takes over the context's settings when it is made.
    stream_ = std::make_unique<Stream>(io_, context_);
}

SecureWebSocketConnection::~SecureWebSocketConnection() = default;

WebSocketConnection::tcp::socket& SecureWebSocketConnection::socket() {
    return boost::beast::get_lowest_layer(*stream_).socket();
}

void SecureWebSocketConnection::secure(std::function<void(error_code)> done) {
    auto& tls = stream_->next_layer();
    std::string host = url().host();
    error_code notAnAddress;
    asio::ip::make_address(host, notAnAddress);
    // Server name indication carries DNS names only, so nothing is sent for an address literal.
    if (notAnAddress) SSL_set_tlsext_host_name(tls.native_handle(), host.c_str());
    asio::ssl::host_name_verification verify(host);
    // Called during the handshake, so this object must outlive it. The verifier refuses a failed
    // chain check as well as a wrong name, and either one sets certificateRejected_.
    tls.set_verify_callback([this, verify](bool preverified, asio::ssl::verify_context& context) mutable {
        bool accepted = verify(preverified, context);
        if (!accepted) certificateRejected_ = true;
        return accepted;
    });
    tls.async_handshake(asio::ssl::stream_base::client, [done](error_code error) { done(error); });
}

SecureWebSocketConnection::Stream& SecureWebSocketConnection::stream() { return *stream_; }

} // namespace net
