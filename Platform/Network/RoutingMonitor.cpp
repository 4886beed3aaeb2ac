#include "Platform/Network/RoutingMonitor.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Network/RoutingState.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace net {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The kernel cuts dump replies to the reader's buffer, up to 32 KB, unless
// a single message needs more; a larger datagram is measured first.
constexpr std::size_t kReceiveBufferSize = 32 * 1024;
// No rtnetlink message comes near this; a datagram past it is dropped
// (and its dump asked again) rather than read.
constexpr std::size_t kLargestDatagram = 256 * 1024;
// A dump that keeps going wrong is asked again this often, then after
// kRetryDelay on the installed clock, doubling up to kLongestRetryDelay.
constexpr int kDumpAttempts = 5;
constexpr milliseconds kRetryDelay{1000};
constexpr milliseconds kLongestRetryDelay{60'000};
// A dump whose peer stays silent this long is lost.
constexpr milliseconds kReplyTimeout{2000};
// How long after the start a caller waits for the first dump.
constexpr milliseconds kFirstAnswerWait{5000};

int openSocket(const RoutingMonitor::Peer& peer, std::uint32_t groups) {
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, peer.protocol);
    if (fd < 0) return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = groups;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A socket that takes unicast replies from the peer alone, and its port.
int openQuerySocket(const RoutingMonitor::Peer& peer, std::uint32_t& port) {
    const int fd = openSocket(peer, 0);
    if (fd < 0) return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_pid = peer.port;
    socklen_t length = sizeof(address);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    port = address.nl_pid;
    return fd;
}

bool sendAll(int fd, const void* request, std::size_t length) {
    for (;;) {
        const ssize_t sent = send(fd, request, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        return sent == ssize_t(length);
    }
}

bool sendDumpRequest(int fd, std::uint16_t type, std::uint32_t sequence) {
    if (type == RTM_GETLINK) {
        // With an extension mask the kernel sizes each reply for the largest
        // link message; a bare request leaves out the links that do not fit
        // its default size (over about 32 KB) without a word. The statistics
        // are not needed.
        struct {
            nlmsghdr header;
            ifinfomsg body;
            rtattr maskHeader;
            std::uint32_t mask;
        } request{};
        request.header.nlmsg_len = sizeof(request);
        request.header.nlmsg_type = type;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.header.nlmsg_seq = sequence;
        request.body.ifi_family = AF_UNSPEC;
        request.maskHeader.rta_len = RTA_LENGTH(sizeof(request.mask));
        request.maskHeader.rta_type = IFLA_EXT_MASK;
        request.mask = RTEXT_FILTER_SKIP_STATS;
        return sendAll(fd, &request, sizeof(request));
    }
    // rtgenmsg is all a dump request of routes needs.
    struct {
        nlmsghdr header;
        rtgenmsg body;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtgenmsg));
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    request.body.rtgen_family = AF_UNSPEC;
    return sendAll(fd, &request, request.header.nlmsg_len);
}

// The end of a back-off: an alarm on the installed clock (which a test's
// manual clock moves) that rings an eventfd of its own. One for each wait,
// so that an alarm firing as its wait ends for a change rings no later one.
class BackOff {
public:
    explicit BackOff(milliseconds delay) : delay_(delay), clock_(foundation::Clock::current()) {
        alarm_ = clock_->scheduleAlarm(clock_->uptime() + std::chrono::duration<double>(delay).count(),
                                       [bell = bell_] { bell->ring(); });
    }
    ~BackOff() { clock_->cancelAlarm(alarm_); }
    BackOff(const BackOff&) = delete;
    BackOff& operator=(const BackOff&) = delete;

    // What to poll for the end: the bell, or (without one) a time-out.
    int fd() const { return bell_->fd; }
    int pollTimeout() const { return bell_->fd >= 0 ? -1 : int(delay_.count()); }

private:
    struct Bell {
        const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        ~Bell() {
            if (fd >= 0) close(fd);
        }
        void ring() const {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = write(fd, &one, sizeof(one));
        }
    };

    const milliseconds delay_;
    const std::shared_ptr<foundation::Clock> clock_;
    const std::shared_ptr<Bell> bell_ = std::make_shared<Bell>();
    foundation::Clock::AlarmId alarm_ = 0;
};

int pollTimeout(std::optional<steady_clock::time_point> deadline) {
    if (!deadline) return -1;
    const auto left = std::chrono::ceil<milliseconds>(*deadline - steady_clock::now());
    return int(std::clamp<milliseconds::rep>(left.count(), 0, kLongestRetryDelay.count()));
}

} // namespace

RoutingMonitor::Peer RoutingMonitor::kernel() {
    return {NETLINK_ROUTE, 0, RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE};
}

std::unique_ptr<RoutingMonitor> RoutingMonitor::start(Handler handler, const Peer& peer) {
    const int changes = openSocket(peer, peer.groups);
    const int wake = eventfd(0, EFD_CLOEXEC);
    if (changes < 0 || wake < 0) {
        for (const int fd : {changes, wake})
            if (fd >= 0) close(fd);
        return nullptr;
    }
    std::unique_ptr<RoutingMonitor> monitor(new RoutingMonitor(peer, changes, wake, std::move(handler)));
    // Opened here, in the caller's network namespace (the thread inherits it
    // for the sockets it opens again).
    if (!monitor->openQueries()) return nullptr;
    monitor->thread_ = std::thread([raw = monitor.get()] { raw->run(); });
    return monitor;
}

RoutingMonitor::RoutingMonitor(Peer peer, int changes, int wake, Handler handler)
    : peer_(peer), changes_(changes), wake_(wake), handler_(std::move(handler)), started_(steady_clock::now()),
      buffer_(kReceiveBufferSize) {}

