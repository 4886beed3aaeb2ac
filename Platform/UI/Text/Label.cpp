/*
 * Measures, draws and hit-tests a label's text through one path. A setter that affects the look
 * stores its value, rewrites the attributed runs where needed and ends in textDidChange(), which
 * empties the layout cache. Later calls ask fitInSize() for a layout: it searches the cache, or
 * has makeLayout() build one from textForDrawing() and, if allowed, looks for a smaller font
 * scale. text_ mirrors the string of attributedText_ whenever that is set, so hasText() can look
 * at text_ alone.
 */
#include "Platform/UI/Text/Label.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/UI/Text/EditableText.h"
#include "Platform/UI/Text/FontMetrics.h"
#include "Platform/UI/Views/Application.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace ui {

namespace {

// The grey of a disabled label's text.
constexpr double kDisabledTextWhite = 0.56;
// Steps of the search for the largest font scale that fits.
constexpr int kShrinkSearchSteps = 8;
// Layouts kept for repeated measuring and drawing at the same sizes.
constexpr std::size_t kCachedFitCount = 4;

bool isTruncating(graphics::LineBreakMode mode) {
    return mode == graphics::LineBreakMode::TruncateHead || mode == graphics::LineBreakMode::TruncateTail ||
           mode == graphics::LineBreakMode::TruncateMiddle;
}

// A font made for a text style, resized from one content size category to another.
graphics::Font rescaledFont(const graphics::Font& font, graphics::ContentSizeCategory from,
                            graphics::ContentSizeCategory to) {
    // A font without a text style has no ratio to follow and keeps its size.
    if (!font.textStyle()) return font;
    FontMetrics metrics(*font.textStyle());
    // Dividing by the old scale gives back the size at Large before the new scale applies: 20
    // points at scale 1.25, moved to scale 1.5, gives 20 * 1.5 / 1.25 = 24.
    return font.withSize(font.pointSize() * metrics.scaleForCategory(to) / metrics.scaleForCategory(from));
}

graphics::ContentSizeCategory applicationCategory() { return Application::shared()->preferredContentSizeCategory(); }

} // namespace

struct Label::Fit {
    std::shared_ptr<graphics::TextLayout> layout;
    double scale = 1;
};

// The first three fields are the key and must all match for a hit. Colours, fonts and styles are
// not part of it, which is why a change to them has to clear the cache.
struct Label::CachedFit {
    graphics::Size size;
    int lines = 0;
    bool shrinks = false;
    Fit fit;
};

Label::Label() : Label(graphics::Rect{}) {}

Label::Label(const graphics::Rect& frame)
    : View(frame), font_(graphics::Font::systemFont(17)), fontCategory_(applicationCategory()) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    // Wrapping and centring depend on the bounds, so a resize needs a new drawing rather than the
    // old one stretched.
    setContentMode(ContentMode::Redraw);
    setIsAccessibilityElement(true);
    setAccessibilityTraits(AccessibilityTraitStaticText);
}

Label::~Label() {
    // The observer's callback holds a bare pointer to this label, so it must not outlive it.
    if (categoryObserver_) foundation::NotificationCenter::defaultCenter()->removeObserver(categoryObserver_);
}

// ---- Text and attributes

void Label::setText(std::optional<std::string> text) {
    // Attributed text wins over text_ wherever both are set, so it has to go or the new string
    // would not be drawn.
    attributedText_.reset();
    text_ = std::move(text);
    setAccessibilityLabel(text_.value_or(std::string()));
    textDidChange();
}

std::optional<graphics::AttributedText> Label::attributedText() const {
    if (attributedText_) return attributedText_;
    if (!text_) return std::nullopt;
    return graphics::AttributedText(*text_, labelAttributes());
}

void Label::setAttributedText(std::optional<graphics::AttributedText> text) {
    attributedText_ = std::move(text);
    text_.reset();
    if (attributedText_) text_ = attributedText_->string();
    fontCategory_ = applicationCategory();
    setAccessibilityLabel(text_.value_or(std::string()));
    textDidChange();
}

void Label::setFont(const graphics::Font& font) {
    font_ = font;
    // The font counts as already sized for the current category; later rescaling divides by that
    // category's scale.
    fontCategory_ = applicationCategory();
    changeAttributedRuns([&](graphics::TextAttributes& a) { a.font = font; });
    textDidChange();
}

