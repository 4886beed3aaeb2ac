#include "Platform/Network/RoutingMonitor.h"

#include "Platform/Network/RoutingState.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace net {

namespace {

// Dump replies come in parts of at most a few pages each.
constexpr std::size_t kReceiveBufferSize = 64 * 1024;
// A dump that the kernel keeps interrupting is asked again this often.
constexpr int kDumpAttempts = 5;

int openSocket(unsigned groups) {
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = groups;
    // Replies must not hang the monitor when the kernel never answers.
    const timeval timeout{2, 0};
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool sendDumpRequest(int fd, std::uint16_t type, unsigned sequence) {
    // rtgenmsg is all a dump request of links or routes needs.
    struct {
        nlmsghdr header;
        rtgenmsg body;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtgenmsg));
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    request.body.rtgen_family = AF_UNSPEC;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return sendto(fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<const sockaddr*>(&kernel),
                  sizeof(kernel)) == ssize_t(request.header.nlmsg_len);
}

// Reads one dump's replies into `state`; false when it failed or was interrupted.
bool readDump(int fd, RoutingState& state) {
    std::vector<std::uint8_t> buffer(kReceiveBufferSize);
    bool interrupted = false;
    for (;;) {
        const ssize_t received = recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0 || std::size_t(received) > buffer.size()) return false;
        const auto reading = state.apply({buffer.data(), std::size_t(received)});
        interrupted = interrupted || reading.interrupted;
        if (reading.malformed || reading.error != 0) return false;
        if (reading.ended) return !interrupted;
    }
}

} // namespace

std::unique_ptr<RoutingMonitor> RoutingMonitor::start(Handler handler) {
    const int changes = openSocket(RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE);
    const int queries = openSocket(0);
    const int wake = eventfd(0, EFD_CLOEXEC);
    if (changes < 0 || queries < 0 || wake < 0) {
        for (const int fd : {changes, queries, wake})
            if (fd >= 0) close(fd);
        return nullptr;
    }
    std::unique_ptr<RoutingMonitor> monitor(new RoutingMonitor(changes, queries, wake, std::move(handler)));
    if (!monitor->ask(monitor->initialAnswer_)) return nullptr;
    monitor->thread_ = std::thread([raw = monitor.get()] { raw->run(); });
    return monitor;
}

RoutingMonitor::RoutingMonitor(int changes, int queries, int wake, Handler handler)
    : changes_(changes), queries_(queries), wake_(wake), handler_(std::move(handler)) {}

RoutingMonitor::~RoutingMonitor() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake_, &one, sizeof(one));
        thread_.join();
    }
    close(changes_);
    close(queries_);
    close(wake_);
}

bool RoutingMonitor::ask(bool& hasWayOut) {
    for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
        RoutingState state;
        if (!sendDumpRequest(queries_, RTM_GETLINK, ++sequence_) || !readDump(queries_, state)) continue;
        if (!sendDumpRequest(queries_, RTM_GETROUTE, ++sequence_) || !readDump(queries_, state)) continue;
        hasWayOut = state.hasWayOut();
        return true;
    }
    return false;
}

void RoutingMonitor::run() {
    bool answer = initialAnswer_;
    std::vector<std::uint8_t> buffer(kReceiveBufferSize);
    for (;;) {
        pollfd watched[] = {{changes_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (watched[1].revents != 0) return;
        // The notices only say that something changed (a full socket buffer
        // drops some): the tables are read afresh after them.
        for (;;) {
            const ssize_t received = recv(changes_, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (received > 0 || (received < 0 && (errno == ENOBUFS || errno == EINTR))) continue;
            break;
        }
        bool now = answer;
        if (!ask(now) || now == answer) continue;
        answer = now;
        if (handler_) handler_(answer);
    }
}

} // namespace net
