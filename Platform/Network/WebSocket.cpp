#include "Platform/Network/WebSocket.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Network/URLError.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <openssl/ssl.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

const char* const net::WebSocketErrorDomain = "WebSocketErrorDomain";

namespace net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

void WebSocketDelegate::websocketDidConnect(WebSocket&) {}
void WebSocketDelegate::websocketDidDisconnect(WebSocket&, foundation::ErrorPtr) {}
void WebSocketDelegate::websocketDidReceiveMessage(WebSocket&, const std::string&) {}
void WebSocketDelegate::websocketDidReceiveData(WebSocket&, const foundation::Data&) {}
void WebSocketDelegate::websocketDidReceivePong(WebSocket&, const foundation::Data&) {}

namespace {

// The longest answer header of a proxy to CONNECT.
constexpr std::size_t kMaximumProxyAnswer = 16 * 1024;

bool isLoopback(const std::string& host) { return host == "localhost" || host == "::1" || host.starts_with("127."); }

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Whether no_proxy (curl's rules) exempts `host`.
bool exempted(const std::string& host, const std::string& noProxy) {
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
        if (!entry.empty() && (host == entry || (host.size() > entry.size() && host.ends_with("." + entry))))
            return true;
        start = end + 1;
    }
    return false;
}

struct ProxyAddress {
    std::string host;
    std::string port;
    std::string authorization; // "Basic …", or empty
};

// "http://[user:password@]host[:port]" or "host[:port]"; nullopt for other
// schemes, which this client cannot speak.
std::optional<ProxyAddress> parseProxy(const std::string& text) {
    std::string withScheme = text.find("://") == std::string::npos ? "http://" + text : text;
    auto url = URL::fromString(withScheme);
    if (!url || url->scheme() != "http" || url->host().empty()) return std::nullopt;
    ProxyAddress proxy{url->host(), std::to_string(url->port().value_or(1080)), {}};
    if (auto user = url->user()) {
        std::string credentials = URL::percentDecode(*user).value_or(*user) + ":" +
                                  URL::percentDecode(url->password().value_or("")).value_or("");
        proxy.authorization = "Basic " + foundation::Data::fromString(credentials).base64EncodedString();
    }
    return proxy;
}

std::string hostForHeader(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

bool isHangUp(const error_code& error) {
    return error == asio::error::eof || error == asio::error::connection_reset || error == asio::error::broken_pipe ||
           error == asio::ssl::error::stream_truncated || error == beast::http::error::end_of_stream;
}

foundation::ErrorPtr closeError(const websocket::close_reason& reason) {
    // A close frame without a status counts as normal closure.
    if (reason.code == websocket::close_code::normal || reason.code == websocket::close_code::going_away ||
        reason.code == websocket::close_code::none)
        return nullptr;
    std::string description = reason.reason.empty() ? "The peer closed the connection with status " +
                                                          std::to_string(static_cast<int>(reason.code)) + "."
                                                    : std::string(reason.reason.c_str());
    return foundation::Error::withDescription(WebSocketErrorDomain, static_cast<long>(reason.code), description);
}

} // namespace

// The I/O of one connection, on a thread of its own. Everything below runs
// on that thread, except start(), send…(), close() and stop(), which hand
// their work to it. The owner is reached only through the main queue.
class WebSocket::Engine {
public:
    Engine(std::weak_ptr<WebSocket> owner, URL url, std::vector<std::string> protocols,
           WebSocketConfiguration configuration)
        : owner_(std::move(owner)), url_(std::move(url)), protocols_(std::move(protocols)),
          configuration_(std::move(configuration)), work_(asio::make_work_guard(io_)) {}
    virtual ~Engine() = default;

    void run() {
        thread_ = std::thread([this] { io_.run(); });
    }
    // Ends the thread; nothing is reported afterwards. Operations still
    // waiting are dropped uninvoked with the io_context, after the stream
    // (a member of the derived engine) that some of them wait inside.
    void stop() {
        cancelAlarm(connectAlarm_);
        cancelAlarm(closeAlarm_);
        asio::post(io_, [this] {
            reported_ = true;
            abort();
            io_.stop();
        });
        if (thread_.joinable()) thread_.join();
    }

