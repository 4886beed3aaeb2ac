#pragma once

#include "Platform/UI/Lists/CollectionReusableView.h"

#include <memory>

// The dark band behind the step cards, with a hairline along its bottom
// edge (one device pixel, black at 0.15, across its safe width).
class OVDirectionsBackgroundView : public ui::CollectionReusableView {
public:
    explicit OVDirectionsBackgroundView(const graphics::Rect& frame);

    const ui::ViewPtr& separator() const { return separator_; }

    void layoutSubviews() override;

private:
    ui::ViewPtr separator_;
};
