#pragma once

// The far end of the WebSocket client's own connection, over a socket pair:
// the WebSocket fuzz targets play the server (or the proxy) on one end,
// while the client's WebSocketConnection, with its Beast stream, reads the
// other end and reports to a WebSocket's delegate on the main queue, as it
// does over TCP. Only the connecting step differs: the connection takes its
// end of the pair instead of resolving a host.

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UTF8.h"
#include "Platform/Network/URLError.h"
#include "Platform/Network/WebSocket.h"
#include "Platform/Network/WebSocketStreamConnection.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <boost/beast/core/tcp_stream.hpp>
#include <openssl/sha.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <sys/socket.h>
#include <unistd.h>

namespace fuzzing {

class SocketPairPeer {
public:
    // What the client told its delegate, checked as it comes.
    class Heard : public net::WebSocketDelegate {
    public:
        explicit Heard(std::size_t maximumMessageSize) : maximumMessageSize_(maximumMessageSize) {}

        void websocketDidConnect(net::WebSocket&) override {
            check(!connected && !ended, "connected once, before the end");
            connected = true;
        }
        void websocketDidDisconnect(net::WebSocket&, foundation::ErrorPtr e) override {
            check(!ended, "one end");
            ended = true;
            error = std::move(e);
        }
        void websocketDidReceiveMessage(net::WebSocket&, const std::string& text) override {
            heardMessage(text.size());
            check(foundation::isValidUTF8(text), "a text message is UTF-8");
        }
        void websocketDidReceiveData(net::WebSocket&, const foundation::Data& data) override {
            heardMessage(data.length());
        }
        void websocketDidReceivePong(net::WebSocket&, const foundation::Data& payload) override {
            check(connected && !ended, "pongs only while connected");
            check(payload.length() <= 125, "a pong carries at most 125 bytes");
        }

        bool connected = false;
        bool ended = false;
        foundation::ErrorPtr error;
        std::size_t messages = 0;

    private:
        void heardMessage(std::size_t length) {
            check(connected && !ended, "messages only while connected");
            check(length <= maximumMessageSize_, "no message over the maximum size");
            ++messages;
        }

        std::size_t maximumMessageSize_;
    };

    // Opens `address` (ws) with `configuration`; the client starts at once.
    explicit SocketPairPeer(net::WebSocketConfiguration configuration,
                            const std::string& address = "ws://tags.example.test/stream?transport=websocket")
        : heard_(std::make_shared<Heard>(configuration.maximumMessageSize)) {
        int ends[2];
        check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "a socket pair");
        fd_ = ends[0];
        const auto url = *net::URL::fromString(address);
        owner_ = net::WebSocket::create(url);
        owner_->setDelegate(heard_);
        connection_ = std::make_shared<Connection>(owner_, url, std::move(configuration), ends[1]);
        connection_->run();
        connection_->start();
    }
    ~SocketPairPeer() {
        connection_->stop();
        ::close(fd_);
        // What the ended connection still queued for the main queue.
        foundation::RunLoop::main().runPendingTasks();
    }
    SocketPairPeer(const SocketPairPeer&) = delete;
    SocketPairPeer& operator=(const SocketPairPeer&) = delete;

    const Heard& heard() const { return *heard_; }
    // Everything the client has written that no request took.
    const std::string& received() const { return inbox_; }

    // The client's next request head, up to its blank line; none when the
    // client ends first.
    std::optional<std::string> awaitRequest() {
        std::optional<std::string> head;
        pump([&] {
            auto end = inbox_.find("\r\n\r\n");
            if (end != std::string::npos) {
                head = inbox_.substr(0, end + 4);
                inbox_.erase(0, end + 4);
            }
            return head || heard_->ended;
        });
        return head;
    }
    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return; // the client has gone
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }
    // The client reads the end of the stream after what was sent.
    void endSending() { ::shutdown(fd_, SHUT_WR); }
    // Runs the main queue until the client reports its end.
    void awaitEnd() {
        check(pump([&] { return heard_->ended; }), "the connection ends once the peer's stream ends");
    }

    // The Sec-WebSocket-Accept value that answers `request`.
    static std::string acceptKey(const std::string& request) {
        const std::string field = "Sec-WebSocket-Key: ";
        auto start = request.find(field);
        check(start != std::string::npos, "the upgrade request carries its key");
        start += field.size();
        std::string text = request.substr(start, request.find("\r\n", start) - start);
        text += "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
        return foundation::Data(digest, sizeof digest).base64EncodedString();
    }
    static std::string switchingProtocols(const std::string& request) {
        return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Accept: " +
               acceptKey(request) + "\r\n\r\n";
    }

private:
    // The client's connection, on its end of the pair.
    class Connection final : public net::WebSocketStreamConnection<boost::beast::tcp_stream> {
    public:
        Connection(std::weak_ptr<net::WebSocket> owner, net::URL url, net::WebSocketConfiguration configuration, int fd)
            : WebSocketStreamConnection(std::move(owner), std::move(url), {}, std::move(configuration)), fd_(fd) {}

    protected:
        void connectSocket(const std::string&, const std::string&, std::function<void(long)> done) override {
            error_code error;
            socket().assign(tcp::v4(), fd_, error);
            if (!error) return done(0);
            ::close(fd_);
            done(net::URLErrorCannotConnectToHost);
        }
        tcp::socket& socket() override { return boost::beast::get_lowest_layer(stream_).socket(); }
        void secure(std::function<void(error_code)> done) override { done({}); }
        Stream& stream() override { return stream_; }

    private:
        int fd_;
        Stream stream_{io_};
    };

    // Runs the main queue, taking in what the client writes, until `done`;
    // false when that takes more than a few seconds.
    template <class Done>
    bool pump(Done done) {
        return foundation::RunLoop::main().runUntil(
            [&] {
                char chunk[4096];
                ssize_t length;
                while ((length = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT)) > 0)
                    inbox_.append(chunk, static_cast<std::size_t>(length));
                return done();
            },
            std::chrono::seconds(5));
    }

    int fd_ = -1;
    std::string inbox_;
    std::shared_ptr<Heard> heard_;
    std::shared_ptr<net::WebSocket> owner_;
    std::shared_ptr<Connection> connection_;
};

} // namespace fuzzing
