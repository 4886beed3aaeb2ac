#pragma once

#include "Platform/Foundation/Mutex.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace net {

class RoutingState;

// Follows the kernel's links and routes through rtnetlink: whether a
// default route leaves over a link that is up (RoutingState::hasWayOut).
// It dumps the tables when started and again after every link or route
// change the kernel announces, and calls its handler, on its own thread,
// each time the answer changes. Replies are matched to their dump by
// sequence number and port; a dump that went wrong (an error, an
// interruption, a message it could not read, lost replies, a silent
// kernel) is dumped again, on a fresh socket when the rest of it was lost,
// so the answer always comes from a whole dump; one that keeps going wrong
// is asked again after a back-off, an alarm on the installed clock. The
// sockets belong to the network namespace of the thread that starts the
// monitor.
class RoutingMonitor {
public:
    using Handler = std::function<void(bool hasWayOut)>;

    // Who answers: a netlink protocol, the port that answers dumps and the
    // multicast groups that announce changes.
    struct Peer {
        int protocol = 0;
        std::uint32_t port = 0;
        std::uint32_t groups = 0;
    };
    // The kernel's rtnetlink, announcing link and IPv4 and IPv6 route changes.
    static Peer kernel();

    // Starts reading `peer` (the kernel, or a test's stand-in); the first
    // dump runs on the monitor's thread. nullptr when no socket can be
    // opened.
    static std::unique_ptr<RoutingMonitor> start(Handler handler, const Peer& peer = kernel());
    // Stops at once, a dump in progress included.
    ~RoutingMonitor();
    RoutingMonitor(const RoutingMonitor&) = delete;
    RoutingMonitor& operator=(const RoutingMonitor&) = delete;

    // The answer of the first dump, waiting for it while it runs. When the
    // peer has not answered within a few seconds of the start, a way out
    // (as when the system cannot be read): changes are reported against it.
    bool initialAnswer() const;
    // The same without waiting: none while the first dump runs.
    std::optional<bool> initialAnswerIfRead() const;

private:
    enum class Outcome { answered, failed, stopped };
    enum class Received { datagram, lost, stopped };

    RoutingMonitor(Peer peer, int changes, int wake, Handler handler);
    bool openQueries();
    void closeQueries();
    Outcome ask(bool& hasWayOut);
    Outcome dump(std::uint16_t type, RoutingState& state);
    Received receive(std::size_t& size);
    // Waits for a change notice (or `retry` to pass on the installed clock);
    // false when stopped.
    bool waitForChange(std::optional<std::chrono::milliseconds> retry);
    bool recordInitialAnswer(bool hasWayOut);
    void run();

    const Peer peer_;
    const int changes_;
    const int wake_;
    Handler handler_;
    const std::chrono::steady_clock::time_point started_;
    // Used by the monitor's thread only.
    int queries_ = -1;
    std::uint32_t port_ = 0;
    std::uint32_t sequence_ = 0;
    std::vector<std::uint8_t> buffer_;

    mutable foundation::Mutex mutex_;
    mutable std::condition_variable answered_;
    mutable std::optional<bool> initialAnswer_ GUARDED_BY(mutex_);
    std::thread thread_;
};

} // namespace net
