/*
 * Draws a centred row of page dots and turns a tap into a step of one page. Both setters keep
 * currentPage_ within the page count, and the setters request a redraw, where drawRect reads the
 * stored state afresh. Touch handling comes from Control, which calls endTrackingWithTouch on the
 * lift.
 */
#include "Platform/UI/Controls/PageControl.h"

#include "Platform/Graphics/Context.h"

#include <algorithm>

namespace ui {

PageControl::PageControl() : PageControl(graphics::Rect{}) {}

PageControl::PageControl(const graphics::Rect& frame) : Control(frame) {
    setOpaque(false);
    // The dots are centred in the bounds, so a size change has to draw them again rather than
    // stretch the old picture.
    setContentMode(ContentMode::Redraw);
}

void PageControl::setNumberOfPages(int count) {
    numberOfPages_ = std::max(0, count);
    // The inner max keeps the upper limit from reaching -1 without pages, which std::clamp does
    // not allow. Going from 5 pages to 3 moves page 4 to 2.
    currentPage_ = std::clamp(currentPage_, 0, std::max(0, numberOfPages_ - 1));
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
    currentPage_ = std::clamp(page, 0, std::max(0, numberOfPages_ - 1));
    setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool hides) {
    hidesForSinglePage_ = hides;
    setNeedsDisplay();
}

void PageControl::setPageIndicatorTintColor(std::optional<graphics::Color> color) {
    pageIndicatorTintColor_ = color;
    setNeedsDisplay();
}

void PageControl::setCurrentPageIndicatorTintColor(std::optional<graphics::Color> color) {
    currentPageIndicatorTintColor_ = color;
    setNeedsDisplay();
}

graphics::Size PageControl::sizeForNumberOfPages(int count) {
    // Without this, a count of 0 would give a width of -9. Three pages give 3 × 7 + 2 × 9 = 39.
    if (count <= 0) return {0, Height};
    return {count * DotDiameter + (count - 1) * DotSpacing, Height};
}

graphics::Size PageControl::sizeThatFits(graphics::Size) const { return sizeForNumberOfPages(numberOfPages_); }

graphics::Size PageControl::intrinsicContentSize() const { return sizeForNumberOfPages(numberOfPages_); }

bool PageControl::showsDots() const { return numberOfPages_ > 1 || (numberOfPages_ == 1 && !hidesForSinglePage_); }

void PageControl::drawRect(const graphics::Rect&) {
    const auto context = graphics::Context::current();
    if (!context || !showsDots()) return;
    const graphics::Rect area = bounds();
    const double rowWidth = sizeForNumberOfPages(numberOfPages_).width;
    // In bounds 100 wide starting at 0, three dots start at 50 - 19.5 = 30.5, then 46.5 and 62.5.
    const double left = area.midX() - rowWidth / 2;
    const double top = area.midY() - DotDiameter / 2;
    for (int page = 0; page < numberOfPages_; ++page) {
        const bool current = page == currentPage_;
        context->setFillColor(current ? currentPageIndicatorTintColor_.value_or(graphics::Color::white())
                                      : pageIndicatorTintColor_.value_or(graphics::Color::white(1, 0.2)));
        context->fillEllipse({left + page * (DotDiameter + DotSpacing), top, DotDiameter, DotDiameter});
    }
}

void PageControl::endTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event) {
    Control::endTrackingWithTouch(touch, event);
    // Includes Control's tolerance, so a lift slightly beyond the bounds still turns the page.
    if (!isTouchInside()) return;
    const int step = touch->locationInView(this).x < bounds().midX() ? -1 : 1;
    const int previous = currentPage_;
    setCurrentPage(currentPage_ + step);
    // At the first or last page the clamp can leave the page as it was, and nothing is sent.
    // Otherwise ValueChanged goes out before touch up inside, which Control sends after this
    // returns.
    if (currentPage_ != previous) sendActionsForControlEvents(ControlEventValueChanged);
}

} // namespace ui
