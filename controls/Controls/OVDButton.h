#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Controls/Button.h"

#include <memory>
#include <optional>

// The platform's push button with an optional press feedback: while it is
// pressed it shrinks to 97 % and its background darkens to 80 %; when the
// touch ends (or 5 s after the press look was reached, whichever comes
// first) it goes back to its resting look. Without addDefaultFeedback it is
// the plain button.
//
// The resting background is kept in initialBackgroundColor, which holds a
// captured colour, no colour, or the clear sentinel. The sentinel is the
// platform's shared clear colour and tells the next press to capture the
// background the button has then. Colours are values here, so the shared
// clear colour is the value Color::clear() itself: exactly (0, 0, 0, 0),
// component by component, never the tolerant operator==. Any other
// transparent colour (white at alpha 0, say) is an ordinary colour and is
// kept once captured.
//
// Main thread only.
class OVDButton : public ui::Button {
public:
    using ui::Button::Button;

    // A button of `type`, made as the platform's factory makes one.
    static std::shared_ptr<OVDButton> buttonWithType(ui::ButtonType type);

    // Sends buttonPressed to this button on touch down, and buttonReleased
    // on touch up outside, touch up inside and touch cancel; then sets the
    // resting colour to the sentinel so that the next press captures it.
    void addDefaultFeedback();
    // Takes exactly those four registrations away; the resting colour, the
    // transform and the background stay as they are.
    void removeDefaultFeedback();

    // nullopt: no colour; Color::clear(): the sentinel (see above).
    std::optional<graphics::Color> initialBackgroundColor() const { return initialBackgroundColor_; }
    // Stores the colour as it is; nullopt is stored as the sentinel.
    void setInitialBackgroundColor(std::optional<graphics::Color> color);
    // The resting colour with red, green and blue × 0.8 and its alpha;
    // transparent black when there is no resting colour.
    graphics::Color selectedBackgroundColor() const;

    // The action handlers addDefaultFeedback installs.
    void buttonPressed();
    void buttonReleased();

private:
    // Back to the resting look once the press look has stayed 5 s.
    void scheduleRestore();

    std::optional<graphics::Color> initialBackgroundColor_;
};

using OVDButtonPtr = std::shared_ptr<OVDButton>;