void Label::setTextColor(const graphics::Color& color) {
    textColor_ = color;
    changeAttributedRuns([&](graphics::TextAttributes& a) { a.color = color; });
    textDidChange();
}

void Label::setTextAlignment(graphics::TextAlignment alignment) {
    textAlignment_ = alignment;
    changeAttributedRuns([&](graphics::TextAttributes& a) {
        // Runs with the default paragraph style are left alone, because textForDrawing() gives
        // them the label's values. Writing an alignment here would make their style non-default
        // and cut them off from the label's line break mode.
        if (a.paragraphStyle != graphics::ParagraphStyle{}) a.paragraphStyle.alignment = alignment;
    });
    textDidChange();
}

void Label::setNumberOfLines(int lines) {
    numberOfLines_ = lines;
    textDidChange();
}

void Label::setLineBreakMode(graphics::LineBreakMode mode) {
    lineBreakMode_ = mode;
    changeAttributedRuns([&](graphics::TextAttributes& a) {
        if (a.paragraphStyle != graphics::ParagraphStyle{}) a.paragraphStyle.lineBreakMode = mode;
    });
    textDidChange();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
    adjustsFontSizeToFitWidth_ = adjusts;
    textDidChange();
}

void Label::setMinimumScaleFactor(double factor) {
    minimumScaleFactor_ = factor;
    textDidChange();
}

double Label::actualScaleFactor() const {
    if (!hasText()) return 1;
    return fitInSize(bounds().size, numberOfLines_, true).scale;
}

void Label::setAdjustsFontForContentSizeCategory(bool adjusts) {
    // Besides saving work, this keeps a repeated true from registering a second observer over the
    // first one's token.
    if (adjusts == adjustsFontForContentSizeCategory_) return;
    adjustsFontForContentSizeCategory_ = adjusts;
    auto center = foundation::NotificationCenter::defaultCenter();
    if (!adjusts) {
        center->removeObserver(categoryObserver_);
        categoryObserver_.reset();
        return;
    }
    // A token rather than a weak observer: a subclass's constructor, before
    // any shared pointer owns the label, may turn this on too.
    categoryObserver_ =
        center->addObserver(Application::ContentSizeCategoryDidChangeNotification, nullptr, nullptr,
                            [this](const foundation::Notification&) { contentSizeCategoryDidChange(); });
    // Catches up with a category change that happened while the label was not following.
    contentSizeCategoryDidChange();
}

void Label::setPreferredMaxLayoutWidth(double width) {
    preferredMaxLayoutWidth_ = width;
    textDidChange();
}

void Label::setEnabled(bool enabled) {
    enabled_ = enabled;
    textDidChange();
}

void Label::setHighlightedTextColor(std::optional<graphics::Color> color) {
    highlightedTextColor_ = color;
    textDidChange();
}

void Label::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    textDidChange();
}

// ---- Measuring and drawing

graphics::Rect Label::textRectForBounds(const graphics::Rect& bounds, int numberOfLines) const {
    if (!hasText()) return {bounds.origin, {}};
    graphics::Size size = fitInSize(bounds.size, numberOfLines, true).layout->size();
    // Rounding up stays within bounds that are off the pixel grid.
    double width = ceilToPixels(size.width), height = ceilToPixels(size.height);
    // At 2 pixels per point, text 100.2 wide rounds up to 100.5; in bounds 100.3 wide the result
    // is cut to 100.3. Text that really is wider than the bounds keeps its rounded size.
    if (size.width <= bounds.width()) width = std::min(width, bounds.width());
    if (size.height <= bounds.height()) height = std::min(height, bounds.height());
    return {bounds.origin, {width, height}};
}

void Label::drawTextInRect(const graphics::Rect& rect) {
    auto context = graphics::Context::current();
    if (!context || !hasText()) return;
    // The layout is made for the given rect, not the bounds, so an override that passes an inset
    // rect gets text wrapped and shrunk to the inset.
    Fit fit = fitInSize(rect.size, numberOfLines_, true);
    double top = rect.minY() + centredOffset(rect.height(), *fit.layout);
    fit.layout->draw(*context, {rect.minX(), top});
}

// The rectangle passed in is ignored, since centring needs the full height of the bounds.
void Label::drawRect(const graphics::Rect&) { drawTextInRect(bounds()); }

std::optional<std::size_t> Label::characterIndexAtPoint(graphics::Point point) const {
    if (!hasText()) return std::nullopt;
    auto [layout, top] = placementInBounds();
    const graphics::Rect rect = bounds();
    return layout->characterIndexAtPoint({point.x - rect.minX(), point.y - rect.minY() - top});
}

