/*
 * Passes a pinch's action on to its scroll view while scrollView_ is set.
 */
#include "Platform/UI/Lists/ScrollViewPinchGestureRecognizer.h"

#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Lists/ScrollViewPanGestureRecognizer.h"

namespace ui {

ScrollViewPinchGestureRecognizer::ScrollViewPinchGestureRecognizer(ScrollView& scrollView) : scrollView_(&scrollView) {
    addAction([](GestureRecognizer& recognizer) {
        auto& pinch = static_cast<ScrollViewPinchGestureRecognizer&>(recognizer);
        if (pinch.scrollView_) pinch.scrollView_->handlePinch();
    });
}

bool ScrollViewPinchGestureRecognizer::canBePreventedByGestureRecognizer(const GestureRecognizer& preventing) const {
    // The scroll view's own pan cannot prevent the pinch; with the pan's matching check, both can
    // recognize at once.
    return !scrollView_ || &preventing != scrollView_->pan_.get();
}

} // namespace ui