RoutingMonitor::~RoutingMonitor() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake_, &one, sizeof(one));
        thread_.join();
    }
    closeQueries();
    close(changes_);
    close(wake_);
}

bool RoutingMonitor::initialAnswer() const {
    foundation::MutexLock lock(mutex_);
    lock.waitUntil(answered_, started_ + kFirstAnswerWait,
                   [this]() REQUIRES(mutex_) { return initialAnswer_.has_value(); });
    if (!initialAnswer_) initialAnswer_ = true;
    return *initialAnswer_;
}

std::optional<bool> RoutingMonitor::initialAnswerIfRead() const {
    foundation::MutexLock lock(mutex_);
    return initialAnswer_;
}

bool RoutingMonitor::recordInitialAnswer(bool hasWayOut) {
    {
        foundation::MutexLock lock(mutex_);
        if (!initialAnswer_) initialAnswer_ = hasWayOut;
        hasWayOut = *initialAnswer_;
    }
    answered_.notify_all();
    return hasWayOut;
}

bool RoutingMonitor::openQueries() {
    queries_ = openQuerySocket(peer_, port_);
    return queries_ >= 0;
}

void RoutingMonitor::closeQueries() {
    if (queries_ >= 0) close(queries_);
    queries_ = -1;
}

void RoutingMonitor::run() {
    std::optional<bool> reported;
    std::optional<milliseconds> retry;
    for (;;) {
        bool hasWayOut = false;
        switch (ask(hasWayOut)) {
        case Outcome::stopped: return;
        case Outcome::failed: retry = retry ? std::min(*retry * 2, kLongestRetryDelay) : kRetryDelay; break;
        case Outcome::answered:
            retry.reset();
            if (!reported) reported = recordInitialAnswer(hasWayOut);
            if (hasWayOut != *reported) {
                reported = hasWayOut;
                if (handler_) handler_(hasWayOut);
            }
            break;
        }
        if (!waitForChange(retry)) return;
    }
}

bool RoutingMonitor::waitForChange(std::optional<milliseconds> retry) {
    const auto backOff = retry ? std::make_unique<BackOff>(*retry) : nullptr;
    for (;;) {
        pollfd watched[] = {{changes_, POLLIN, 0}, {wake_, POLLIN, 0}, {backOff ? backOff->fd() : -1, POLLIN, 0}};
        const int ready = poll(watched, 3, backOff ? backOff->pollTimeout() : -1);
        if (ready < 0 && errno == EINTR) continue;
        if (watched[1].revents != 0) return false;
        if (ready <= 0 || watched[2].revents != 0) return true;
        break;
    }
    // The notices only say that something changed, and an overrun
    // (ENOBUFS) that some were lost: the tables are dumped afresh after
    // them, whatever they hold.
    for (;;) {
        const ssize_t received = recv(changes_, buffer_.data(), buffer_.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (received >= 0 || errno == ENOBUFS || errno == EINTR) continue;
        return true;
    }
}

RoutingMonitor::Outcome RoutingMonitor::ask(bool& hasWayOut) {
    for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
        RoutingState state;
        Outcome outcome = dump(RTM_GETLINK, state);
        if (outcome == Outcome::answered) outcome = dump(RTM_GETROUTE, state);
        if (outcome == Outcome::stopped) return outcome;
        if (outcome == Outcome::answered) {
            hasWayOut = state.hasWayOut();
            return outcome;
        }
    }
    return Outcome::failed;
}

RoutingMonitor::Outcome RoutingMonitor::dump(std::uint16_t type, RoutingState& state) {
    if (queries_ < 0 && !openQueries()) return Outcome::failed;
    const RoutingState::Dump dump{++sequence_, port_};
    bool interrupted = false;
    if (sendDumpRequest(queries_, type, dump.sequence)) {
        for (;;) {
            std::size_t size = 0;
            const Received received = receive(size);
            if (received == Received::stopped) return Outcome::stopped;
            if (received == Received::lost) break;
            const auto reading = state.apply({buffer_.data(), size}, dump);
            if (reading.malformed) break;
            interrupted = interrupted || reading.interrupted;
            if (reading.ended) return reading.error == 0 && !interrupted ? Outcome::answered : Outcome::failed;
        }
    }
    // The rest of this dump is lost: the kernel drops it with its socket,
    // and the next dump is asked on a fresh one.
    closeQueries();
    return Outcome::failed;
}

// The next datagram of the query socket, whole, into buffer_.
RoutingMonitor::Received RoutingMonitor::receive(std::size_t& size) {
    const auto deadline = steady_clock::now() + kReplyTimeout;
    for (;;) {
        pollfd watched[] = {{queries_, POLLIN, 0}, {wake_, POLLIN, 0}};
        const int ready = poll(watched, 2, pollTimeout(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (watched[1].revents != 0) return Received::stopped;
        if (ready <= 0) return Received::lost;
        // Measured first, so that a large datagram is read whole.
        const ssize_t length = recv(queries_, buffer_.data(), buffer_.size(), MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (length > ssize_t(buffer_.size())) buffer_.resize(std::min(std::size_t(length), kLargestDatagram));
        const ssize_t received = length < 0 ? length : recv(queries_, buffer_.data(), buffer_.size(), MSG_TRUNC);
        if (received < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // An overrun (ENOBUFS) lost replies; a datagram cut to the buffer
        // lost the rest of itself.
        if (received < 0 || std::size_t(received) > buffer_.size()) return Received::lost;
        size = std::size_t(received);
        return Received::datagram;
    }
}

} // namespace net
