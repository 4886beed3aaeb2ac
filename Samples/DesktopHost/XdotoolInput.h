#pragma once

#include "Platform/Graphics/Point.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace desktop {

// Real X input for one X window, sent by the xdotool program through the X
// server's test extension, so that the window gets it as it gets a user's:
// clicks, drags and held buttons at window coordinates, typing and keys to
// the focused window. Each input runs as a child process of its own, one at
// a time, without a shell (text is passed as it is); the caller goes on
// with its loop meanwhile and asks whether the input is done. Main thread.
class XdotoolInput {
public:
    explicit XdotoolInput(unsigned long window);
    ~XdotoolInput();
    XdotoolInput(const XdotoolInput&) = delete;
    XdotoolInput& operator=(const XdotoolInput&) = delete;

    void click(graphics::Point point);
    // The left button down at `from`, moved to `to` in steps, held there a
    // moment and let go.
    void drag(graphics::Point from, graphics::Point to);
    // The right button held still at `point` for `seconds`.
    void holdRight(graphics::Point point, double seconds);
    void type(const std::string& text);
    // An X key name ("Escape", "Return", "BackSpace").
    void key(const std::string& name);

    // Whether the last input has been sent; false while it is under way.
    bool isDone();
    // Whether the last input that ended failed (xdotool missing, refused).
    bool failed() const { return failed_; }

private:
    void run(std::vector<std::string> arguments);
    std::vector<std::string> moveTo(graphics::Point point) const;

    std::string window_;
    pid_t child_ = 0;
    bool failed_ = false;
};

} // namespace desktop
