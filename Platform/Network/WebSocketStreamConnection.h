/*
 * Implements the read, write, ping, close and upgrade steps once for both kinds of connection, by
 * forwarding them to the stream that a subclass returns from stream(). Each step starts an
 * asynchronous operation and returns, and `done` runs from its completion handler. The upgrade
 * sets the stream's options first, because the handshake request and the later reads depend on
 * them.
 */
#pragma once

#include "Platform/Network/WebSocketConnection.h"

#include <boost/beast/websocket/stream.hpp>

namespace net {

// The steps of a WebSocketConnection that Beast's websocket stream takes,
// for a stream over plain TCP or over TLS. Permessage-deflate is compiled
// out: this client never offers it.
template <class NextLayer>
class WebSocketStreamConnection : public WebSocketConnection {
public:
    using Stream = boost::beast::websocket::stream<NextLayer, false>;
    using WebSocketConnection::WebSocketConnection;

protected:
    virtual Stream& stream() = 0;

    void read(std::function<void(error_code, bool)> done) override {
        // async_read appends to buffer_, which is not emptied here, so a message has to be
        // consumed before the next read or the two run together.
        stream().async_read(buffer_, [this, done](error_code error, std::size_t) { done(error, stream().got_text()); });
    }

    void write(const Outgoing& message, std::function<void(error_code)> done) override {
        if (message.kind == Outgoing::Ping) {
            // ping_data holds at most 125 bytes, the limit for a control frame, and assign throws
            // on more.
            boost::beast::websocket::ping_data payload;
            payload.assign(message.bytes.data(), message.bytes.size());
            stream().async_ping(payload, [done](error_code error) { done(error); });
            return;
        }
        stream().text(message.kind == Outgoing::Text);
        // The buffer only points at message.bytes, so the message must stay alive and unchanged
        // until `done` runs.
        stream().async_write(boost::asio::buffer(message.bytes),
                             [done](error_code error, std::size_t) { done(error); });
    }

    void closeStream(std::function<void(error_code)> done) override {
        stream().async_close(boost::beast::websocket::close_code::normal, [done](error_code error) { done(error); });
    }

    void upgrade(const std::string& host, const std::string& target, std::function<void(error_code)> done) override {
        configure();
        stream().async_handshake(response_, host, target, [done](error_code error) { done(error); });
    }

    boost::beast::websocket::close_reason peerReason() override { return stream().reason(); }

private:
    void configure() {
        namespace websocket = boost::beast::websocket;
        Stream& stream = this->stream();
        stream.read_message_max(configuration().maximumMessageSize);
        // Sends each message as a single frame instead of splitting it.
        stream.auto_fragment(false);
        stream.set_option(websocket::stream_base::decorator([this](websocket::request_type& request) {
            for (const auto& [name, value] : configuration().headers) request.set(name, value);
            std::string offered;
            // Protocols "a" and "b" give "a, b". Being set after the configured headers, the list
            // replaces a configured header of the same name.
            for (const auto& protocol : protocols()) offered += (offered.empty() ? "" : ", ") + protocol;
            if (!offered.empty()) request.set(boost::beast::http::field::sec_websocket_protocol, offered);
        }));
        stream.control_callback([this](websocket::frame_type kind, boost::beast::string_view payload) {
            // Beast invokes this callback from within a read, so pongs arrive only while one is
            // pending.
            if (kind == websocket::frame_type::pong) pongArrived(foundation::Data(payload.data(), payload.size()));
        });
    }

    boost::beast::websocket::response_type response_;
};

} // namespace net
