/*
 * Lays out one list row and computes the height it asks for. Setting a text only marks the cell
 * for layout; layoutSubviews then places the title, the detail and the separator within the safe
 * bounds, in that order, because the detail starts where the title's frame ends. Selection and
 * highlighting both go through reloadColor, which derives the background from the current state.
 * sizeThatFits works from the texts and the given width, not from the frames that layout has set.
 */
#include "EmbeddedLibs/LYPageLayout/LYListCell.h"

#include "EmbeddedLibs/LYPageLayout/LYSafeBounds.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/Graphics/TextAttributes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMargin = 10;
constexpr double kMinimumHeight = 50;
constexpr graphics::Color kDetailColor = graphics::Color::white(0.5);
constexpr graphics::Color kSeparatorColor = graphics::Color::white(0.8);
constexpr graphics::Color kPressedColor = graphics::Color::white(0, 0.1);

graphics::Font labelFont() { return graphics::Font::systemFont(16); }

// Text measured without attributes is set in the platform's default text
// font, 12 points, not in the labels' font.
graphics::Font defaultTextFont() { return graphics::Font::systemFont(12); }

// The box of `text` wrapped at `width` (no limit on the height); empty for no text.
graphics::Rect textBox(const std::optional<std::string>& text, double width, const graphics::Font& font) {
    // A missing text measures zero high, so the other operand of the callers' std::max decides the
    // height.
    if (!text) return {};
    graphics::TextAttributes attributes;
    attributes.font = font;
    return graphics::AttributedText(*text, attributes).boundingRect({width, 0});
}

} // namespace

LYListCell::LYListCell(const graphics::Rect& frame)
    : CollectionViewCell(frame), titleLabel_(std::make_shared<ui::Label>()),
      detailLabel_(std::make_shared<ui::Label>()), separator_(std::make_shared<ui::View>()) {
    titleLabel_->setFont(labelFont());
    titleLabel_->setNumberOfLines(1);
    contentView()->addSubview(titleLabel_);
    detailLabel_->setFont(labelFont());
    detailLabel_->setTextColor(kDetailColor);
    detailLabel_->setTextAlignment(graphics::TextAlignment::Right);
    detailLabel_->setNumberOfLines(0);
    detailLabel_->setLineBreakMode(graphics::LineBreakMode::WordWrap);
    contentView()->addSubview(detailLabel_);
    separator_->setBackgroundColor(kSeparatorColor);
    contentView()->addSubview(separator_);
    // During construction this runs LYListCell's own reloadColor, even when a subclass overrides
    // it.
    reloadColor();
}

void LYListCell::setTitle(std::optional<std::string> title) {
    titleLabel_->setText(std::move(title));
    // The title's width decides where the detail begins, so a new title moves both labels.
    setNeedsLayout();
}

void LYListCell::setDetailTitle(std::optional<std::string> detailTitle) {
    detailLabel_->setText(std::move(detailTitle));
    setNeedsLayout();
}

void LYListCell::setSelected(bool selected) {
    // The base class has to take the new state first, as reloadColor reads it back through
    // isSelected().
    CollectionViewCell::setSelected(selected);
    reloadColor();
}

void LYListCell::setHighlighted(bool highlighted) {
    CollectionViewCell::setHighlighted(highlighted);
    reloadColor();
}

void LYListCell::reloadColor() {
    setBackgroundColor(isSelected() || isHighlighted() ? kPressedColor : graphics::Color::white());
}

void LYListCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    const graphics::Rect safe = lySafeBounds(*this);
    layoutTitle(safe);
    layoutDetail(safe);
    layoutSeparator(safe);
}

void LYListCell::layoutTitle(const graphics::Rect& safe) {
    const double left = safe.minX() + kMargin;
    const double right = safe.maxX() - kMargin;
    // Gives the label its natural width, which is capped below at the space between the margins.
    titleLabel_->sizeToFit();
    const double textHeight = textBox(title(), safe.width() - 2 * kMargin, titleLabel_->font()).height();
    const double height = std::max(textHeight, safe.height());
    const double width = std::min(titleLabel_->frame().width(), right - left);
    // The height is at least that of the safe bounds, so the shift is zero or negative: a text 70
    // high in a row of 50 starts 10 above the row and ends 10 below it.
    titleLabel_->setFrame({left, safe.minY() + std::round((safe.height() - height) / 2), width, height});
}

double LYListCell::detailRightEdge(const graphics::Rect& safe) const { return safe.maxX() - kMargin; }

void LYListCell::layoutDetail(const graphics::Rect& safe) {
    const double right = detailRightEdge(safe);
    const double titleRight = titleLabel_->frame().maxX();
    const double textHeight = textBox(detailTitle(), safe.width() - 2 * kMargin - 40, detailLabel_->font()).height();
    // In a row of 50, a text 40 high gives a height of 80 and a shift of -15; a text 20 high gives
    // 50 and no shift.
    const double height = std::max(2 * textHeight, safe.height());
    detailLabel_->setFrame(
        {titleRight, safe.minY() + std::round((safe.height() - height) / 2), right - (titleRight + kMargin), height});
}

void LYListCell::layoutSeparator(const graphics::Rect& safe) {
    // One device pixel: half a point at a scale of 2.
    const double hairline = 1 / graphics::Screen::main()->scale();
    separator_->setFrame({safe.minX() + kMargin, safe.maxY() - hairline, safe.maxX() - kMargin, hairline});
}

graphics::Size LYListCell::sizeThatFits(graphics::Size size) const {
    const double width = size.width;
    const graphics::Rect titleBox = textBox(title(), width - 2 * kMargin, defaultTextFont());
    // The detail wraps in what the title leaves: for a width of 320 and a title 100 wide, at 160.
    const graphics::Rect detailBox = textBox(detailTitle(), width - titleBox.width() - 60, defaultTextFont());
    const double tallest = std::max(titleBox.height(), detailBox.height());
    // A tallest box of 15 gives 46, which is raised to 50; one of 30 gives 76.
    return {width, std::max(16 + 2 * tallest, kMinimumHeight)};
}
