#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace testsupport {

// The sample asset-tag stream (Samples/TagServer/server.js, Socket.IO from
// npm) in a node process of its own, on 127.0.0.1. The constructor starts
// it and waits for the port it prints; the destructor kills it and waits
// for it. Tests that need it skip when nodeIsAvailable() is false.
class TagServerProcess {
public:
    struct Options {
        int port = 0;             // 0: a free port
        int pingInterval = 25000; // milliseconds
        int pingTimeout = 20000;  // milliseconds
    };

    // Whether a node executable is on PATH.
    static bool nodeIsAvailable();

    // Throws std::runtime_error when the server does not start within 10 s
    // of real time (or its npm packages are not installed).
    explicit TagServerProcess(Options options);
    TagServerProcess() : TagServerProcess(Options{}) {}
    ~TagServerProcess();
    TagServerProcess(const TagServerProcess&) = delete;
    TagServerProcess& operator=(const TagServerProcess&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>/streams/v1beta1/tracking/websocket", the base
    // address of a Socket.IO connection to the stream.
    std::string streamURL() const;

    // Sends one control command (see server.js), e.g. "move AC233F000001 10 20".
    void send(const std::string& command);
    // The lines the server printed so far.
    std::vector<std::string> lines() const;
    // The number of printed lines that start with `prefix`.
    std::size_t countLines(const std::string& prefix) const;
    // Blocks until `count` printed lines start with `prefix`, or for
    // `timeout` of real time; answers whether they came. The main run loop
    // does not run meanwhile: a test that needs it waits with
    // RunLoop::runUntil and countLines.
    bool waitForLines(const std::string& prefix, std::size_t count = 1,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Kills the server and waits for it; start() runs it again on the same
    // port.
    void stop();
    void start();

private:
    void readOutput(int fd);

    Options options_;
    int port_ = 0;
    pid_t pid_ = -1;
    int input_ = -1;
    std::thread reader_;

    // Guards: lines_.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

} // namespace testsupport
