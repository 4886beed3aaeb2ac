#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Controls/Control.h"

#include <optional>

namespace ui {

// The platform's page indicator: a row of dots, one per page, the current
// one in its own colour, centred in the bounds.
//
// A tap (a touch lifted inside the control) left of the bounds' centre
// goes back one page, right of it (or on it) forward one page, and sends
// ValueChanged when the page changed; setCurrentPage sends nothing. With
// hidesForSinglePage, a control with one page (or none) draws nothing.
class PageControl : public Control {
public:
    static constexpr double DotDiameter = 7;
    // Between two dots.
    static constexpr double DotSpacing = 9;
    static constexpr double Height = 37;

    PageControl();
    explicit PageControl(const graphics::Rect& frame);

    int numberOfPages() const { return numberOfPages_; }
    // Negative counts are 0; the current page is clamped to the new count.
    void setNumberOfPages(int count);
    int currentPage() const { return currentPage_; }
    // Clamped to 0 … numberOfPages − 1 (0 without pages).
    void setCurrentPage(int page);

    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);

    // nullopt: white at 20 % alpha.
    std::optional<graphics::Color> pageIndicatorTintColor() const { return pageIndicatorTintColor_; }
    void setPageIndicatorTintColor(std::optional<graphics::Color> color);
    // nullopt: white.
    std::optional<graphics::Color> currentPageIndicatorTintColor() const { return currentPageIndicatorTintColor_; }
    void setCurrentPageIndicatorTintColor(std::optional<graphics::Color> color);

    // The dots' row: count × DotDiameter + (count − 1) × DotSpacing wide
    // (0 without pages), Height high.
    static graphics::Size sizeForNumberOfPages(int count);

    graphics::Size sizeThatFits(graphics::Size size) const override;
    graphics::Size intrinsicContentSize() const override;
    void drawRect(const graphics::Rect& rect) override;
    void endTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event) override;

private:
    bool showsDots() const;

    int numberOfPages_ = 0;
    int currentPage_ = 0;
    bool hidesForSinglePage_ = false;
    std::optional<graphics::Color> pageIndicatorTintColor_;
    std::optional<graphics::Color> currentPageIndicatorTintColor_;
};

} // namespace ui
