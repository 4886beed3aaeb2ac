#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/TextAttributes.h"
#include "Platform/UI/Controls/Control.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ui {

// A segment's content: a title or an image.
using SegmentedControlItem = std::variant<std::string, graphics::ImagePtr>;

// The platform's segmented control: a row of segments, each showing a
// title or an image, in a rounded border of the tint colour; the selected
// segment is filled with the tint colour.
//
// Widths: a segment given a width (setWidth) keeps it; the others share
// the rest of the bounds' width equally, or in proportion to their content
// widths (content + 2 × SegmentPadding) when apportionsSegmentWidthsByContent.
//
// A tap lifted inside the control on an enabled segment selects it and
// sends ValueChanged (nothing when it was already selected). A momentary
// control keeps no selection: selectedSegmentIndex is the tapped segment
// only while the ValueChanged actions run. setSelectedSegmentIndex sends
// nothing.
//
// Indices past the end are ignored by the per-segment setters and answer
// nothing (nullopt, nullptr, 0, false) from the getters; insertions past
// the end append. Inserting or removing a segment before the selected one
// shifts the selection so that it stays on the same segment; removing the
// selected segment leaves none selected. The animated flags are accepted:
// the control redraws at once.
class SegmentedControl : public Control {
public:
    static constexpr int NoSegment = -1;
    static constexpr double Height = 28;
    // Around a segment's content, on each side.
    static constexpr double SegmentPadding = 8;
    static constexpr double CornerRadius = 4;
    static constexpr double BorderWidth = 1;
    static constexpr double TitleFontSize = 13;

    // Segments of the items' titles and images, in order.
    explicit SegmentedControl(const std::vector<SegmentedControlItem>& items = {});
    explicit SegmentedControl(const graphics::Rect& frame);

    // ---- Segments
    std::size_t numberOfSegments() const { return segments_.size(); }
    void insertSegmentWithTitle(std::optional<std::string> title, std::size_t index, bool animated);
    void insertSegmentWithImage(graphics::ImagePtr image, std::size_t index, bool animated);
    void removeSegmentAtIndex(std::size_t index, bool animated);
    void removeAllSegments();

    // A title replaces the segment's image, and an image its title.
    void setTitle(std::optional<std::string> title, std::size_t index);
    std::optional<std::string> titleForSegmentAtIndex(std::size_t index) const;
    void setImage(graphics::ImagePtr image, std::size_t index);
    graphics::ImagePtr imageForSegmentAtIndex(std::size_t index) const;
    // 0: sized with the other segments (the default).
    void setWidth(double width, std::size_t index);
    double widthForSegmentAtIndex(std::size_t index) const;
    void setEnabledForSegment(bool enabled, std::size_t index);
    bool isEnabledForSegmentAtIndex(std::size_t index) const;

    // ---- Selection
    int selectedSegmentIndex() const { return selectedSegmentIndex_; }
    // NoSegment or a segment's index; other values are ignored.
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool momentary);
    bool apportionsSegmentWidthsByContent() const { return apportionsByContent_; }
    void setApportionsSegmentWidthsByContent(bool apportions);

    // ---- Title appearance
    // The attributes of titles in `state` (ControlStateNormal, Selected,
    // Highlighted or Disabled); a state without its own attributes uses the
    // normal state's, and without those the control's: the system font at
    // TitleFontSize in the tint colour (white when selected).
    void setTitleTextAttributes(std::optional<graphics::TextAttributes> attributes, unsigned state);
    std::optional<graphics::TextAttributes> titleTextAttributesForState(unsigned state) const;

    void setEnabled(bool enabled) override;
    graphics::Size sizeThatFits(graphics::Size size) const override;
    graphics::Size intrinsicContentSize() const override;
    void drawRect(const graphics::Rect& rect) override;
    void tintColorDidChange() override;

    bool beginTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event) override;
    bool continueTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event) override;
    void endTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event) override;
    void cancelTrackingWithEvent(const std::shared_ptr<Event>& event) override;

private:
    struct Segment {
        SegmentedControlItem content;
        double width = 0;
        bool enabled = true;
    };

    void insertSegment(SegmentedControlItem content, std::size_t index);
    // Redraws and tells layout that the natural size changed.
    void segmentsDidChange();
    const std::string* titleOf(const Segment& segment) const;
    graphics::ImagePtr imageOf(const Segment& segment) const;
    // The widths of the segments set by setWidth, and of the content of
    // the others (sized by the control).
    struct WidthSums {
        double fixed = 0;
        double content = 0;
        double widestContent = 0;
        std::size_t sized = 0;
    };

    // The content's width plus the padding on both sides.
    double contentWidth(const Segment& segment) const;
    WidthSums widthSums() const;
    // The segments' horizontal extents in the bounds, left to right.
    std::vector<graphics::Rect> segmentRects() const;
    // The enabled segment under `point` (this view's coordinates), or NoSegment.
    int enabledSegmentAt(graphics::Point point) const;
    void setHighlightedSegment(int index);
    // A ControlState for drawing segment `index`.
    unsigned segmentState(std::size_t index) const;
    graphics::TextAttributes attributesForState(unsigned state) const;
    void drawSegmentContent(const Segment& segment, const graphics::Rect& rect, unsigned state) const;

    std::vector<Segment> segments_;
    int selectedSegmentIndex_ = NoSegment;
    int highlightedSegment_ = NoSegment;
    bool momentary_ = false;
    bool apportionsByContent_ = false;
    std::map<unsigned, graphics::TextAttributes> titleTextAttributes_;
};

} // namespace ui
