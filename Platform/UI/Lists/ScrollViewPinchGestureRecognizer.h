#pragma once

#include "Platform/UI/Gestures/PinchGestureRecognizer.h"

namespace ui {

class ScrollView;

// The pinch a scroll view owns and zooms with; it recognizes together
// with its scroll view's pan.
class ScrollViewPinchGestureRecognizer : public PinchGestureRecognizer {
public:
    explicit ScrollViewPinchGestureRecognizer(ScrollView& scrollView);

protected:
    bool canBePreventedByGestureRecognizer(const GestureRecognizer& preventing) const override;

private:
    friend class ScrollView;

    // Cleared when the scroll view goes.
    ScrollView* scrollView_;
};

} // namespace ui