    void start(const std::shared_ptr<Engine>& self) {
        std::weak_ptr<Engine> weak = self;
        setAlarm(connectAlarm_, scheduleAlarm(configuration_.connectTimeout, weak, [](Engine& engine) {
                     if (!engine.open_) engine.fail(URLErrorTimedOut);
                 }));
        asio::post(io_, [this] { resolve(); });
    }
    void sendText(std::string text) { post({Outgoing::Text, std::move(text)}); }
    void sendBinary(std::string bytes) { post({Outgoing::Binary, std::move(bytes)}); }
    void sendPing(std::string payload) { post({Outgoing::Ping, std::move(payload)}); }
    void close(const std::shared_ptr<Engine>& self) {
        std::weak_ptr<Engine> weak = self;
        setAlarm(closeAlarm_, scheduleAlarm(configuration_.closeTimeout, weak, [](Engine& engine) {
                     engine.closedByUs_ = true;
                     engine.finish(nullptr);
                 }));
        asio::post(io_, [this] {
            closeRequested_ = true;
            if (!open_) finish(nullptr);
            else if (!writing_) writeNext();
        });
    }

protected:
    struct Outgoing {
        enum Kind { Text, Binary, Ping } kind;
        std::string bytes;
    };

    // The stream's own steps, for a plain or a TLS connection.
    virtual tcp::socket& socket() = 0;
    virtual void secure(std::function<void(error_code)> done) = 0;
    virtual void upgrade(const std::string& host, const std::string& target, std::function<void(error_code)> done) = 0;
    virtual void read(std::function<void(error_code, bool text)> done) = 0;
    virtual void write(const Outgoing& message, std::function<void(error_code)> done) = 0;
    virtual void closeStream(std::function<void(error_code)> done) = 0;
    virtual websocket::close_reason peerReason() = 0;

    template <class Stream>
    void configure(Stream& stream) {
        stream.read_message_max(configuration_.maximumMessageSize);
        stream.auto_fragment(false);
        stream.set_option(websocket::stream_base::decorator([this](websocket::request_type& request) {
            for (const auto& [name, value] : configuration_.headers) request.set(name, value);
            std::string offered;
            for (const auto& protocol : protocols_) offered += (offered.empty() ? "" : ", ") + protocol;
            if (!offered.empty()) request.set(beast::http::field::sec_websocket_protocol, offered);
        }));
        stream.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
            if (kind != websocket::frame_type::pong || reported_ || closeRequested_) return;
            auto bytes = foundation::Data(payload.data(), payload.size());
            deliver([bytes](WebSocket& owner) { owner.deliverPong(bytes); });
        });
    }

    beast::flat_buffer buffer_;
    bool certificateRejected_ = false;
    asio::io_context io_;

