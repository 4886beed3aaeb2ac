/*
 * Keeps a row of segments, works out their horizontal extents, follows a touch across them and
 * draws the result. The extents are not stored: hit testing and drawing both call segmentRects,
 * which derives them from the bounds, the set widths and the measured contents, so the two agree.
 * The selection is an index into the segment list, so inserting and removing have to adjust it.
 * Changes that can alter the natural size go through segmentsDidChange, while the others just ask
 * for a redraw.
 */
#include "Platform/UI/Controls/SegmentedControl.h"

#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Path.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The alpha of a disabled segment's (or control's) tint colour, and of the
// fill under a touched, unselected segment.
constexpr double kDisabledAlpha = 0.3;
constexpr double kHighlightAlpha = 0.15;

} // namespace

SegmentedControl::SegmentedControl(const std::vector<SegmentedControlItem>& items) : Control(graphics::Rect{}) {
    setOpaque(false);
    setContentMode(ContentMode::Redraw);
    for (const auto& item : items) segments_.push_back({item});
    // Has to follow the loop, because the size is computed from the segments.
    setFrame({{}, intrinsicContentSize()});
}

SegmentedControl::SegmentedControl(const graphics::Rect& frame) : Control(frame) {
    setOpaque(false);
    setContentMode(ContentMode::Redraw);
}

// ---- Segments

void SegmentedControl::insertSegmentWithTitle(std::optional<std::string> title, std::size_t index, bool) {
    insertSegment(title.value_or(std::string()), index);
}

void SegmentedControl::insertSegmentWithImage(graphics::ImagePtr image, std::size_t index, bool) {
    insertSegment(std::move(image), index);
}

void SegmentedControl::insertSegment(SegmentedControlItem content, std::size_t index) {
    index = std::min(index, segments_.size());
    segments_.insert(segments_.begin() + std::ptrdiff_t(index), Segment{std::move(content)});
    // Compares with the clamped index: with segment 1 selected, inserting at 1 moves the selection
    // to 2, and inserting at 2 leaves it alone. An append never shifts it, as the selected index
    // is below the old count.
    if (selectedSegmentIndex_ != NoSegment && std::size_t(selectedSegmentIndex_) >= index) ++selectedSegmentIndex_;
    segmentsDidChange();
}

void SegmentedControl::removeSegmentAtIndex(std::size_t index, bool) {
    if (index >= segments_.size()) return;
    segments_.erase(segments_.begin() + std::ptrdiff_t(index));
    if (selectedSegmentIndex_ != NoSegment) {
        if (std::size_t(selectedSegmentIndex_) == index) {
            selectedSegmentIndex_ = NoSegment;
        } else if (std::size_t(selectedSegmentIndex_) > index) {
            --selectedSegmentIndex_;
        }
    }
    // The highlight is dropped, not shifted, because its index could now name another segment or
    // lie past the end. The next tracked move sets it again.
    highlightedSegment_ = NoSegment;
    segmentsDidChange();
}

void SegmentedControl::removeAllSegments() {
    segments_.clear();
    selectedSegmentIndex_ = NoSegment;
    highlightedSegment_ = NoSegment;
    segmentsDidChange();
}

void SegmentedControl::setTitle(std::optional<std::string> title, std::size_t index) {
    if (index >= segments_.size()) return;
    segments_[index].content = title.value_or(std::string());
    segmentsDidChange();
}

std::optional<std::string> SegmentedControl::titleForSegmentAtIndex(std::size_t index) const {
    if (index >= segments_.size()) return std::nullopt;
    const std::string* title = titleOf(segments_[index]);
    return title ? std::optional(*title) : std::nullopt;
}

void SegmentedControl::setImage(graphics::ImagePtr image, std::size_t index) {
    if (index >= segments_.size()) return;
    segments_[index].content = std::move(image);
    segmentsDidChange();
}

graphics::ImagePtr SegmentedControl::imageForSegmentAtIndex(std::size_t index) const {
    return index < segments_.size() ? imageOf(segments_[index]) : nullptr;
}

