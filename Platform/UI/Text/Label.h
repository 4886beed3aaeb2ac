#pragma once

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/ParagraphStyle.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace graphics {
class TextLayout;
}

namespace ui {

// A read-only text: plain text in one font, colour and alignment, or
// attributed text; on one line by default (numberOfLines, 0 for no limit),
// truncated at the tail. Text that does not fit may shrink down to the
// minimum scale factor (adjustsFontSizeToFitWidth). The text is drawn
// vertically centred in the bounds; measuring (sizeThatFits, intrinsic
// size, textRectForBounds) and drawing go through the same TextLayout, so
// what is measured is drawn. Sizes are rounded up to the screen's pixels.
//
// Every change that can alter the text's size or look invalidates the
// intrinsic content size and redraws. Create with std::make_shared.
class Label : public View {
public:
    Label();
    explicit Label(const graphics::Rect& frame);
    ~Label() override;

    // nullopt: no text (nil). The text becomes the accessibility label.
    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text);
    // The text with the label's font, colour, alignment and line break mode,
    // or the attributed text as set; nullopt when there is no text. Setting
    // attributed text sets `text` to its string; setting `text` drops it.
    // Attributed text with the default paragraph style takes the label's
    // alignment and line break mode; setting the label's font, colour,
    // alignment or line break mode changes the whole attributed text.
    std::optional<graphics::AttributedText> attributedText() const;
    void setAttributedText(std::optional<graphics::AttributedText> text);

    // The system font at 17 points by default.
    const graphics::Font& font() const { return font_; }
    void setFont(const graphics::Font& font);
    // Black by default.
    const graphics::Color& textColor() const { return textColor_; }
    void setTextColor(const graphics::Color& color);
    graphics::TextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(graphics::TextAlignment alignment);
    // 1 by default; 0 shows as many lines as it takes.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    // TruncateTail by default.
    graphics::LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(graphics::LineBreakMode mode);

    // Shrinks the font so that text too wide for one line fits the width
    // (with several lines, so that the lines fit the height), down to
    // minimumScaleFactor times its size (0: the font's size is the floor).
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double factor);
    // The scale of the text's font sizes in the current bounds: 1 unless
    // it shrank to fit.
    double actualScaleFactor() const;

    // Follows the application's content size category: a font made for a
    // text style (preferred font or FontMetrics) is rescaled on every change.
    bool adjustsFontForContentSizeCategory() const { return adjustsFontForContentSizeCategory_; }
    void setAdjustsFontForContentSizeCategory(bool adjusts);

    // The width a multi-line label wraps at for its intrinsic size; 0 (the
    // default) takes the bounds' width once the label has one.
    double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(double width);

    // A disabled label draws its text greyed.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // The colour of the text while highlighted, when set.
    const std::optional<graphics::Color>& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<graphics::Color> color);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    void setHighlightedByCell(bool highlighted) override { setHighlighted(highlighted); }

    // The rectangle the text takes within `bounds` when limited to
    // `numberOfLines` (0: any), at the bounds' top left: its size is that
    // of the shown lines, rounded up to pixels.
    virtual graphics::Rect textRectForBounds(const graphics::Rect& bounds, int numberOfLines) const;
    // Draws the text in `rect`, vertically centred.
    virtual void drawTextInRect(const graphics::Rect& rect);
    // The byte offset in the text of the character drawn at `point` (in the
    // label's coordinates); nullopt where no text is drawn.
    std::optional<std::size_t> characterIndexAtPoint(graphics::Point point) const;
    // Draws the text in the bounds (drawTextInRect).
    void drawRect(const graphics::Rect& rect) override;

    // The text's size at its font's size: on one line a label takes the
    // whole text's width; with more lines (or none as the limit) it wraps
    // within `size`'s width (0 or less: unbounded), at most numberOfLines
    // lines. {0, 0} without text.
    graphics::Size sizeThatFits(graphics::Size size) const override;
    // The text's size: wrapped at preferredMaxLayoutWidth (or the bounds'
    // width once set) for a multi-line label, one line per paragraph otherwise.
    graphics::Size intrinsicContentSize() const override;
    // Invalidates the intrinsic size when a multi-line label that wraps at
    // its bounds' width changes width.
    void layoutSubviews() override;
    // From the text: the first line's baseline below the top of the text
    // as drawn in the bounds, and the last line's baseline above the bottom.
    double firstBaselineOffsetFromTop() const override;
    double lastBaselineOffsetFromBottom() const override;

protected:
    // Last word on the look of each run of the text as measured and drawn,
    // after the label's own colours and paragraph style: a subclass that
    // draws some runs its own way (links) changes them here, and calls
    // drawnStyleDidChange() when what it does changes.
    virtual void styleDrawnRun(graphics::TextAttributes& /*attributes*/) const {}
    void drawnStyleDidChange() { textDidChange(); }

private:
    struct Fit;
    struct CachedFit;

    bool hasText() const;
    graphics::TextAttributes labelAttributes() const;
    void changeAttributedRuns(const std::function<void(graphics::TextAttributes&)>& change);
    void textDidChange();
    void contentSizeCategoryDidChange();
    // The text as drawn now (disabled or highlighted colour, the label's
    // paragraph style where the text has none) at `scale` times its font sizes.
    graphics::AttributedText textForDrawing(double scale) const;
    std::shared_ptr<graphics::TextLayout> makeLayout(graphics::Size maxSize, int lines, double scale) const;
    // The layout of the text in `size` with at most `lines` lines, shrunk to
    // fit when `shrinks` and the label adjusts its font size.
    Fit fitInSize(graphics::Size size, int lines, bool shrinks) const;
    // The layout in the bounds and the distance from the bounds' top to its top.
    std::pair<std::shared_ptr<graphics::TextLayout>, double> placementInBounds() const;
    double centredOffset(double height, const graphics::TextLayout& layout) const;
    double pixelScale() const;
    double ceilToPixels(double value) const;
    graphics::Size ceiledSize(graphics::Size size) const;

    std::optional<std::string> text_;
    std::optional<graphics::AttributedText> attributedText_;
    graphics::Font font_;
    graphics::Color textColor_ = graphics::Color::black();
    graphics::TextAlignment textAlignment_ = graphics::TextAlignment::Natural;
    int numberOfLines_ = 1;
    graphics::LineBreakMode lineBreakMode_ = graphics::LineBreakMode::TruncateTail;
    bool adjustsFontSizeToFitWidth_ = false;
    double minimumScaleFactor_ = 0;
    bool adjustsFontForContentSizeCategory_ = false;
    graphics::ContentSizeCategory fontCategory_ = graphics::ContentSizeCategory::Large;
    // Registered while the label adjusts for the content size category.
    foundation::ObserverToken categoryObserver_;
    double preferredMaxLayoutWidth_ = 0;
    bool enabled_ = true;
    std::optional<graphics::Color> highlightedTextColor_;
    bool highlighted_ = false;
    // The width the intrinsic size was last measured at.
    mutable double intrinsicWidth_ = 0;
    mutable std::vector<CachedFit> cachedFits_;
};

using LabelPtr = std::shared_ptr<Label>;

} // namespace ui
