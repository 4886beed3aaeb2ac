#pragma once

#include "EmbeddedLibs/LYPageLayout/LYSection.h"
#include "Platform/UI/Controls/Slider.h"

#include <functional>
#include <memory>

// A slider row (OVSliderSectionCell) that reports each move of the slider.
// A reload keeps this section and its cell: it takes the newer section's
// value and range.
class OVSliderSection : public LYSection {
public:
    static constexpr double Height = 50;

    double value() const { return value_; }
    void setValue(double value) { value_ = value; }
    double minimumValue() const { return minimumValue_; }
    void setMinimumValue(double value) { minimumValue_ = value; }
    double maximumValue() const { return maximumValue_; }
    void setMaximumValue(double value) { maximumValue_ = value; }
    // Called with the slider's value (single precision, widened) on every change.
    void setValueDidChangeBlock(std::function<void(double)> block) { valueDidChangeBlock_ = std::move(block); }

    // The range, then the value; the slider then reports here.
    void configureCell(ui::CollectionViewCell& cell) override;
    // The given width, 50 points high.
    graphics::Size sizeThatFits(graphics::Size size, ui::CollectionViewCell& cell) override;
    CellClass cellClass() const override;
    bool updateWithSection(LYSection& newer) override;

    // The slider's action.
    void valueDidChange(const std::shared_ptr<ui::Slider>& sender);

private:
    double value_ = 0;
    double minimumValue_ = 0;
    double maximumValue_ = 1;
    std::function<void(double)> valueDidChangeBlock_;
};