private:
    template <class Action>
    foundation::Clock::AlarmId scheduleAlarm(double seconds, std::weak_ptr<Engine> weak, Action action) {
        auto clock = foundation::Clock::current();
        return clock->scheduleAlarm(clock->uptime() + seconds, [weak, action] {
            if (auto engine = weak.lock())
                asio::post(engine->io_, [weak, action] {
                    if (auto strong = weak.lock()) action(*strong);
                });
        });
    }
    void cancelAlarm(std::optional<foundation::Clock::AlarmId>& alarm) {
        std::lock_guard lock(alarmMutex_);
        if (alarm) foundation::Clock::current()->cancelAlarm(*alarm);
        alarm.reset();
    }
    void setAlarm(std::optional<foundation::Clock::AlarmId>& alarm, foundation::Clock::AlarmId id) {
        std::lock_guard lock(alarmMutex_);
        alarm = id;
    }

    void post(Outgoing message) {
        asio::post(io_, [this, message = std::move(message)]() mutable {
            if (!open_ || closeRequested_ || reported_) return;
            queue_.push_back(std::move(message));
            if (!writing_) writeNext();
        });
    }

    // Opening: the proxy or the host, then the tunnel, TLS and the upgrade.
    void resolve() {
        std::string scheme = url_.scheme();
        secure_ = scheme == "wss" || scheme == "https";
        if (!secure_ && scheme != "ws" && scheme != "http") return fail(URLErrorUnsupportedURL);
        if (url_.host().empty()) return fail(URLErrorBadURL);
        std::string proxyText = configuration_.proxy ? *configuration_.proxy : proxyFromEnvironment(url_);
        if (!proxyText.empty()) {
            proxy_ = parseProxy(proxyText);
            if (!proxy_) return fail(URLErrorCannotConnectToHost);
        }
        std::string host = proxy_ ? proxy_->host : url_.host();
        std::string port = proxy_ ? proxy_->port : std::to_string(url_.effectivePort());
        resolver_.async_resolve(host, port, [this](error_code error, tcp::resolver::results_type results) {
            if (error) return fail(URLErrorCannotFindHost);
            asio::async_connect(socket(), results, [this](error_code error, const tcp::endpoint&) {
                if (error) return fail(URLErrorCannotConnectToHost);
                if (proxy_) tunnel();
                else secureAndUpgrade();
            });
        });
    }

    void tunnel() {
        std::string authority = hostForHeader(url_.host()) + ":" + std::to_string(url_.effectivePort());
        proxyRequest_ = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
        if (!proxy_->authorization.empty()) proxyRequest_ += "Proxy-Authorization: " + proxy_->authorization + "\r\n";
        proxyRequest_ += "\r\n";
        asio::async_write(socket(), asio::buffer(proxyRequest_), [this](error_code error, std::size_t) {
            if (error) return fail(URLErrorCannotConnectToHost);
            asio::async_read_until(socket(), proxyAnswer_, "\r\n\r\n", [this](error_code error, std::size_t length) {
                if (error) return fail(URLErrorCannotConnectToHost);
                std::string header(asio::buffers_begin(proxyAnswer_.data()),
                                   asio::buffers_begin(proxyAnswer_.data()) + static_cast<long>(length));
                bool established = header.size() > 12 && header.starts_with("HTTP/1.") && header[9] == '2';
                // The peer speaks first only after the client's upgrade.
                if (!established || proxyAnswer_.size() != length) return fail(URLErrorCannotConnectToHost);
                secureAndUpgrade();
            });
        });
    }

    void secureAndUpgrade() {
        auto upgradeStep = [this] {
            std::string host = hostForHeader(url_.host());
            if (url_.port() && url_.effectivePort() != (secure_ ? 443 : 80)) host += ":" + std::to_string(*url_.port());
            std::string target = url_.path().empty() ? "/" : url_.path();
            if (auto query = url_.query()) target += "?" + *query;
            upgrade(host, target, [this](error_code error) {
                if (error) return fail(isHangUp(error) ? URLErrorNetworkConnectionLost : URLErrorBadServerResponse);
                if (reported_) return;
                open_ = true;
                cancelAlarm(connectAlarm_);
                deliver([](WebSocket& owner) { owner.deliverConnected(); });
                readNext();
                if (closeRequested_ || !queue_.empty()) writeNext();
            });
        };
        if (!secure_) return upgradeStep();
        secure([this, upgradeStep](error_code error) {
            if (error)
                return fail(certificateRejected_ ? URLErrorServerCertificateUntrusted : URLErrorSecureConnectionFailed);
            upgradeStep();
        });
    }

    void readNext() {
        read([this](error_code error, bool text) {
            if (error) return readFailed(error);
            std::string bytes = beast::buffers_to_string(buffer_.data());
            buffer_.consume(buffer_.size());
            if (!closeRequested_ && !reported_) {
                if (text) deliver([bytes](WebSocket& owner) { owner.deliverText(bytes); });
                else deliver([bytes](WebSocket& owner) { owner.deliverData(foundation::Data::fromString(bytes)); });
            }
            readNext();
        });
    }

    void readFailed(error_code error) {
        // Once this side has sent its close frame, the end of the connection
        // in any form completes the close it asked for.
        if (closedByUs_) return finish(nullptr);
        if (error == websocket::error::closed) return finish(closeError(peerReason()));
        if (error == websocket::error::message_too_big || error == websocket::error::buffer_overflow)
            return fail(URLErrorDataLengthExceedsMaximum);
        if (isHangUp(error) || error == asio::error::operation_aborted ||
            error.category() == asio::error::get_system_category())
            return fail(URLErrorNetworkConnectionLost);
        // Frames that break the protocol.
        fail(URLErrorBadServerResponse);
    }

    void writeNext() {
        if (reported_ || !open_) return;
        if (queue_.empty()) {
            writing_ = false;
            if (closeRequested_ && !closing_) {
                closing_ = true;
                closedByUs_ = true;
                closeStream([this](error_code) { finish(nullptr); });
            }
            return;
        }
        writing_ = true;
        auto message = std::move(queue_.front());
        queue_.pop_front();
        current_ = std::move(message);
        write(current_, [this](error_code error) {
            if (error) return fail(URLErrorNetworkConnectionLost);
            writeNext();
        });
    }

    void fail(long code) { finish(makeURLError(code, url_.absoluteString())); }

    // Reports the end once and drops the connection.
    void finish(foundation::ErrorPtr error) {
        if (reported_) return;
        reported_ = true;
        cancelAlarm(connectAlarm_);
        cancelAlarm(closeAlarm_);
        abort();
        deliver([error](WebSocket& owner) { owner.deliverDisconnected(error); });
    }

    void abort() {
        error_code ignored;
        resolver_.cancel();
        socket().shutdown(tcp::socket::shutdown_both, ignored);
        socket().close(ignored);
    }

    template <class Call>
    void deliver(Call call) {
        foundation::DispatchQueue::main()->async([owner = owner_, call] {
            if (auto strong = owner.lock()) call(*strong);
        });
    }

    std::weak_ptr<WebSocket> owner_;
    URL url_;
    std::vector<std::string> protocols_;
    WebSocketConfiguration configuration_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::thread thread_;
    tcp::resolver resolver_{io_};
    std::optional<ProxyAddress> proxy_;
    std::string proxyRequest_;
    asio::streambuf proxyAnswer_{kMaximumProxyAnswer};
    std::deque<Outgoing> queue_;
    Outgoing current_;
    std::mutex alarmMutex_; // Guards: connectAlarm_, closeAlarm_.
    std::optional<foundation::Clock::AlarmId> connectAlarm_;
    std::optional<foundation::Clock::AlarmId> closeAlarm_;
    bool secure_ = false;
    bool open_ = false;
    bool writing_ = false;
    bool closeRequested_ = false;
    bool closing_ = false;
    bool closedByUs_ = false;
    bool reported_ = false;

