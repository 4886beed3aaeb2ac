/*
 * Carries a slider's value and range between a page and its cell, and passes slider moves on to a
 * block.
 */
#include "Classes/Diagnostics/OVSliderSection.h"

#include "Classes/Diagnostics/OVSliderSectionCell.h"

void OVSliderSection::configureCell(ui::CollectionViewCell& cell) {
    auto* row = dynamic_cast<OVSliderSectionCell*>(&cell);
    if (!row) return;
    // The range goes first, so that the value is set against its own bounds and not those left
    // from the cell's earlier use.
    row->setMinimumValue(minimumValue_);
    row->setMaximumValue(maximumValue_);
    row->setValue(value_);
    row->slider()->addTarget(sharedSelf<OVSliderSection>(), &OVSliderSection::valueDidChange,
                             ui::ControlEventValueChanged);
}

graphics::Size OVSliderSection::sizeThatFits(graphics::Size size, ui::CollectionViewCell& /*cell*/) {
    return {size.width, Height};
}

LYSection::CellClass OVSliderSection::cellClass() const { return CellClass::of<OVSliderSectionCell>(); }

bool OVSliderSection::updateWithSection(LYSection& newer) {
    const auto* other = dynamic_cast<const OVSliderSection*>(&newer);
    if (!other) return false;
    // Only the numbers are taken over. This section stays the slider's target and keeps its own
    // block, so a drag can go on across a reload.
    value_ = other->value_;
    minimumValue_ = other->minimumValue_;
    maximumValue_ = other->maximumValue_;
    return true;
}

void OVSliderSection::valueDidChange(const std::shared_ptr<ui::Slider>& sender) {
    if (valueDidChangeBlock_ && sender) valueDidChangeBlock_(sender->value());
}
