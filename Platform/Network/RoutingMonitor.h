#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace net {

// Follows the kernel's links and routes through rtnetlink: whether a
// default route leaves over a link that is up (RoutingState::hasWayOut).
// It asks once when started and again after every link or route change the
// kernel announces, and calls its handler, on its own thread, each time the
// answer changes. The sockets belong to the network namespace of the thread
// that starts the monitor.
class RoutingMonitor {
public:
    using Handler = std::function<void(bool hasWayOut)>;

    // nullptr when the kernel cannot be asked here (no netlink socket).
    static std::unique_ptr<RoutingMonitor> start(Handler handler);
    ~RoutingMonitor();
    RoutingMonitor(const RoutingMonitor&) = delete;
    RoutingMonitor& operator=(const RoutingMonitor&) = delete;

    // The answer when the monitor started.
    bool initialAnswer() const { return initialAnswer_; }

private:
    RoutingMonitor(int changes, int queries, int wake, Handler handler);
    // Dumps the links and routes into `hasWayOut`; false when the kernel
    // could not be read.
    bool ask(bool& hasWayOut);
    void run();

    int changes_;
    int queries_;
    int wake_;
    Handler handler_;
    bool initialAnswer_ = false;
    unsigned sequence_ = 0;
    std::thread thread_;
};

} // namespace net