void SegmentedControl::setWidth(double width, std::size_t index) {
    if (index >= segments_.size()) return;
    // Negative widths become 0, which hands the segment back to automatic sizing; widthSums and
    // segmentRects rely on 0 as that marker.
    segments_[index].width = std::max(0.0, width);
    segmentsDidChange();
}

double SegmentedControl::widthForSegmentAtIndex(std::size_t index) const {
    return index < segments_.size() ? segments_[index].width : 0;
}

void SegmentedControl::setEnabledForSegment(bool enabled, std::size_t index) {
    if (index >= segments_.size()) return;
    segments_[index].enabled = enabled;
    // A redraw is enough: being enabled affects the colours but not the width, which is measured
    // with the normal state's attributes.
    setNeedsDisplay();
}

bool SegmentedControl::isEnabledForSegmentAtIndex(std::size_t index) const {
    return index < segments_.size() && segments_[index].enabled;
}

void SegmentedControl::segmentsDidChange() {
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

// Returns a pointer into the segment itself, or null for an image segment. It holds only until the
// segment's content is replaced or segments_ reallocates, so callers use it at once.
const std::string* SegmentedControl::titleOf(const Segment& segment) const {
    return std::get_if<std::string>(&segment.content);
}

graphics::ImagePtr SegmentedControl::imageOf(const Segment& segment) const {
    const auto* image = std::get_if<graphics::ImagePtr>(&segment.content);
    return image ? *image : nullptr;
}

// ---- Selection

void SegmentedControl::setSelectedSegmentIndex(int index) {
    // The count is cast to int because NoSegment is -1, which would turn into a huge number when
    // compared with an unsigned count. In an empty control only NoSegment passes.
    if (index < NoSegment || index >= int(segments_.size())) return;
    selectedSegmentIndex_ = index;
    setNeedsDisplay();
}

void SegmentedControl::setMomentary(bool momentary) {
    momentary_ = momentary;
    setNeedsDisplay();
}

void SegmentedControl::setApportionsSegmentWidthsByContent(bool apportions) {
    apportionsByContent_ = apportions;
    segmentsDidChange();
}

void SegmentedControl::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    setNeedsDisplay();
}

// ---- Title appearance

void SegmentedControl::setTitleTextAttributes(std::optional<graphics::TextAttributes> attributes, unsigned state) {
    if (attributes) {
        titleTextAttributes_[state] = *attributes;
    } else {
        titleTextAttributes_.erase(state);
    }
    segmentsDidChange();
}

std::optional<graphics::TextAttributes> SegmentedControl::titleTextAttributesForState(unsigned state) const {
    const auto found = titleTextAttributes_.find(state);
    return found != titleTextAttributes_.end() ? std::optional(found->second) : std::nullopt;
}

// Tries the state's own attributes, then the normal state's, then builds defaults. A set is taken
// whole, without merging: with only normal attributes given, a selected title is drawn in their
// colour, not in white.
graphics::TextAttributes SegmentedControl::attributesForState(unsigned state) const {
    if (auto own = titleTextAttributesForState(state)) return *own;
    if (auto normal = titleTextAttributesForState(ControlStateNormal)) return *normal;
    graphics::TextAttributes attributes;
    attributes.font = graphics::Font::systemFont(TitleFontSize);
    attributes.color = state == ControlStateSelected   ? graphics::Color::white()
                       : state == ControlStateDisabled ? tintColor().withAlpha(kDisabledAlpha)
                                                       : tintColor();
    return attributes;
}

// ---- Geometry

double SegmentedControl::contentWidth(const Segment& segment) const {
    double width = 0;
    if (const std::string* title = titleOf(segment)) {
        width = graphics::sizeWithAttributes(*title, attributesForState(ControlStateNormal)).width;
    } else if (const auto image = imageOf(segment)) {
        width = image->size().width;
    }
    return width + 2 * SegmentPadding;
}

