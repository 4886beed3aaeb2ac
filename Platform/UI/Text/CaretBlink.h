#pragma once

#include "Platform/Foundation/Timer.h"

#include <functional>
#include <memory>

namespace ui {

// When the caret of a text input shows: at once when started or restarted
// (typing and moving the caret restart it, so it stays solid while the user
// types), then off and on again every BlinkInterval on the run loop's
// clock until stopped; it stays on when the user prefers a caret that does
// not blink (Application). `changed` runs at every change of isShown().
// Main thread only.
class CaretBlink {
public:
    static constexpr double BlinkInterval = 0.5;

    explicit CaretBlink(std::function<void()> changed) : changed_(std::move(changed)) {}
    ~CaretBlink();
    CaretBlink(const CaretBlink&) = delete;
    CaretBlink& operator=(const CaretBlink&) = delete;

    void restart();
    void stop();
    bool isShown() const { return shown_; }

private:
    std::shared_ptr<foundation::Timer> timer_;
    bool shown_ = false;
    std::function<void()> changed_;
};

} // namespace ui
