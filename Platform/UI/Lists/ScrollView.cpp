#include "Platform/UI/Lists/ScrollView.h"

#include <algorithm>

namespace ui {

ScrollView::ScrollView() { setClipsToBounds(true); }

ScrollView::~ScrollView() = default;

// ---- Content

void ScrollView::setContentSize(graphics::Size size) {
    foundation::assertMainThread();
    if (size == contentSize_) return;
    contentSize_ = size;
    updateAdjustedContentInset();
    setNeedsLayout();
}

void ScrollView::setContentOffset(graphics::Point offset) {
    foundation::assertMainThread();
    const graphics::Rect oldBounds = bounds();
    if (oldBounds.origin == offset) return;
    setBounds({offset, oldBounds.size});
    if (auto delegate = lockedDelegate()) delegate->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(graphics::Point offset, bool animated) {
    setContentOffset(offset);
    if (!animated) return;
    if (auto delegate = lockedDelegate()) delegate->scrollViewDidEndScrollingAnimation(*this);
}

void ScrollView::setContentInset(const graphics::EdgeInsets& inset) {
    foundation::assertMainThread();
    if (inset == contentInset_) return;
    contentInset_ = inset;
    updateAdjustedContentInset();
}

graphics::EdgeInsets ScrollView::adjustedContentInset() const { return adjustedContentInset_; }

void ScrollView::setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior behavior) {
    adjustmentBehavior_ = behavior;
    updateAdjustedContentInset();
}

void ScrollView::adjustedContentInsetDidChange() {
    if (auto delegate = lockedDelegate()) delegate->scrollViewDidChangeAdjustedContentInset(*this);
}

void ScrollView::safeAreaInsetsDidChange() { updateAdjustedContentInset(); }

void ScrollView::updateAdjustedContentInset() {
    const graphics::EdgeInsets adjusted = computeAdjustedContentInset();
    if (adjusted == adjustedContentInset_) return;
    adjustedContentInset_ = adjusted;
    adjustedContentInsetDidChange();
}

graphics::EdgeInsets ScrollView::computeAdjustedContentInset() const {
    graphics::EdgeInsets inset = contentInset_;
    const graphics::EdgeInsets safe = safeAreaInsets();
    const graphics::Size size = bounds().size;
    bool vertical = false;
    bool horizontal = false;
    switch (adjustmentBehavior_) {
    case ScrollViewContentInsetAdjustmentBehavior::Never: break;
    case ScrollViewContentInsetAdjustmentBehavior::Always: vertical = horizontal = true; break;
    case ScrollViewContentInsetAdjustmentBehavior::Automatic:
    case ScrollViewContentInsetAdjustmentBehavior::ScrollableAxes:
        vertical = alwaysBounceVertical_ || contentSize_.height > size.height ||
                   adjustmentBehavior_ == ScrollViewContentInsetAdjustmentBehavior::Automatic;
        horizontal = alwaysBounceHorizontal_ || contentSize_.width > size.width;
        break;
    }
    if (vertical) {
        inset.top += safe.top;
        inset.bottom += safe.bottom;
    }
    if (horizontal) {
        inset.left += safe.left;
        inset.right += safe.right;
    }
    return inset;
}

graphics::Point ScrollView::minimumContentOffset() const {
    return {-adjustedContentInset_.left, -adjustedContentInset_.top};
}

graphics::Point ScrollView::maximumContentOffset() const {
    const graphics::Point minimum = minimumContentOffset();
    const graphics::Size size = bounds().size;
    return {std::max(minimum.x, contentSize_.width + adjustedContentInset_.right - size.width),
            std::max(minimum.y, contentSize_.height + adjustedContentInset_.bottom - size.height)};
}

// ---- Behaviour

void ScrollView::setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }

void ScrollView::setAlwaysBounceVertical(bool bounce) {
    alwaysBounceVertical_ = bounce;
    updateAdjustedContentInset();
}

void ScrollView::setAlwaysBounceHorizontal(bool bounce) {
    alwaysBounceHorizontal_ = bounce;
    updateAdjustedContentInset();
}

// ---- Scrolling to

void ScrollView::scrollRectToVisible(const graphics::Rect& rect, bool animated) {
    const graphics::Rect visible = adjustedContentInset_.inset({contentOffset(), bounds().size});
    graphics::Point offset = contentOffset();
    const auto along = [](double start, double length, double visibleStart, double visibleLength) {
        if (start < visibleStart || length > visibleLength) return start - visibleStart;
        if (start + length > visibleStart + visibleLength) return start + length - visibleStart - visibleLength;
        return 0.0;
    };
    offset.x += along(rect.minX(), rect.width(), visible.minX(), visible.width());
    offset.y += along(rect.minY(), rect.height(), visible.minY(), visible.height());
    const graphics::Point minimum = minimumContentOffset();
    const graphics::Point maximum = maximumContentOffset();
    offset = {std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y)};
    setContentOffset(offset, animated);
}

void ScrollView::scrollToTop() {
    auto delegate = lockedDelegate();
    if (!scrollsToTop_ || (delegate && !delegate->scrollViewShouldScrollToTop(*this))) return;
    setContentOffset({contentOffset().x, minimumContentOffset().y});
    if (delegate) delegate->scrollViewDidScrollToTop(*this);
}

// ---- Zooming

void ScrollView::setZoomScale(double scale) { setZoomScale(scale, false); }

void ScrollView::setZoomScale(double scale, bool animated) {
    (void)animated;
    zoomScale_ = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
}

void ScrollView::setMinimumZoomScale(double scale) { minimumZoomScale_ = scale; }

void ScrollView::setMaximumZoomScale(double scale) { maximumZoomScale_ = scale; }

void ScrollView::zoomToRect(const graphics::Rect& rect, bool animated) {
    (void)rect;
    (void)animated;
}

} // namespace ui
