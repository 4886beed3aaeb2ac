/*
 * Runs the node server as a child process, with one pipe to its standard input for commands and
 * one from its standard output. A reader thread splits the output into lines, which the mutex
 * guards and the condition variable announces. start() spawns the child, starts the reader and
 * waits for the line that names the port; stop() undoes this in the order that lets the reader
 * finish. The port is kept, so a restart comes back at the same address.
 */
#include "Tests/Support/TagServerProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

const std::string kServerDirectory = std::string(ORVANE_SOURCE_DIR) + "/Samples/TagServer";

} // namespace

bool TagServerProcess::nodeIsAvailable() {
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "";
    std::size_t start = 0;
    // Walks the colon-separated entries; the position moves past the end after the last one, so an
    // empty PATH takes one pass and ends.
    while (start <= directories.size()) {
        auto end = directories.find(':', start);
        if (end == std::string::npos) end = directories.size();
        std::string candidate = directories.substr(start, end - start) + "/node";
        // Empty entries are skipped, as they would otherwise test "/node" in the root directory.
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

TagServerProcess::TagServerProcess(Options options) : options_(options) { start(); }

TagServerProcess::~TagServerProcess() { stop(); }

std::string TagServerProcess::streamURL() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/streams/v1beta1/tracking/websocket";
}

// Call this only after stop() when a server has run: assigning to a reader thread that is still
// joinable terminates the program.
void TagServerProcess::start() {
    if (!std::filesystem::exists(kServerDirectory + "/node_modules/socket.io"))
        throw std::runtime_error("the tag server's npm packages are missing: run ./run setup");
    // Close-on-exec keeps these descriptors out of the programs started from here; the copies made
    // by dup2 below lose the flag, so the child keeps just its standard input and output.
    int toServer[2], fromServer[2];
    if (::pipe2(toServer, O_CLOEXEC) != 0 || ::pipe2(fromServer, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toServer[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromServer[1], STDOUT_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, kServerDirectory.c_str());
    // The first start uses the port from the options, a later one the port the server reported.
    std::vector<std::string> arguments = {"node",
                                          "server.js",
                                          "--port",
                                          std::to_string(port_ ? port_ : options_.port),
                                          "--ping-interval",
                                          std::to_string(options_.pingInterval),
                                          "--ping-timeout",
                                          std::to_string(options_.pingTimeout)};
    // The pointers refer to the strings in `arguments`, which must stay unchanged until the spawn
    // has returned.
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int status = ::posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toServer[0]);
    ::close(fromServer[1]);
    if (status != 0) {
        ::close(toServer[1]);
        ::close(fromServer[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start node");
    }
    input_ = toServer[1];
    {
        std::lock_guard lock(mutex_);
        // A "listening " line from an earlier run would end the wait below before the new server
        // is ready.
        lines_.clear();
    }
    reader_ = std::thread([this, fd = fromServer[0]] { readOutput(fd); });
    if (!waitForLines("listening ")) {
        stop();
        throw std::runtime_error("the tag server did not start");
    }
    // The number follows the ten characters of the prefix: "listening 8080" gives 8080.
    for (const auto& line : lines())
        if (line.starts_with("listening ")) port_ = std::stoi(line.substr(10));
}

void TagServerProcess::stop() {
    // The check matters beyond skipping work, because kill() with -1 would signal every process it
    // may reach. It also lets stop() run twice.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        pid_ = -1;
    }
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    // Joined after the kill, since the reader leaves its loop when the server's end of the output
    // pipe closes.
    if (reader_.joinable()) reader_.join();
}

void TagServerProcess::send(const std::string& command) {
    std::string line = command + "\n";
    std::size_t written = 0;
    // A pipe may take only part of the line, so the rest is offered again; on an error, or without
    // a running server, the remainder is dropped silently.
    while (input_ >= 0 && written < line.size()) {
        ssize_t n = ::write(input_, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
}

std::vector<std::string> TagServerProcess::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

namespace {

// Takes no lock itself: callers that pass lines_ must hold the mutex.
std::size_t linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
}

} // namespace

std::size_t TagServerProcess::countLines(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    return linesStartingWith(lines_, prefix);
}

bool TagServerProcess::waitForLines(const std::string& prefix, std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Counts through the helper, not countLines(), which would lock the mutex a second time. Lines
    // that arrived before the call count too.
    return changed_.wait_for(lock, timeout, [&] { return linesStartingWith(lines_, prefix) >= count; });
}

// Runs on the reader thread and owns `fd`. A read can end in mid-line, so the tail waits in
// `pending` for its newline; a last line without one is never published.
void TagServerProcess::readOutput(int fd) {
    std::string pending;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(chunk, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::lock_guard lock(mutex_);
            lines_.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
            changed_.notify_all();
        }
    }
    ::close(fd);
}

} // namespace testsupport
