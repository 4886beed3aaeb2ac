#include "Samples/DesktopHost/XdotoolInput.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <utility>

extern char** environ;

namespace desktop {

namespace {

// Steps a drag moves in, and how long the button rests before it is let go
// (so that the content does not fling on).
constexpr int kDragSteps = 12;
constexpr const char* kRestBeforeRelease = "0.4";

std::string coordinate(double value) { return std::to_string(static_cast<long>(std::lround(value))); }

} // namespace

XdotoolInput::XdotoolInput(unsigned long window) : window_(std::to_string(window)) {}

XdotoolInput::~XdotoolInput() {
    if (child_ > 0) waitpid(child_, nullptr, 0);
}

std::vector<std::string> XdotoolInput::moveTo(graphics::Point point) const {
    return {"mousemove", "--window", window_, coordinate(point.x), coordinate(point.y)};
}

void XdotoolInput::click(graphics::Point point) {
    auto arguments = moveTo(point);
    arguments.insert(arguments.end(), {"click", "1"});
    run(std::move(arguments));
}

void XdotoolInput::drag(graphics::Point from, graphics::Point to) {
    auto arguments = moveTo(from);
    arguments.insert(arguments.end(), {"mousedown", "1"});
    for (int step = 1; step <= kDragSteps; ++step) {
        const double fraction = double(step) / kDragSteps;
        for (auto& word : moveTo({from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction}))
            arguments.push_back(std::move(word));
    }
    arguments.insert(arguments.end(), {"sleep", kRestBeforeRelease, "mouseup", "1"});
    run(std::move(arguments));
}

void XdotoolInput::holdRight(graphics::Point point, double seconds) {
    auto arguments = moveTo(point);
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.2f", seconds);
    arguments.insert(arguments.end(), {"mousedown", "3", "sleep", duration, "mouseup", "3"});
    run(std::move(arguments));
}

// Typing and keys go to the host's window, focused first, never to the
// window that happens to have the focus; the text follows "--", so that
// none of it reads as an option.
void XdotoolInput::type(const std::string& text) { run({"windowfocus", window_, "type", "--delay", "30", "--", text}); }

void XdotoolInput::key(const std::string& name) { run({"windowfocus", window_, "key", "--", name}); }

bool XdotoolInput::isDone() {
    if (child_ <= 0) return true;
    int status = 0;
    pid_t ended = 0;
    do ended = waitpid(child_, &status, WNOHANG);
    while (ended < 0 && errno == EINTR);
    if (ended == 0) return false;
    child_ = 0;
    failed_ = ended < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    return true;
}

void XdotoolInput::run(std::vector<std::string> arguments) {
    if (child_ > 0) waitpid(child_, nullptr, 0);
    arguments.insert(arguments.begin(), "xdotool");
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    failed_ = posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0;
    child_ = failed_ ? 0 : pid;
}

} // namespace desktop
