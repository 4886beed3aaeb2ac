/*
 * Adds an edge condition to the pan at two points: the first touch must land near one of the
 * wanted edges, and the translation that would begin the pan must lead away from it. startEdges_
 * carries the answer from the first check to the second, until reset clears it.
 */
#include "Platform/UI/Gestures/ScreenEdgePanGestureRecognizer.h"

#include "Platform/UI/Views/Window.h"

#include <cmath>

namespace ui {

using State = GestureRecognizerState;

void ScreenEdgePanGestureRecognizer::touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) {
    // Once an edge is noted, fingers that join later are not tested.
    if (state() == State::Possible && startEdges_ == 0) {
        const auto& touch = touches.front();
        const auto window = touch->window();
        const graphics::Point point = touch->locationInView(nullptr);
        const graphics::Rect bounds = window ? window->bounds() : graphics::Rect{};
        if (point.y - bounds.minY() <= EdgeMargin) startEdges_ |= RectEdgeTop;
        if (point.x - bounds.minX() <= EdgeMargin) startEdges_ |= RectEdgeLeft;
        if (bounds.maxY() - point.y <= EdgeMargin) startEdges_ |= RectEdgeBottom;
        if (bounds.maxX() - point.x <= EdgeMargin) startEdges_ |= RectEdgeRight;
        // A touch in a corner can match two edges; only the wanted ones stay. With edges_ at 0
        // nothing stays and the pan fails.
        startEdges_ &= edges_;
        if (startEdges_ == 0) return setState(State::Failed);
    }
    PanGestureRecognizer::touchesBegan(touches, event);
}

void ScreenEdgePanGestureRecognizer::reset() {
    PanGestureRecognizer::reset();
    startEdges_ = 0;
}

bool ScreenEdgePanGestureRecognizer::canBeginWithTranslation(graphics::Point translation) {
    const double dx = std::abs(translation.x);
    const double dy = std::abs(translation.y);
    // From the left edge, (12, 5) may begin, but (12, -15) may not, as 12 is less than 15.
    return ((startEdges_ & RectEdgeLeft) && translation.x > dy) ||
           ((startEdges_ & RectEdgeRight) && -translation.x > dy) ||
           ((startEdges_ & RectEdgeTop) && translation.y > dx) ||
           ((startEdges_ & RectEdgeBottom) && -translation.y > dx);
}

} // namespace ui
