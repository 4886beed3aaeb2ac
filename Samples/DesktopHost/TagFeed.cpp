/*
 * Runs a Node process as a child with one pipe to its standard input and one from its standard
 * output, reads the port it announces, then writes it batches of move commands. The constructor
 * ends either with a running child and a port, or with a call to stop(), which puts the
 * descriptors, process id and port back to their unset values. update() asks available() first, so
 * it does nothing after a failed start or once stop() has run.
 */
#include "Samples/DesktopHost/TagFeed.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

extern char** environ;

namespace desktop {

namespace {

// How long the server may take to say which port it listens on.
constexpr int kStartMilliseconds = 10000;
// Each tag goes round a loop of this radius in this many seconds.
constexpr double kLoopMetres = 1.5;
constexpr double kLoopSeconds = 20;

} // namespace

TagFeed::TagFeed(const std::filesystem::path& serverDirectory, const foundation::JSON& tags, double unitsPerMeter)
    : unitsPerMeter_(unitsPerMeter) {
    // A tag that lacks one of these keys still joins the list, with an empty string or 0 in its
    // place.
    for (const auto& tag : tags)
        tags_.push_back({tag.value("mac", ""), tag.value("map", ""), tag.value("x", 0.0), tag.value("y", 0.0)});
    if (!std::filesystem::exists(serverDirectory / "node_modules" / "socket.io")) {
        why_ = "the tag server's npm packages are missing (./run setup installs them)";
        return;
    }
    if (!start(serverDirectory)) stop();
}

TagFeed::~TagFeed() { stop(); }

bool TagFeed::start(const std::filesystem::path& serverDirectory) {
    int toServer[2], fromServer[2];
    // O_CLOEXEC leaves the child with just the two dup2 copies made below. If it also inherited
    // the write end of its own input, it would not see end of file when stop() closes input_.
    if (::pipe2(toServer, O_CLOEXEC) != 0) return false;
    if (::pipe2(fromServer, O_CLOEXEC) != 0) {
        ::close(toServer[0]);
        ::close(toServer[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toServer[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromServer[1], STDOUT_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, serverDirectory.c_str());
    std::vector<std::string> arguments{"node", "server.js", "--port", "0"};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int status = ::posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toServer[0]);
    ::close(fromServer[1]);
    // From here on the members own the pipe ends, so a later failure can return at once and leave
    // the closing to the constructor's stop().
    input_ = toServer[1];
    output_ = fromServer[0];
    if (status != 0) {
        pid_ = -1;
        why_ = "node is not installed";
        return false;
    }
    // "listening <port>" comes first.
    std::string line;
    pollfd descriptor{output_, POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&descriptor, 1, kStartMilliseconds) > 0) {
        char chunk[256];
        const ssize_t count = ::read(output_, chunk, sizeof chunk);
        if (count <= 0) break;
        line.append(chunk, std::size_t(count));
    }
    if (line.rfind("listening ", 0) != 0) {
        why_ = "the tag server did not start";
        return false;
    }
    // Skips the 10 characters of "listening ", so "listening 4123" gives 4123. Text without digits
    // gives 0, which the return below turns into a failure.
    port_ = std::atoi(line.c_str() + 10);
    ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
    return port_ > 0;
}

void TagFeed::stop() {
    if (input_ >= 0) ::close(input_);
    if (output_ >= 0) ::close(output_);
    input_ = output_ = -1;
    // The check matters beyond tidiness: kill() with -1 would signal every process this user may
    // signal. waitpid() then collects the child so that no zombie stays behind.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    port_ = 0;
}

std::string TagFeed::streamURL() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/streams/v1beta1/tracking/websocket";
}

void TagFeed::drainOutput() {
    char chunk[4096];
    // Relies on the O_NONBLOCK set at the end of start(): an empty pipe makes read() return -1 and
    // ends the loop, where a blocking descriptor would hold up the host.
    while (::read(output_, chunk, sizeof chunk) > 0) {}
}

void TagFeed::update(double uptime) {
    if (!available()) return;
    drainOutput();
    if (lastMove_ >= 0 && uptime - lastMove_ < 1) return;
    lastMove_ = uptime;
    std::string commands;
    double phase = 0;
    for (const Tag& tag : tags_) {
        // Shifts each tag by a further 1.7 radians, so that neighbours in the list are at
        // different points of their loops. At uptime 5 the common part of the angle is a quarter
        // turn (5 of 20 seconds).
        phase += 1.7;
        const double angle = 2 * std::numbers::pi * uptime / kLoopSeconds + phase;
        const double x = (tag.x + kLoopMetres * std::cos(angle)) * unitsPerMeter_;
        const double y = (tag.y + kLoopMetres * std::sin(angle)) * unitsPerMeter_;
        char line[160];
        std::snprintf(line, sizeof line, "move %s %.1f %.1f %s\n", tag.mac.c_str(), x, y, tag.map.c_str());
        commands += line;
    }
    // A server that went away leaves the tags where they are.
    if (::write(input_, commands.data(), commands.size()) < 0) stop();
}

} // namespace desktop
