/*
 * Accepts loopback TCP connections on one thread and hands each to the serve callback on a thread
 * of its own. stop() sets stopping_, shuts down the open sockets and writes to a pipe that
 * acceptLoop() polls beside the listening socket, then joins the threads. One mutex ties
 * stopping_, the open descriptors and the connection threads together, so that a new connection is
 * either seen by stop() or closed at once.
 */
#include "Samples/EditorService/LoopbackListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace samples {

LoopbackListener::LoopbackListener(Serve serve) : serve_(std::move(serve)) {
    if (::pipe2(wakeFds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname() reads back below.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 128) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when a constructor throws, so the descriptors are closed
        // here.
        if (listenFd_ >= 0) ::close(listenFd_);
        ::close(wakeFds_[0]);
        ::close(wakeFds_[1]);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackListener::~LoopbackListener() {
    stop();
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

void LoopbackListener::stop() {
    {
        foundation::MutexLock lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        // Shutdown wakes a blocked read but leaves the descriptor number taken until
        // serveAndClose() closes it.
        for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
        char byte = 0;
        [[maybe_unused]] auto written = ::write(wakeFds_[1], &byte, 1);
    }
    acceptThread_.join();
    // No thread is added once the accept thread has ended. The swap lets the joins run unlocked,
    // as serveAndClose() needs the lock to finish.
    std::vector<std::thread> threads;
    {
        foundation::MutexLock lock(mutex_);
        threads.swap(connectionThreads_);
    }
    for (auto& thread : threads) thread.join();
}

void LoopbackListener::acceptLoop() {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    for (;;) {
        int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || fds[1].revents != 0) return;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        foundation::MutexLock lock(mutex_);
        // stop() may have run since the poll, and its pass over openFds_ would have missed this
        // descriptor.
        if (stopping_) {
            ::close(fd);
            return;
        }
        openFds_.insert(fd);
        connectionThreads_.emplace_back([this, fd] { serveAndClose(fd); });
    }
}

void LoopbackListener::serveAndClose(int fd) {
    serve_(fd);
    // Under the lock, so that stop() never shuts down a reused descriptor.
    foundation::MutexLock lock(mutex_);
    openFds_.erase(fd);
    ::close(fd);
}

} // namespace samples