protected:
    const URL& url() const { return url_; }
    const WebSocketConfiguration& configuration() const { return configuration_; }
};

namespace {

template <class Stream>
class StreamEngine : public WebSocket::Engine {
public:
    using Engine::Engine;

protected:
    void read(std::function<void(error_code, bool)> done) override {
        stream().async_read(buffer_, [this, done](error_code error, std::size_t) { done(error, stream().got_text()); });
    }
    void write(const Outgoing& message, std::function<void(error_code)> done) override {
        if (message.kind == Outgoing::Ping) {
            websocket::ping_data payload;
            payload.assign(message.bytes.data(), message.bytes.size());
            stream().async_ping(payload, [done](error_code error) { done(error); });
            return;
        }
        stream().text(message.kind == Outgoing::Text);
        stream().async_write(asio::buffer(message.bytes), [done](error_code error, std::size_t) { done(error); });
    }
    void closeStream(std::function<void(error_code)> done) override {
        stream().async_close(websocket::close_code::normal, [done](error_code error) { done(error); });
    }
    void upgrade(const std::string& host, const std::string& target, std::function<void(error_code)> done) override {
        configure(stream());
        stream().async_handshake(response_, host, target, [done](error_code error) { done(error); });
    }
    websocket::close_reason peerReason() override { return stream().reason(); }
    virtual Stream& stream() = 0;

