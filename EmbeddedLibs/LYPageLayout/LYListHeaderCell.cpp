/*
 * Shows a title centred vertically in a band of fixed height. The text does not affect the size
 * the cell asks for; layoutSubviews fits the label into the safe bounds.
 */
#include "EmbeddedLibs/LYPageLayout/LYListHeaderCell.h"

#include "EmbeddedLibs/LYPageLayout/LYSafeBounds.h"
#include "Platform/Foundation/StringCase.h"
#include "Platform/Graphics/Font.h"

#include <cmath>

namespace {

constexpr double kMargin = 10;
constexpr graphics::Color kBandColor = graphics::Color::white(0.8);

} // namespace

LYListHeaderCell::LYListHeaderCell(const graphics::Rect& frame)
    : CollectionViewCell(frame), label_(std::make_shared<ui::Label>()) {
    label_->setFont(graphics::Font::boldSystemFont(13));
    label_->setTextColor(graphics::Color::white());
    contentView()->addSubview(label_);
    setBackgroundColor(kBandColor);
}

void LYListHeaderCell::setTitle(const std::optional<std::string>& title) {
    label_->setText(title ? std::optional(foundation::localizedUppercaseString(*title)) : std::nullopt);
}

void LYListHeaderCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    const graphics::Rect safe = lySafeBounds(*this);
    // Only the fitted height is kept; the width is replaced by the safe width less both margins. A
    // label 16 high in a band of 27 starts at 6, as 5.5 rounds up.
    label_->sizeToFit();
    const double height = label_->frame().height();
    label_->setFrame({safe.minX() + kMargin, safe.minY() + std::round((safe.height() - height) / 2),
                      safe.width() - 2 * kMargin, height});
}

graphics::Size LYListHeaderCell::sizeThatFits(graphics::Size size) const { return {size.width, Height}; }
