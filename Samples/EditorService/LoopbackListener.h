#pragma once

#include "Platform/Foundation/Mutex.h"

#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace samples {

// A listening socket on 127.0.0.1 with an ephemeral port, and the threads
// of the loopback servers' connections: each accepted connection (with
// TCP_NODELAY) is served on a thread of its own. Stopping shuts down every
// open connection, wakes whoever polls wakeFd(), and joins all threads.
class LoopbackListener {
public:
    // Serves one connection; the listener closes `fd` when it returns.
    using Serve = std::function<void(int fd)>;

    // Listens before returning: clients may connect at once. Throws
    // std::runtime_error when it cannot.
    explicit LoopbackListener(Serve serve);
    // Stops.
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    // Readable once the listener stops (and never drained): a connection
    // polls it beside its socket to give up waiting.
    int wakeFd() const { return wakeFds_[0]; }

    // Ends accepting and serving; returns once every thread has ended.
    void stop() EXCLUDES(mutex_);

private:
    void acceptLoop();
    void serveAndClose(int fd);

    Serve serve_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1}; // written once when stopping
    int port_ = 0;
    std::thread acceptThread_;

    foundation::Mutex mutex_;
    bool stopping_ GUARDED_BY(mutex_) = false;
    std::vector<std::thread> connectionThreads_ GUARDED_BY(mutex_);
    std::set<int> openFds_ GUARDED_BY(mutex_);
};

} // namespace samples