    websocket::response_type response_;
};

class PlainEngine final : public StreamEngine<websocket::stream<beast::tcp_stream>> {
public:
    using StreamEngine::StreamEngine;

protected:
    tcp::socket& socket() override { return beast::get_lowest_layer(stream_).socket(); }
    void secure(std::function<void(error_code)> done) override { done({}); }
    websocket::stream<beast::tcp_stream>& stream() override { return stream_; }

private:
    websocket::stream<beast::tcp_stream> stream_{io_};
};

class SecureEngine final : public StreamEngine<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> {
public:
    SecureEngine(std::weak_ptr<WebSocket> owner, URL url, std::vector<std::string> protocols,
                 WebSocketConfiguration configuration)
        : StreamEngine(std::move(owner), std::move(url), std::move(protocols), std::move(configuration)) {
        context_.set_default_verify_paths();
        if (!this->configuration().additionalTrustedCertificatesPEM.empty()) {
            error_code ignored;
            const auto& pem = this->configuration().additionalTrustedCertificatesPEM;
            context_.add_certificate_authority(asio::buffer(pem), ignored);
        }
        context_.set_verify_mode(asio::ssl::verify_peer);
        stream_ = std::make_unique<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>(io_, context_);
    }

protected:
    tcp::socket& socket() override { return beast::get_lowest_layer(*stream_).socket(); }
    void secure(std::function<void(error_code)> done) override {
        auto& tls = stream_->next_layer();
        std::string host = url().host();
        error_code notAnAddress;
        asio::ip::make_address(host, notAnAddress);
        if (notAnAddress) SSL_set_tlsext_host_name(tls.native_handle(), host.c_str());
        asio::ssl::host_name_verification verify(host);
        tls.set_verify_callback([this, verify](bool preverified, asio::ssl::verify_context& context) mutable {
            bool accepted = verify(preverified, context);
            if (!accepted) certificateRejected_ = true;
            return accepted;
        });
        tls.async_handshake(asio::ssl::stream_base::client, [done](error_code error) { done(error); });
    }
    websocket::stream<beast::ssl_stream<beast::tcp_stream>>& stream() override { return *stream_; }

private:
    asio::ssl::context context_{asio::ssl::context::tls_client};
    std::unique_ptr<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> stream_;
};

} // namespace

std::shared_ptr<WebSocket> WebSocket::create(URL url, std::vector<std::string> protocols,
                                             WebSocketConfiguration configuration) {
    return std::shared_ptr<WebSocket>(new WebSocket(std::move(url), std::move(protocols), std::move(configuration)));
}

WebSocket::WebSocket(URL url, std::vector<std::string> protocols, WebSocketConfiguration configuration)
    : url_(std::move(url)), protocols_(std::move(protocols)), configuration_(std::move(configuration)) {}

WebSocket::~WebSocket() {
    if (engine_) engine_->stop();
}

void WebSocket::setDelegate(std::weak_ptr<WebSocketDelegate> delegate) { delegate_ = std::move(delegate); }

void WebSocket::connect() {
    foundation::assertMainThread();
    if (opened_) return;
    opened_ = true;
    std::string scheme = url_.scheme();
    if (scheme == "wss" || scheme == "https")
        engine_ = std::make_shared<SecureEngine>(weak_from_this(), url_, protocols_, configuration_);
    else engine_ = std::make_shared<PlainEngine>(weak_from_this(), url_, protocols_, configuration_);
    engine_->run();
    engine_->start(engine_);
}

void WebSocket::disconnect() {
    foundation::assertMainThread();
    if (!opened_ || closing_ || finished_) return;
    closing_ = true;
    connected_ = false;
    engine_->close(engine_);
}

bool WebSocket::writeString(const std::string& text) {
    foundation::assertMainThread();
    if (!connected_) return false;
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
        proxy = environment("http_proxy");
    }
    if (proxy.empty()) proxy = environment("all_proxy");
    if (proxy.empty()) proxy = environment("ALL_PROXY");
    return proxy;
}

void WebSocket::deliverConnected() {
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
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->websocketDidDisconnect(*this, std::move(error));
}

} // namespace net
