/*
 * Lays out a slider over a thin separator and cuts the slider's ties to its section before the
 * cell is reused.
 */
#include "Classes/Diagnostics/OVSliderSectionCell.h"

#include "Platform/Graphics/Screen.h"
#include "controls/Categories/ViewSafeAreaInsets.h"

namespace {

constexpr double kSliderInset = 20;
constexpr double kSeparatorInset = 10;

} // namespace

OVSliderSectionCell::OVSliderSectionCell(const graphics::Rect& frame)
    : ui::CollectionViewCell(frame), slider_(std::make_shared<ui::Slider>()), separator_(std::make_shared<ui::View>()) {
    contentView()->addSubview(slider_);
    separator_->setBackgroundColor(graphics::Color::white(0.8));
    contentView()->addSubview(separator_);
    setBackgroundColor(graphics::Color::white());
}

void OVSliderSectionCell::prepareForReuse() {
    ui::CollectionViewCell::prepareForReuse();
    // No target and no action are named, so the removal covers whatever was registered. Otherwise
    // configuring the cell again would add a second target beside the old one.
    slider_->removeTarget(nullptr, std::nullopt, ui::ControlEventAllEvents);
}

void OVSliderSectionCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const graphics::Rect safe = safeBounds(*this);
    // In a safe area 320 points wide the slider gets 280.
    slider_->setFrame({safe.minX() + kSliderInset, safe.minY(), safe.width() - 2 * kSliderInset, safe.height()});
    // One device pixel in points: 0.5 at scale 2.
    const double hairline = 1 / graphics::Screen::main()->scale();
    separator_->setFrame(
        {safe.minX() + kSeparatorInset, safe.maxY() - hairline, safe.maxX() - kSeparatorInset, hairline});
}