graphics::Size Label::sizeThatFits(graphics::Size size) const {
    if (!hasText()) return {};
    // One line takes the whole text's width; more lines wrap within the width.
    double width = numberOfLines_ == 1 ? 0 : size.width;
    // Shrinking is off here, as in intrinsicContentSize(), so the label asks for the room its text
    // needs at full font size.
    return ceiledSize(fitInSize({width, 0}, numberOfLines_, false).layout->size());
}

graphics::Size Label::intrinsicContentSize() const {
    if (!hasText()) return {};
    // Kept for layoutSubviews() to compare with. Measured before the first layout, a wrapping
    // label records 0; laid out 200 wide, it sees 200 differ from 0 and invalidates, and the next
    // measuring records 200.
    intrinsicWidth_ = 0;
    if (numberOfLines_ != 1)
        intrinsicWidth_ = preferredMaxLayoutWidth_ > 0 ? preferredMaxLayoutWidth_ : bounds().width();
    return ceiledSize(fitInSize({intrinsicWidth_, 0}, numberOfLines_, false).layout->size());
}

void Label::layoutSubviews() {
    View::layoutSubviews();
    // A multi-line label without a preferred width wraps at its own width:
    // a new width is a new intrinsic height.
    if (numberOfLines_ != 1 && preferredMaxLayoutWidth_ <= 0 && bounds().width() != intrinsicWidth_)
        invalidateIntrinsicContentSize();
}

double Label::firstBaselineOffsetFromTop() const {
    auto [layout, top] = placementInBounds();
    return top + layout->firstBaseline();
}

double Label::lastBaselineOffsetFromBottom() const {
    auto [layout, top] = placementInBounds();
    double height = bounds().height() > 0 ? bounds().height() : ceilToPixels(layout->size().height);
    return height - (top + layout->lastBaseline());
}

// ---- Private

bool Label::hasText() const { return text_ && !text_->empty(); }

graphics::TextAttributes Label::labelAttributes() const {
    graphics::TextAttributes attributes;
    attributes.font = font_;
    attributes.color = textColor_;
    attributes.paragraphStyle.alignment = textAlignment_;
    attributes.paragraphStyle.lineBreakMode = lineBreakMode_;
    return attributes;
}

void Label::changeAttributedRuns(const std::function<void(graphics::TextAttributes&)>& change) {
    // Plain text needs no rewriting, as labelAttributes() reads the label's fields each time.
    if (attributedText_) attributedText_ = EditableText::restyled(*attributedText_, change);
}

