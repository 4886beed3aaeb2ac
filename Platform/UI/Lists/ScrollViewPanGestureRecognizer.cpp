/*
 * Connects a pan recognizer to its scroll view: touch-downs, resets and the pan's action are
 * passed on, and the scroll view decides whether a pan may begin. Calls through scrollView_ are
 * guarded by a null check.
 */
#include "Platform/UI/Lists/ScrollViewPanGestureRecognizer.h"

#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Lists/ScrollViewPinchGestureRecognizer.h"

namespace ui {

ScrollViewPanGestureRecognizer::ScrollViewPanGestureRecognizer(ScrollView& scrollView) : scrollView_(&scrollView) {
    addAction([](GestureRecognizer& recognizer) {
        auto& pan = static_cast<ScrollViewPanGestureRecognizer&>(recognizer);
        if (pan.scrollView_) pan.scrollView_->handlePan();
    });
}

void ScrollViewPanGestureRecognizer::touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) {
    PanGestureRecognizer::touchesBegan(touches, event);
    if (scrollView_) scrollView_->touchDown();
}

void ScrollViewPanGestureRecognizer::reset() {
    PanGestureRecognizer::reset();
    if (scrollView_) scrollView_->touchesLifted();
}

// The argument goes unread; the translation is taken again in the scroll view's own coordinates.
bool ScrollViewPanGestureRecognizer::canBeginWithTranslation(graphics::Point) {
    return scrollView_ && scrollView_->canPanAlong(translationInView(scrollView_));
}

bool ScrollViewPanGestureRecognizer::canBePreventedByGestureRecognizer(const GestureRecognizer& preventing) const {
    // The scroll view's pinch may not prevent the pan, so a drag can go on during a zoom.
    return !scrollView_ || &preventing != scrollView_->pinch_.get();
}

} // namespace ui
