#pragma once

#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Views/RectEdge.h"

namespace ui {

// A pan that starts at an edge of the screen (the window): its fingers
// touch down within EdgeMargin points of one of `edges` and move mostly
// away from that edge; any other pan makes it fail.
class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
public:
    static constexpr double EdgeMargin = 20;

    using PanGestureRecognizer::PanGestureRecognizer;

    // A RectEdge combination; none by default.
    unsigned edges() const { return edges_; }
    void setEdges(unsigned edges) { edges_ = edges; }

    void touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void reset() override;

protected:
    bool canBeginWithTranslation(graphics::Point translation) override;

private:
    unsigned edges_ = 0;
    // The edges the first finger touched down at.
    unsigned startEdges_ = 0;
};

} // namespace ui