// Splits the segments into those with a set width and those sized here. One set to 50 and two with
// content widths of 30 and 70 give fixed 50, content 100, widestContent 70 and sized 2.
SegmentedControl::WidthSums SegmentedControl::widthSums() const {
    WidthSums sums;
    for (const auto& segment : segments_) {
        if (segment.width > 0) {
            sums.fixed += segment.width;
            continue;
        }
        const double width = contentWidth(segment);
        sums.content += width;
        sums.widestContent = std::max(sums.widestContent, width);
        ++sums.sized;
    }
    return sums;
}

// Walks left to right with an unrounded running end and rounds only the edges taken from it, so
// that rounding errors do not add up. Three equal segments in 100 points end at 33.3, 66.7 and
// 100, which gives edges at 33, 67 and 100 and widths of 33, 34 and 33.
std::vector<graphics::Rect> SegmentedControl::segmentRects() const {
    const graphics::Rect area = bounds();
    const WidthSums sums = widthSums();
    // Falls to 0 when the set widths already fill the bounds; the other segments then get no
    // width.
    const double shared = std::max(0.0, area.width() - sums.fixed);
    // Inner edges fall on whole points, so that dividers and fills stay sharp.
    std::vector<graphics::Rect> rects;
    double end = 0;
    double left = area.minX();
    for (std::size_t index = 0; index < segments_.size(); ++index) {
        const Segment& segment = segments_[index];
        double width = segment.width;
        if (width <= 0) {
            // By content, 200 shared points and content widths of 30 and 70 give 60 and 140. The
            // equal split cannot divide by zero, because a segment that gets here was counted in
            // sums.sized.
            width = apportionsByContent_ && sums.content > 0 ? shared * contentWidth(segment) / sums.content
                                                             : shared / double(sums.sized);
        }
        end += width;
        const double right = index + 1 < segments_.size() ? area.minX() + std::round(end) : area.minX() + end;
        rects.push_back({left, area.minY(), right - left, area.height()});
        left = right;
    }
    return rects;
}

graphics::Size SegmentedControl::intrinsicContentSize() const {
    const WidthSums sums = widthSums();
    // For fixed 50, content 100, widest 70 and two sized segments, equal sharing needs 50 + 2 × 70
    // = 190, so that each fits the widest content; sharing by content needs 150.
    return {sums.fixed + (apportionsByContent_ ? sums.content : sums.widestContent * double(sums.sized)), Height};
}

graphics::Size SegmentedControl::sizeThatFits(graphics::Size) const { return intrinsicContentSize(); }

int SegmentedControl::enabledSegmentAt(graphics::Point point) const {
    const auto rects = segmentRects();
    for (std::size_t index = 0; index < rects.size(); ++index) {
        const graphics::Rect& rect = rects[index];
        // The half-open range gives a shared edge to the segment on its right and never matches a
        // segment of zero width. Only x is compared; continuing and ending a touch check
        // isTouchInside() first. A disabled segment answers NoSegment, not a neighbour.
        if (point.x >= rect.minX() && point.x < rect.maxX()) return segments_[index].enabled ? int(index) : NoSegment;
    }
    return NoSegment;
}

// ---- Tracking

void SegmentedControl::setHighlightedSegment(int index) {
    if (index == highlightedSegment_) return;
    highlightedSegment_ = index;
    setNeedsDisplay();
}

bool SegmentedControl::beginTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>&) {
    setHighlightedSegment(enabledSegmentAt(touch->locationInView(this)));
    // Tracking goes on even from a disabled segment, so the finger can slide to an enabled one and
    // select it there.
    return true;
}

bool SegmentedControl::continueTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>&) {
    setHighlightedSegment(isTouchInside() ? enabledSegmentAt(touch->locationInView(this)) : NoSegment);
    return true;
}

void SegmentedControl::endTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event) {
    Control::endTrackingWithTouch(touch, event);
    setHighlightedSegment(NoSegment);
    if (!isTouchInside()) return;
    const int index = enabledSegmentAt(touch->locationInView(this));
    if (index == NoSegment || (index == selectedSegmentIndex_ && !momentary_)) return;
    selectedSegmentIndex_ = index;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventValueChanged);
    // Cleared after the actions, even if a handler set a selection itself.
    if (momentary_) selectedSegmentIndex_ = NoSegment;
}

