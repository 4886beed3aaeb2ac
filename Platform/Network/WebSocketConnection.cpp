/*
 * Runs one WebSocket connection on a thread of its own: it resolves and connects, passes through a
 * proxy and TLS where needed, upgrades, then keeps a read loop and a write queue going until
 * finish() reports the end. Calls from the main thread and alarms are posted to io_, so the flags
 * and the queue are used on that one thread and need no lock; only the alarm ids, which both
 * threads touch, have a mutex. Errors from each stage meet in fail() or finish(), where reported_
 * lets a single end through. Handlers capture a bare this, which holds because stop() joins the
 * thread before the object goes away.
 */
#include "Platform/Network/WebSocketConnection.h"

#include "Platform/Network/URLError.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/error.hpp>

namespace net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

namespace {

// An IPv6 literal needs brackets to keep its colons apart from the port's: "::1" with port 443
// becomes "[::1]:443".
std::string hostForHeader(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// Tells a peer that went away from one that answered wrongly. stream_truncated is a TLS connection
// closed without a close_notify, and end_of_stream an HTTP connection closed before a response
// began.
bool isHangUp(const boost::system::error_code& error) {
    return error == asio::error::eof || error == asio::error::connection_reset || error == asio::error::broken_pipe ||
           error == asio::ssl::error::stream_truncated || error == beast::http::error::end_of_stream;
}

foundation::ErrorPtr closeError(const websocket::close_reason& reason) {
    // A close frame without a status counts as normal closure.
    if (reason.code == websocket::close_code::normal || reason.code == websocket::close_code::going_away ||
        reason.code == websocket::close_code::none)
        return nullptr;
    // A close with status 1011 and no reason text gives "The peer closed the connection with
    // status 1011."
    std::string description = reason.reason.empty() ? "The peer closed the connection with status " +
                                                          std::to_string(static_cast<int>(reason.code)) + "."
                                                    : std::string(reason.reason.c_str());
    return foundation::Error::withDescription(WebSocketErrorDomain, static_cast<long>(reason.code), description);
}

} // namespace

// The work guard keeps io_.run() from returning while no operation is pending, for instance before
// the first post or while reading is paused.
WebSocketConnection::WebSocketConnection(std::weak_ptr<WebSocket> owner, URL url, std::vector<std::string> protocols,
                                         WebSocketConfiguration configuration)
    : Engine(std::move(owner)), url_(std::move(url)), protocols_(std::move(protocols)),
      configuration_(std::move(configuration)), work_(asio::make_work_guard(io_)) {}

void WebSocketConnection::run() {
    thread_ = std::thread([this] { io_.run(); });
}

// Must be called from a thread other than the engine's, since it joins that one. Setting reported_
// before abort() makes the cancelled operations end silently when they come back through finish(),
// and io_.stop() is needed because the work guard would otherwise keep run() going.
void WebSocketConnection::stop() {
    cancelAlarm(Timeout::Connect);
    cancelAlarm(Timeout::Close);
    asio::post(io_, [this] {
        reported_ = true;
        abort();
        io_.stop();
    });
    if (thread_.joinable()) thread_.join();
}

void WebSocketConnection::start() {
    // The alarm is stored before resolve() is posted, so that an early failure on the engine's
    // thread finds it and cancels it. The test of open_ covers an alarm that went off just as the
    // opening succeeded, when its action was already posted and could no longer be cancelled.
    setAlarm(Timeout::Connect, scheduleAlarm(configuration_.connectTimeout, [](WebSocketConnection& connection) {
                 if (!connection.open_) connection.fail(URLErrorTimedOut);
             }));
    asio::post(io_, [this] { resolve(); });
}

void WebSocketConnection::sendText(std::string text) { post({Outgoing::Text, std::move(text)}); }

void WebSocketConnection::sendBinary(std::string bytes) { post({Outgoing::Binary, std::move(bytes)}); }

void WebSocketConnection::sendPing(std::string payload) { post({Outgoing::Ping, std::move(payload)}); }

void WebSocketConnection::close() {
    // Running out of time still counts as a clean end, so the delegate gets no error from a peer
    // that never answers.
    setAlarm(Timeout::Close, scheduleAlarm(configuration_.closeTimeout, [](WebSocketConnection& connection) {
                 connection.closedByUs_ = true;
                 connection.finish(nullptr);
             }));
    asio::post(io_, [this] {
        closeRequested_ = true;
        // Before the upgrade is done there is no handshake to make, so the attempt simply ends
        // without an error. When a write is in progress nothing is started here: its completion
        // calls writeNext(), which sends the close after the queue has drained.
        if (!open_) finish(nullptr);
        else if (!writing_) writeNext();
    });
}

void WebSocketConnection::pongArrived(foundation::Data payload) {
    // The same condition under which readNext() discards messages, so pongs stop reaching the
    // owner at the same moment.
    if (reported_ || closeRequested_) return;
    deliverPong(std::move(payload));
}

// MARK: - Opening

void WebSocketConnection::resolve() {
    std::string scheme = url_.scheme();
    secure_ = scheme == "wss" || scheme == "https";
    if (!secure_ && scheme != "ws" && scheme != "http") return fail(URLErrorUnsupportedURL);
    if (url_.host().empty()) return fail(URLErrorBadURL);
    std::string proxyText = configuration_.proxy ? *configuration_.proxy : WebSocket::proxyFromEnvironment(url_);
    if (!proxyText.empty()) {
        proxy_ = parseProxy(proxyText);
        // A proxy setting that cannot be used ends the attempt; the connection never falls back to
        // going direct.
        if (!proxy_) return fail(URLErrorCannotConnectToHost);
    }
    // With a proxy, only the proxy's name is resolved here. The name of the URL's host goes to the
    // proxy as text in the CONNECT request.
    std::string host = proxy_ ? proxy_->host : url_.host();
    std::string port = proxy_ ? proxy_->port : std::to_string(url_.effectivePort());
    connectSocket(host, port, [this](long failure) {
        if (failure) return fail(failure);
        if (proxy_) tunnel();
        else secureAndUpgrade();
    });
}

void WebSocketConnection::connectSocket(const std::string& host, const std::string& port,
                                        std::function<void(long)> done) {
    // done gets 0 or a URLError code. async_connect tries the resolved endpoints in turn and
    // reports an error only when none accepts.
    resolver_.async_resolve(host, port, [this, done](error_code error, tcp::resolver::results_type results) {
        if (error) return done(URLErrorCannotFindHost);
        asio::async_connect(socket(), results, [done](error_code error, const tcp::endpoint&) {
            if (error) return done(URLErrorCannotConnectToHost);
            done(0);
        });
    });
}

// "http://[user:password@]host[:port]" or "host[:port]"; nullopt for other
// schemes, which this client cannot speak.
std::optional<WebSocketConnection::ProxyAddress> WebSocketConnection::parseProxy(const std::string& text) {
    std::string withScheme = text.find("://") == std::string::npos ? "http://" + text : text;
    auto url = URL::fromString(withScheme);
    if (!url || url->scheme() != "http" || url->host().empty()) return std::nullopt;
    ProxyAddress proxy{url->host(), std::to_string(url->port().value_or(1080)), {}};
    if (auto user = url->user()) {
        // Basic authentication encodes the plain "user:password", so the escapes a URL needs are
        // undone first: "p%40ss" is sent as "p@ss".
        std::string credentials = URL::percentDecode(*user).value_or(*user) + ":" +
                                  URL::percentDecode(url->password().value_or("")).value_or("");
        proxy.authorization = "Basic " + foundation::Data::fromString(credentials).base64EncodedString();
    }
    return proxy;
}

void WebSocketConnection::tunnel() {
    std::string authority = hostForHeader(url_.host()) + ":" + std::to_string(url_.effectivePort());
    // Kept in a member because async_write reads the bytes after this method has returned.
    proxyRequest_ = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    if (!proxy_->authorization.empty()) proxyRequest_ += "Proxy-Authorization: " + proxy_->authorization + "\r\n";
    proxyRequest_ += "\r\n";
    asio::async_write(socket(), asio::buffer(proxyRequest_), [this](error_code error, std::size_t) {
        if (error) return fail(URLErrorCannotConnectToHost);
        asio::async_read_until(socket(), proxyAnswer_, "\r\n\r\n", [this](error_code error, std::size_t length) {
            if (error) return fail(URLErrorCannotConnectToHost);
            std::string header(asio::buffers_begin(proxyAnswer_.data()),
                               asio::buffers_begin(proxyAnswer_.data()) + static_cast<long>(length));
            // In "HTTP/1.1 200 OK" index 9 is the first digit of the status, so every 2xx answer
            // opens the tunnel. The size test keeps that index in range. Since length counts the
            // bytes up to and including the blank line, a larger buffer means that something
            // followed the header.
            bool established = header.size() > 12 && header.starts_with("HTTP/1.") && header[9] == '2';
            // The peer speaks first only after the client's upgrade.
            if (!established || proxyAnswer_.size() != length) return fail(URLErrorCannotConnectToHost);
            secureAndUpgrade();
        });
    });
}

void WebSocketConnection::secureAndUpgrade() {
    auto upgradeStep = [this] {
        std::string host = hostForHeader(url_.host());
        // A default port is left out: wss with port 443 sends "example.com", while port 8443 sends
        // "example.com:8443".
        if (url_.port() && url_.effectivePort() != (secure_ ? 443 : 80)) host += ":" + std::to_string(*url_.port());
        std::string target = url_.path().empty() ? "/" : url_.path();
        if (auto query = url_.query()) target += "?" + *query;
        upgrade(host, target, [this](error_code error) {
            if (error) return fail(isHangUp(error) ? URLErrorNetworkConnectionLost : URLErrorBadServerResponse);
            // The connection may have been ended while this completion was waiting to run; it must
            // not be opened again after its end was reported.
            if (reported_) return;
            open_ = true;
            cancelAlarm(Timeout::Connect);
            // Reported before the first read starts, so the owner hears of the connection before
            // any message.
            deliverConnected();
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

// MARK: - Messages

void WebSocketConnection::readNext() {
    // One read is outstanding at a time, and its completion starts the next. After a close was
    // requested, messages are still read but thrown away, because the peer's close frame comes
    // behind them.
    read([this](error_code error, bool text) {
        if (error) return readFailed(error);
        std::string bytes = beast::buffers_to_string(buffer_.data());
        buffer_.consume(buffer_.size());
        if (!closeRequested_ && !reported_) {
            if (text) deliverText(std::move(bytes));
            else deliverData(foundation::Data::fromString(bytes));
            // On false the loop ends here and just the resumption starts it again, so two reads
            // never overlap.
            if (!mayReadAnother(resumption())) return;
        }
        readNext();
    });
}

std::function<void()> WebSocketConnection::resumption() {
    // The weak reference keeps a paused connection from being held alive by its own resumption.
    // The read is posted because it has to start on the engine's thread, and reported_ is tested
    // there since the connection may have ended during the pause.
    return [weak = weak_from_this()] {
        if (auto connection = weak.lock())
            asio::post(connection->io_, [raw = connection.get()] {
                if (!raw->reported_) raw->readNext();
            });
    };
}

void WebSocketConnection::readFailed(error_code error) {
    // Once this side has sent its close frame, the end of the connection
    // in any form completes the close it asked for.
    if (closedByUs_) return finish(nullptr);
    // The peer's close frame arrives as this error, and its status decides between a normal end
    // and an error for the delegate.
    if (error == websocket::error::closed) return finish(closeError(peerReason()));
    if (error == websocket::error::message_too_big || error == websocket::error::buffer_overflow)
        return fail(URLErrorDataLengthExceedsMaximum);
    // System errors such as a TCP time-out or an unreachable network are failures of the
    // transport, not of the protocol.
    if (isHangUp(error) || error == asio::error::operation_aborted ||
        error.category() == asio::error::get_system_category())
        return fail(URLErrorNetworkConnectionLost);
    // Frames that break the protocol.
    fail(URLErrorBadServerResponse);
}

void WebSocketConnection::post(Outgoing message) {
    asio::post(io_, [this, message = std::move(message)]() mutable {
        // Tested here, not in the caller, because these flags belong to the engine's thread.
        // Posted handlers run in order, so messages written before close() are already queued when
        // closeRequested_ is set, and they still go out.
        if (!open_ || closeRequested_ || reported_) return;
        queue_.push_back(std::move(message));
        // The stream allows one write at a time; while one runs, its completion picks up the new
        // message.
        if (!writing_) writeNext();
    });
}

void WebSocketConnection::writeNext() {
    if (reported_ || !open_) return;
    if (queue_.empty()) {
        writing_ = false;
        // The close frame goes out only once the queue is empty: with A and B waiting, the order
        // is A, B, close. closing_ keeps it from being sent twice, and closedByUs_ is set first so
        // that a read failing meanwhile counts as the expected end.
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
    // The message moves into a member because its bytes must stay in place until the asynchronous
    // write completes.
    current_ = std::move(message);
    write(current_, [this](error_code error) {
        if (error) return fail(URLErrorNetworkConnectionLost);
        writeNext();
    });
}

// MARK: - The end

void WebSocketConnection::fail(long code) { finish(makeURLError(code, url_.absoluteString())); }

void WebSocketConnection::finish(foundation::ErrorPtr error) {
    if (reported_) return;
    // Set before abort(), whose cancelled operations come back here with errors and must find the
    // end already reported. The thread itself keeps running until stop().
    reported_ = true;
    cancelAlarm(Timeout::Connect);
    cancelAlarm(Timeout::Close);
    abort();
    deliverDisconnected(std::move(error));
}

void WebSocketConnection::abort() {
    error_code ignored;
    // Covers each stage of the connection: the name lookup is cancelled, and closing the socket
    // ends pending operations with operation_aborted. The socket may not be open yet, so its
    // errors are ignored.
    resolver_.cancel();
    socket().shutdown(tcp::socket::shutdown_both, ignored);
    socket().close(ignored);
}

// MARK: - Time-outs

// `action` runs on the engine's thread when the foundation Clock reaches
// `seconds` from now, if the connection still exists.
template <class Action>
foundation::Clock::AlarmId WebSocketConnection::scheduleAlarm(double seconds, Action action) {
    std::weak_ptr<WebSocketConnection> weak = weak_from_this();
    auto clock = foundation::Clock::current();
    // The alarm time is absolute: at uptime 100, a time-out of 30 seconds is set for 130. The
    // posted step takes the weak reference again, so an action waiting in io_ does not keep the
    // connection alive.
    return clock->scheduleAlarm(clock->uptime() + seconds, [weak, action] {
        if (auto connection = weak.lock())
            asio::post(connection->io_, [weak, action] {
                if (auto strong = weak.lock()) action(*strong);
            });
    });
}

// Called from stop() as well as from the engine's thread. It may be repeated, as the id is cleared
// after the first time. An action that was already posted still runs, which is why the actions
// must tolerate a connection that has opened or ended.
void WebSocketConnection::cancelAlarm(Timeout timeout) {
    foundation::MutexLock lock(alarmMutex_);
    auto& id = alarm(timeout);
    if (id) foundation::Clock::current()->cancelAlarm(*id);
    id.reset();
}

void WebSocketConnection::setAlarm(Timeout timeout, foundation::Clock::AlarmId id) {
    foundation::MutexLock lock(alarmMutex_);
    // Replaces the id without cancelling an earlier one, which relies on each time-out being set
    // once per connection; WebSocket's opened_ and closing_ flags see to that.
    alarm(timeout) = id;
}

// Returns a reference to the stored id, so the caller must hold alarmMutex_ for as long as it uses
// it.
std::optional<foundation::Clock::AlarmId>& WebSocketConnection::alarm(Timeout timeout) {
    return timeout == Timeout::Connect ? connectAlarm_ : closeAlarm_;
}

} // namespace net
