#pragma once

#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Gestures/VelocityTracker.h"

#include <cstddef>
#include <limits>

namespace ui {

// A continuous gesture: the centroid of the fingers moves. It begins once
// the translation exceeds MinimumMovement points with at least
// minimumNumberOfTouches fingers down, changes with every movement and ends
// when fewer fingers than that remain. More fingers than
// maximumNumberOfTouches before it begins make it fail. Fingers that touch
// down or lift on the way do not make the translation jump.
class PanGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double MinimumMovement = 10;

    using GestureRecognizer::GestureRecognizer;

    // 1 by default.
    std::size_t minimumNumberOfTouches() const { return minimumNumberOfTouches_; }
    void setMinimumNumberOfTouches(std::size_t touches) { minimumNumberOfTouches_ = touches; }
    // No limit by default.
    std::size_t maximumNumberOfTouches() const { return maximumNumberOfTouches_; }
    void setMaximumNumberOfTouches(std::size_t touches) { maximumNumberOfTouches_ = touches; }

    // The movement since the fingers touched down (or since setTranslation),
    // as a vector in `view`'s coordinates; nullptr: the window's.
    graphics::Point translationInView(const View* view) const;
    // Makes the translation `translation` (in `view`'s coordinates). The
    // velocity follows the fingers, not the translation: a handler that
    // resets the translation at every step still sees a fling's speed.
    void setTranslation(graphics::Point translation, const View* view);
    // Points per second in `view`'s coordinates, from the latest movement.
    graphics::Point velocityInView(const View* view) const;

    void touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesMoved(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesCancelled(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void reset() override;

protected:
    // Whether the pan may begin with this translation (window coordinates)
    // once it is long enough; false makes it fail. The base always may.
    virtual bool canBeginWithTranslation(graphics::Point translation);

private:
    std::size_t minimumNumberOfTouches_ = 1;
    std::size_t maximumNumberOfTouches_ = std::numeric_limits<std::size_t>::max();
    // In window coordinates.
    graphics::Point translation_;
    // The fingers' movement since they touched down, which the velocity
    // follows (setTranslation leaves it alone).
    graphics::Point travelled_;
    VelocityTracker velocity_;
};

} // namespace ui