void SegmentedControl::cancelTrackingWithEvent(const std::shared_ptr<Event>& event) {
    Control::cancelTrackingWithEvent(event);
    setHighlightedSegment(NoSegment);
}

// ---- Drawing

void SegmentedControl::tintColorDidChange() {
    Control::tintColorDidChange();
    segmentsDidChange();
}

unsigned SegmentedControl::segmentState(std::size_t index) const {
    // The order of the tests decides: a selected segment that is disabled gets no fill, and a
    // touch on the selected segment shows no highlight.
    if (!isEnabled() || !segments_[index].enabled) return ControlStateDisabled;
    if (int(index) == selectedSegmentIndex_) return ControlStateSelected;
    if (int(index) == highlightedSegment_) return ControlStateHighlighted;
    return ControlStateNormal;
}

void SegmentedControl::drawRect(const graphics::Rect&) {
    const auto context = graphics::Context::current();
    if (!context) return;
    const graphics::Color tint = isEnabled() ? tintColor() : tintColor().withAlpha(kDisabledAlpha);
    // A stroke lies half on each side of its path, so this inset keeps the whole line inside the
    // bounds: a height of 28 gives a path from 0.5 to 27.5.
    const graphics::Rect outline = bounds().insetBy(BorderWidth / 2, BorderWidth / 2);
    if (outline.isNull()) return;
    const auto border = graphics::Path::withRoundedRect(outline, CornerRadius, CornerRadius);
    const auto rects = segmentRects();

    context->saveGState();
    // Cuts the fills of the outer segments to the rounded corners. The clip must be gone before
    // the border is stroked, or it would remove the line's outer half.
    context->clipToPath(border);
    for (std::size_t index = 0; index < rects.size(); ++index) {
        const unsigned state = segmentState(index);
        if (state == ControlStateSelected) {
            context->setFillColor(tint);
            context->fill(rects[index]);
        } else if (state == ControlStateHighlighted) {
            context->setFillColor(tint.withAlpha(kHighlightAlpha));
            context->fill(rects[index]);
        }
    }
    context->restoreGState();

    context->setStrokeColor(tint);
    context->setLineWidth(BorderWidth);
    context->stroke(border);
    // Dividers end on whole points, so that they stay sharp.
    context->setFillColor(tint);
    for (std::size_t index = 1; index < rects.size(); ++index) {
        // An edge at 33 gives floor(32.5) = 32, so the divider covers 32 to 33, the last point of
        // the segment on the left.
        const double x = std::floor(rects[index].minX() - BorderWidth / 2);
        context->fill(graphics::Rect{x, outline.minY(), BorderWidth, outline.height()});
    }
    for (std::size_t index = 0; index < rects.size(); ++index)
        drawSegmentContent(segments_[index], rects[index], segmentState(index));
}

void SegmentedControl::drawSegmentContent(const Segment& segment, const graphics::Rect& rect, unsigned state) const {
    const auto context = graphics::Context::current();
    const graphics::TextAttributes attributes = attributesForState(state);
    if (const std::string* title = titleOf(segment)) {
        const graphics::AttributedText text(*title, attributes);
        const graphics::Size size = text.size();
        context->saveGState();
        // A title wider than its segment is cut at the segment's edges; restoring the state keeps
        // this clip from affecting the next segment.
        context->clipToRect(rect);
        text.drawAtPoint({rect.midX() - size.width / 2, rect.midY() - size.height / 2});
        context->restoreGState();
    } else if (auto image = imageOf(segment)) {
        // Images take the title colour unless they ask to keep their own.
        if (image->renderingMode() == graphics::ImageRenderingMode::Automatic)
            image = image->withRenderingMode(graphics::ImageRenderingMode::AlwaysTemplate);
        const graphics::Size size = image->size();
        context->setFillColor(attributes.color);
        context->drawImage(*image,
                           {rect.midX() - size.width / 2, rect.midY() - size.height / 2, size.width, size.height});
    }
}

} // namespace ui
