#pragma once

#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Controls/Slider.h"
#include "Platform/UI/Lists/CollectionViewCell.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// A slider across the row, 20 points in from each side, over a hairline.
// The slider works in single precision; the values here are widened.
class OVSliderSectionCell : public ui::CollectionViewCell {
public:
    explicit OVSliderSectionCell(const graphics::Rect& frame);

    const std::shared_ptr<ui::Slider>& slider() const { return slider_; }
    const ui::ViewPtr& separator() const { return separator_; }
    double value() const { return slider_->value(); }
    void setValue(double value) { slider_->setValue(static_cast<float>(value)); }
    double minimumValue() const { return slider_->minimumValue(); }
    void setMinimumValue(double value) { slider_->setMinimumValue(static_cast<float>(value)); }
    double maximumValue() const { return slider_->maximumValue(); }
    void setMaximumValue(double value) { slider_->setMaximumValue(static_cast<float>(value)); }

    // A reused cell reports to no earlier section.
    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Slider> slider_;
    ui::ViewPtr separator_;
};
