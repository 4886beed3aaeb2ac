#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Network/WebSocketEngine.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace net {

// The transport of a WebSocket engine, on an io_context thread of its own:
// opening (resolving, an HTTP proxy's CONNECT tunnel, TLS and the upgrade),
// the read loop, the queue of outgoing messages, the close handshake and
// the connect and close time-outs. The stream's own steps are left to a
// subclass for a plain or a TLS stream. Everything runs on the engine's
// thread, except the Engine commands, which hand their work to it.
class WebSocketConnection : public WebSocket::Engine, public std::enable_shared_from_this<WebSocketConnection> {
public:
    WebSocketConnection(std::weak_ptr<WebSocket> owner, URL url, std::vector<std::string> protocols,
                        WebSocketConfiguration configuration);

    void run() override;
    // Operations still waiting are dropped uninvoked with the io_context,
    // after the stream (a member of the subclass) that some of them wait
    // inside.
    void stop() override;
    void start() override;
    void sendText(std::string text) override;
    void sendBinary(std::string bytes) override;
    void sendPing(std::string payload) override;
    void close() override;

protected:
    using error_code = boost::system::error_code;
    using tcp = boost::asio::ip::tcp;

    struct Outgoing {
        enum Kind { Text, Binary, Ping } kind;
        std::string bytes;
    };

    // Resolves `host` and connects socket() to it (the proxy, when there is
    // one); `done` gets 0 or the URL error code of the failure. The fuzz
    // targets hand the connection one end of a socket pair here instead.
    virtual void connectSocket(const std::string& host, const std::string& port, std::function<void(long)> done);
    // The stream's own steps, for a plain or a TLS connection.
    virtual tcp::socket& socket() = 0;
    virtual void secure(std::function<void(error_code)> done) = 0;
    virtual void upgrade(const std::string& host, const std::string& target, std::function<void(error_code)> done) = 0;
    virtual void read(std::function<void(error_code, bool text)> done) = 0;
    virtual void write(const Outgoing& message, std::function<void(error_code)> done) = 0;
    virtual void closeStream(std::function<void(error_code)> done) = 0;
    virtual boost::beast::websocket::close_reason peerReason() = 0;

    const URL& url() const { return url_; }
    const std::vector<std::string>& protocols() const { return protocols_; }
    const WebSocketConfiguration& configuration() const { return configuration_; }
    // A pong is delivered unless the connection is ending.
    void pongArrived(foundation::Data payload);

    boost::beast::flat_buffer buffer_;
    bool certificateRejected_ = false;
    boost::asio::io_context io_;

private:
    // Opening: the proxy or the host, then the tunnel, TLS and the upgrade.
    void resolve();
    void tunnel();
    void secureAndUpgrade();
    // Reads one message, and the next unless the backlog waiting for the
    // main queue is full.
    void readNext();
    // Reads on from the main thread once that backlog has drained.
    std::function<void()> resumption();
    void readFailed(error_code error);
    void post(Outgoing message);
    void writeNext();
    void fail(long code);
    // Reports the end once and drops the connection.
    void finish(foundation::ErrorPtr error);
    void abort();

    // The connect and close time-outs, each with its clock alarm while it runs.
    enum class Timeout { Connect, Close };
    template <class Action>
    foundation::Clock::AlarmId scheduleAlarm(double seconds, Action action);
    void cancelAlarm(Timeout timeout) EXCLUDES(alarmMutex_);
    void setAlarm(Timeout timeout, foundation::Clock::AlarmId id) EXCLUDES(alarmMutex_);
    std::optional<foundation::Clock::AlarmId>& alarm(Timeout timeout) REQUIRES(alarmMutex_);

    struct ProxyAddress {
        std::string host;
        std::string port;
        std::string authorization; // "Basic …", or empty
    };
    static std::optional<ProxyAddress> parseProxy(const std::string& text);
    // The longest answer header of a proxy to CONNECT.
    static constexpr std::size_t kMaximumProxyAnswer = 16 * 1024;

    URL url_;
    std::vector<std::string> protocols_;
    WebSocketConfiguration configuration_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::thread thread_;
    tcp::resolver resolver_{io_};
    std::optional<ProxyAddress> proxy_;
    std::string proxyRequest_;
    boost::asio::streambuf proxyAnswer_{kMaximumProxyAnswer};
    std::deque<Outgoing> queue_;
    Outgoing current_;
    foundation::Mutex alarmMutex_;
    std::optional<foundation::Clock::AlarmId> connectAlarm_ GUARDED_BY(alarmMutex_);
    std::optional<foundation::Clock::AlarmId> closeAlarm_ GUARDED_BY(alarmMutex_);
    bool secure_ = false;
    bool open_ = false;
    bool writing_ = false;
    bool closeRequested_ = false;
    bool closing_ = false;
    bool closedByUs_ = false;
    bool reported_ = false;
};

} // namespace net