void Label::textDidChange() {
    cachedFits_.clear();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void Label::contentSizeCategoryDidChange() {
    graphics::ContentSizeCategory category = applicationCategory();
    if (category == fontCategory_) return;
    graphics::ContentSizeCategory from = fontCategory_;
    font_ = rescaledFont(font_, from, category);
    changeAttributedRuns([&](graphics::TextAttributes& a) { a.font = rescaledFont(a.font, from, category); });
    fontCategory_ = category;
    textDidChange();
}

graphics::AttributedText Label::textForDrawing(double scale) const {
    // Works on a copy: the scale and the disabled or highlighted colour never reach the stored
    // text, so they can be taken back.
    graphics::AttributedText source =
        attributedText_ ? *attributedText_ : graphics::AttributedText(text_.value_or(std::string()), labelAttributes());
    const graphics::TextAlignment natural =
        effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirection::RightToLeft
            ? graphics::TextAlignment::Right
            : graphics::TextAlignment::Left;
    return EditableText::restyled(source, [&](graphics::TextAttributes& a) {
        if (scale != 1) a.font = a.font.withSize(a.font.pointSize() * scale);
        // Disabled goes before highlighted: a label that is both gets the grey.
        if (!enabled_) a.color = graphics::Color::white(kDisabledTextWhite, a.color.a);
        else if (highlighted_ && highlightedTextColor_) a.color = *highlightedTextColor_;
        // Text without a paragraph style of its own takes the label's.
        if (a.paragraphStyle == graphics::ParagraphStyle{}) {
            // Filled in before the Natural check below, because the label's own alignment is
            // Natural by default and has to be resolved as well.
            a.paragraphStyle.alignment = textAlignment_;
            a.paragraphStyle.lineBreakMode = lineBreakMode_;
        }
        // Natural alignment follows the label's layout direction, not the script.
        if (a.paragraphStyle.alignment == graphics::TextAlignment::Natural) a.paragraphStyle.alignment = natural;
        styleDrawnRun(a);
    });
}

std::shared_ptr<graphics::TextLayout> Label::makeLayout(graphics::Size maxSize, int lines, double scale) const {
    graphics::AttributedText text = textForDrawing(scale);
    // The first run's mode decides for the whole layout. The text must not be empty, since front()
    // needs a run; callers check hasText() before they get here.
    graphics::LineBreakMode mode = text.runs().front().attributes.paragraphStyle.lineBreakMode;
    // A negative limit counts as 0, no limit.
    lines = std::max(lines, 0);
    // Clipped text without a line limit still wraps; truncated text wraps and
    // truncates the last line that fits.
    if (lines == 0 && mode == graphics::LineBreakMode::Clip) lines = INT_MAX;
    return std::make_shared<graphics::TextLayout>(text, maxSize, lines, isTruncating(mode));
}

Label::Fit Label::fitInSize(graphics::Size size, int lines, bool shrinks) const {
    // Settled before the cache lookup, so that a call asking to shrink shares its entry with one
    // that does not when the label's settings rule shrinking out.
    shrinks = shrinks && adjustsFontSizeToFitWidth_ && minimumScaleFactor_ > 0 && minimumScaleFactor_ < 1;
    for (const CachedFit& cached : cachedFits_)
        if (cached.size == size && cached.lines == lines && cached.shrinks == shrinks) return cached.fit;
    Fit fit{makeLayout(size, lines, 1), 1};
    if (shrinks && fit.layout->isTruncated()) {
        // The largest scale, down to the minimum, at which nothing is left out.
        double low = minimumScaleFactor_, high = 1;
        // If even the minimum scale truncates, this layout is kept and the text is cut at that
        // size.
        fit = {makeLayout(size, lines, low), low};
        if (!fit.layout->isTruncated()) {
            // Throughout the search low fits, high truncates and fit holds the layout for low.
            // From 0.5, with text that fits up to 0.8, the steps try 0.75 (fits), 0.875 and 0.8125
            // (truncated), then 0.78125 (fits). Eight halvings leave a gap of 0.5 / 256, about
            // 0.002.
            for (int step = 0; step < kShrinkSearchSteps; ++step) {
                double middle = (low + high) / 2;
                auto layout = makeLayout(size, lines, middle);
                if (layout->isTruncated()) {
                    high = middle;
                } else {
                    low = middle;
                    fit = {layout, middle};
                }
            }
        }
    }
    // The entry added first goes first; a hit does not renew its place.
    if (cachedFits_.size() == kCachedFitCount) cachedFits_.erase(cachedFits_.begin());
    cachedFits_.push_back({size, lines, shrinks, fit});
    return fit;
}

std::pair<std::shared_ptr<graphics::TextLayout>, double> Label::placementInBounds() const {
    graphics::Rect rect = bounds();
    // Without text, an empty line in the label's font.
    auto layout = hasText() ? fitInSize(rect.size, numberOfLines_, true).layout
                            : std::make_shared<graphics::TextLayout>(graphics::AttributedText(" ", labelAttributes()));
    double height = rect.height() > 0 ? rect.height() : ceilToPixels(layout->size().height);
    return {layout, centredOffset(height, *layout)};
}

double Label::centredOffset(double height, const graphics::TextLayout& layout) const {
    // Negative when the text is taller than the space, so it overflows above and below alike. At 2
    // pixels per point, a height of 44 and text 20.3 high (20.5 rounded) give 11.75, which snaps
    // to 12.
    double offset = (height - ceilToPixels(layout.size().height)) / 2;
    return std::round(offset * pixelScale()) / pixelScale();
}

double Label::pixelScale() const {
    double scale = traitCollection().displayScale;
    // A display scale of 0 or less cannot be used, as the callers divide by the result.
    return scale > 0 ? scale : graphics::Screen::main()->scale();
}

// At scale 3, 10.1 points are 30.3 pixels, which round up to 31 and come back as about 10.33.
double Label::ceilToPixels(double value) const {
    // The tolerance keeps values already on the grid where they are.
    return std::ceil(value * pixelScale() - 1e-6) / pixelScale();
}

graphics::Size Label::ceiledSize(graphics::Size size) const {
    return {ceilToPixels(size.width), ceilToPixels(size.height)};
}

} // namespace ui
