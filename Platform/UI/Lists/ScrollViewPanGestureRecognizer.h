#pragma once

#include "Platform/UI/Gestures/PanGestureRecognizer.h"

namespace ui {

class ScrollView;

// The pan a scroll view owns and drives its dragging with. A touch-down
// tells the scroll view (which stops its content where it is), and the
// last finger's lift too. It begins only when the content can move along
// the way the finger went: not at all when it can move along neither axis,
// and not mostly across the only axis it can move along. It recognizes
// together with its scroll view's pinch.
class ScrollViewPanGestureRecognizer : public PanGestureRecognizer {
public:
    explicit ScrollViewPanGestureRecognizer(ScrollView& scrollView);

    void touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void reset() override;

protected:
    bool canBeginWithTranslation(graphics::Point translation) override;
    bool canBePreventedByGestureRecognizer(const GestureRecognizer& preventing) const override;

private:
    friend class ScrollView;

    // Cleared when the scroll view goes.
    ScrollView* scrollView_;
};

} // namespace ui
