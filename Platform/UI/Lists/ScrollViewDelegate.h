#pragma once

#include "Platform/Graphics/Point.h"

#include <memory>

namespace ui {

class ScrollView;
class View;

// What a scroll view tells and asks its delegate; every member is optional.
// A drag that flings reports, in order: will begin dragging, did scroll
// (each movement), will end dragging (the target may be changed), did end
// dragging (will decelerate), will begin decelerating, did scroll (each
// step), did end decelerating.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;

    // The content offset changed, by touches, deceleration, an animation or a call.
    virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
    virtual void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) {}
    // `velocity` in points per millisecond; `targetContentOffset` is where
    // the deceleration will come to rest, and may be moved.
    virtual void scrollViewWillEndDragging(ScrollView& /*scrollView*/, graphics::Point /*velocity*/,
                                           graphics::Point& /*targetContentOffset*/) {}
    virtual void scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView& /*scrollView*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) {}
    // An animated setContentOffset or scrollRectToVisible came to its end.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& /*scrollView*/) {}

    // The view whose transform the zoom scale sets; none: no zooming.
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView& /*scrollView*/) { return nullptr; }
    virtual void scrollViewWillBeginZooming(ScrollView& /*scrollView*/, const std::shared_ptr<View>& /*view*/) {}
    virtual void scrollViewDidZoom(ScrollView& /*scrollView*/) {}
    virtual void scrollViewDidEndZooming(ScrollView& /*scrollView*/, const std::shared_ptr<View>& /*view*/,
                                         double /*scale*/) {}

    virtual bool scrollViewShouldScrollToTop(ScrollView& /*scrollView*/) { return true; }
    virtual void scrollViewDidScrollToTop(ScrollView& /*scrollView*/) {}
    virtual void scrollViewDidChangeAdjustedContentInset(ScrollView& /*scrollView*/) {}
};

} // namespace ui
